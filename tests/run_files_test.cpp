// The run's opening and ending under the inputs a front end may hand it:
// streams, FIFOs, a listing another run holds, a stop request.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include "base/path_text.h"
#include "run/run.h"
#include "test_support.h"

namespace gbtrox {
namespace {

namespace fs = std::filesystem;

// The listing of the bytes 00 C3 50 01 F3, as the listing format shows it.
std::string DemoListing(const std::string& rom_name) {
  return "ROM Deassembled: " + rom_name +
         "\r\n\r\nHEX   DEC     Opcode     Instruction\r\n\r\n"
         "00000 000000  00         nop\r\n"
         "00001 000001  C3 50 01   jp   0150\r\n"
         "00004 000004  F3         di\r\n";
}
constexpr char kDemoRom[] = "\x00\xC3\x50\x01\xF3";

class RunFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gbtrox-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    rom_ = (dir_ / "demo.gb").string();
    listing_ = (dir_ / "out.lst").string();
    std::ofstream(rom_, std::ios::binary).write(kDemoRom, 5);
    std::ofstream(listing_, std::ios::binary) << "previous listing\r\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static RunRequest Request(std::string rom, std::string listing) {
    RunRequest request;
    request.rom_path = std::move(rom);
    request.listing_path = std::move(listing);
    return request;
  }

  fs::path dir_;
  std::string rom_, listing_;
};

TEST_F(RunFilesTest, StreamRomIsReadToItsEnd) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ASSERT_EQ(::write(pipe_ends[1], kDemoRom, 5), 5);
  ::close(pipe_ends[1]);
  RunRequest request = Request("-", listing_);
  request.rom_fd = pipe_ends[0];
  const RunResult result = RunDisassembly(request, nullptr);
  ::close(pipe_ends[0]);
  EXPECT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(ReadFile(listing_), DemoListing("-"));
}

TEST_F(RunFilesTest, FifoByPathIsRefusedWithoutWaiting) {
  const std::string fifo = (dir_ / "fifo.gb").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const RunResult result = RunDisassembly(Request(fifo, listing_), nullptr);
  EXPECT_EQ(result.status, RunStatus::Failed);
  EXPECT_EQ(result.message, "Cannot open the ROM \"" + fifo + "\": not a regular file");
  EXPECT_EQ(ReadFile(listing_), "previous listing\r\n");
}

// A listing name that is a FIFO or a socket is refused at once, as the ROM
// is: an open for writing would wait for a reader, and the listing would
// go to whoever reads it. Devices and descriptors are written as before.
TEST_F(RunFilesTest, ListingThatIsNoFileIsRefusedAtOnce) {
  const std::string fifo = (dir_ / "lst.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket_path = (dir_ / "lst.sock").string();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);

  const auto refused = [](const std::string& name) {
    return "Cannot create the listing \"" + name + "\": not a regular file";
  };
  const struct {
    const char* what;
    std::string listing;
    int fd;
    bool reader_waits;  // a reader holds the FIFO open
    RunStatus status;
    std::string message;
  } cases[] = {
      {"FIFO, no reader", fifo, -1, false, RunStatus::Failed, refused(fifo)},
      {"FIFO with a reader", fifo, -1, true, RunStatus::Failed, refused(fifo)},
      {"socket", socket_path, -1, false, RunStatus::Failed, refused(socket_path)},
      {"/dev/null", "/dev/null", -1, false, RunStatus::Done, ""},
      {"a pipe as descriptor", "standard output", pipe_ends[1], false, RunStatus::Done, ""},
  };
  for (const auto& c : cases) {
    const int reader = c.reader_waits ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    RunRequest request = Request(rom_, c.listing);
    request.listing_fd = c.fd;
    auto run = std::async(std::launch::async, [&request] { return RunDisassembly(request, nullptr); });
    if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << c.what << ": the run waits on the listing";
      // A reader lets the waiting open return, so that the test can end.
      const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      run.wait();
      ::close(release);
    }
    const RunResult result = run.get();
    if (reader >= 0) ::close(reader);
    EXPECT_EQ(result.status, c.status) << c.what << ": " << result.message;
    EXPECT_EQ(result.message, c.message) << c.what;
  }
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  ::close(listener);
  struct stat info;
  ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO is left as it was";
}

TEST_F(RunFilesTest, ListingLockedElsewhereIsLeftAlone) {
  const int holder = ::open(listing_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const RunResult result = RunDisassembly(Request(rom_, listing_), nullptr);
  ::close(holder);
  EXPECT_EQ(result.status, RunStatus::Failed);
  EXPECT_EQ(result.message, "Cannot write the listing \"" + listing_ + "\": another run is writing it");
  EXPECT_EQ(ReadFile(listing_), "previous listing\r\n");
}

TEST_F(RunFilesTest, StopBeforeTheFirstWindowLeavesTheHeader) {
  testing::StopOnceStarted stop;
  RunRequest request = Request(rom_, listing_);
  request.stop = stop.flag();
  const RunResult result = RunDisassembly(request, &stop);
  EXPECT_EQ(result.status, RunStatus::Stopped);
  EXPECT_EQ(result.stopped_at, 0);
  const std::string whole = DemoListing(rom_);
  EXPECT_EQ(ReadFile(listing_), whole.substr(0, whole.find("00000")));
}

// A stop asked for while the run prepares (reading its ROM, its names)
// ends it before it touches the listing.
TEST_F(RunFilesTest, StopBeforeTheRunBeginsLeavesTheListingAsItWas) {
  const std::atomic<bool> stop{true};
  RunRequest request = Request(rom_, listing_);
  request.stop = &stop;
  const RunResult result = RunDisassembly(request, nullptr);
  EXPECT_EQ(result.status, RunStatus::Stopped);
  EXPECT_EQ(result.stopped_at, -1);
  EXPECT_EQ(ReadFile(listing_), "previous listing\r\n");
  request.listing_path = (dir_ / "new.lst").string();
  EXPECT_EQ(RunDisassembly(request, nullptr).status, RunStatus::Stopped);
  EXPECT_FALSE(fs::exists(request.listing_path)) << "a listing the run created stays behind";
}

TEST(QuotedName, EscapesWhatSteersATerminal) {
  const struct {
    std::string name, quoted;
  } cases[] = {
      {"demo.gb", "\"demo.gb\""},
      {"a\x1b[31mb", "\"a\\e[31mb\""},
      {"cr\rlf\ntab\t", "\"cr\\rlf\\ntab\\t\""},
      {std::string("nul\0bell\a", 9), "\"nul\\x00bell\\x07\""},
      {"del\x7F", "\"del\\x7F\""},
      {"caf\xC3\xA9.gb", "\"caf\xC3\xA9.gb\""},            // UTF-8 letters stay
      {"csi\xC2\x9B", "\"csi\\xC2\\x9B\""},                 // U+009B, a C1 control
      {"raw\x9B\xFF", "\"raw\\x9B\\xFF\""},                 // not UTF-8
      {"cut\xE2\x82", "\"cut\\xE2\\x82\""},                 // a sequence cut short
      {"quote\"back\\", "\"quote\\\"back\\\\\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuotedName(c.name), c.quoted) << c.quoted;
}

}  // namespace
}  // namespace gbtrox
