// What a run that fails half-way keeps: for each real fault, exactly the
// whole lines the run could make (or the file could take) before it, and
// the status and message of the fault.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "run/run.h"
#include "test_support.h"
#include "walk/rom_windows.h"

namespace gbtrox {
namespace {

namespace fs = std::filesystem;
using testing::FirstDifference;
using testing::ReadWholeFile;

// Instructions of every length, so that lines and buffers end anywhere.
std::string MixedRom(std::size_t size) {
  std::string rom(size, '\0');
  for (std::size_t i = 0; i < size; ++i) rom[i] = static_cast<char>((i * 37 + (i >> 9)) & 0xFF);
  return rom;
}

class OnProgressValue final : public ProgressReceiver {
 public:
  OnProgressValue(int at_value, std::function<void()> action)
      : at_value_(at_value), action_(std::move(action)) {}
  void SetRange(int, int) override {}
  void SetValue(int value) override {
    if (value == at_value_) action_();
  }

 private:
  int at_value_;
  std::function<void()> action_;
};

class FailureRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gbtrox-failure-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  std::string WriteRom(const std::string& bytes) const {
    const std::string path = PathOf("rom.gb");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The listing of a run that is not disturbed, to cut the expected
  // partial listings from.
  std::string FullListing(const std::string& rom) const {
    const std::string listing = PathOf("full.lst");
    const RunResult result =
        RunDisassembly({.rom_path = rom, .listing_path = listing, .options = {}}, nullptr);
    EXPECT_TRUE(result.ok()) << result.message;
    return ReadWholeFile(listing);
  }

  fs::path dir_;
};

constexpr std::size_t kHeaderLines = 4;

// The listing up to the end of the line of the last instruction that begins
// at or before `last_offset`.
std::string LinesUpTo(const std::string& listing, std::size_t last_offset) {
  std::size_t at = 0;
  for (std::size_t line = 0; line < kHeaderLines; ++line) at = listing.find("\r\n", at) + 2;
  while (at < listing.size()) {
    const std::size_t offset =
        std::stoul(listing.substr(at, listing.find(' ', at) - at), nullptr, 16);
    if (offset > last_offset) break;
    at = listing.find("\r\n", at) + 2;
  }
  return listing.substr(0, at);
}

// The whole lines of the listing that fit into its first `room` bytes.
std::string WholeLinesWithin(const std::string& listing, std::size_t room) {
  const std::size_t last_end = listing.rfind("\r\n", room - 2);
  return last_end == std::string::npos ? std::string() : listing.substr(0, last_end + 2);
}

// The ROM is cut to 100,000 bytes while the first read window is listed.
// Reading the next window fails; the run keeps every line of the first
// window, the partly filled last buffer included, and no part of a line.
TEST_F(FailureRunTest, RomCutShortKeepsEveryLineOfTheWindowsItRead) {
  const std::string rom = WriteRom(MixedRom(256 * 1024));
  const std::string full = FullListing(rom);
  OnProgressValue cut(5, [&] { fs::resize_file(rom, 100'000); });
  const std::string listing = PathOf("out.lst");
  const RunResult result =
      RunDisassembly({.rom_path = rom, .listing_path = listing, .options = {}}, &cut);
  EXPECT_EQ(result.status, RunStatus::Failed);
  EXPECT_EQ(result.message,
            "Cannot read the ROM \"" + rom + "\": the file became shorter while it was read");
  // An instruction is listed from the window it begins in, its last bytes
  // read with that window.
  const std::string expected = LinesUpTo(full, kWindowSize - 1);
  const std::string kept = ReadWholeFile(listing);
  EXPECT_TRUE(kept == expected) << "kept " << kept.size() << " bytes, expected " << expected.size()
                                << ": " << FirstDifference(expected, kept);
}

// A listing may not grow past a size limit of the process: the write fails
// with EFBIG, a failure other than a full disk. The file keeps every whole
// line that fits under the limit, and no part of the next.
TEST_F(FailureRunTest, FileSizeLimitKeepsTheWholeLinesUnderIt) {
  const std::string rom = WriteRom(MixedRom(64 * 1024));
  const std::string full = FullListing(rom);
  constexpr rlim_t kLimit = 300'001;
  rlimit before;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  if (before.rlim_max != RLIM_INFINITY && before.rlim_max < kLimit) {
    GTEST_SKIP() << "the file size limit here is already below " << kLimit;
  }
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a signal
  rlimit limited = before;
  limited.rlim_cur = kLimit;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string listing = PathOf("out.lst");
  const RunResult result =
      RunDisassembly({.rom_path = rom, .listing_path = listing, .options = {}}, nullptr);
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result.status, RunStatus::Failed);
  EXPECT_EQ(result.message, "Cannot write the listing \"" + listing + "\": File too large");
  const std::string kept = ReadWholeFile(listing);
  const std::string expected = WholeLinesWithin(full, kLimit);
  EXPECT_TRUE(kept == expected) << "kept " << kept.size() << " bytes, expected " << expected.size()
                                << ": " << FirstDifference(expected, kept);
}

// A disk that fills while the listing is written: the file keeps every
// whole line that found room on the disk, and no part of the next.
TEST_F(FailureRunTest, DiskThatFillsKeepsTheWholeLinesThatFit) {
  const std::string rom = WriteRom(MixedRom(64 * 1024));
  const std::string full = FullListing(rom);
  const std::string disk = PathOf("disk");
  fs::create_directory(disk);
  if (::mount("gbtrox-test", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
  }
  struct statvfs room;
  const bool measured = ::statvfs(disk.c_str(), &room) == 0;
  const std::string listing = disk + "/out.lst";
  const RunResult result =
      RunDisassembly({.rom_path = rom, .listing_path = listing, .options = {}}, nullptr);
  const std::string kept = ReadWholeFile(listing);
  ::umount(disk.c_str());
  ASSERT_TRUE(measured);
  EXPECT_EQ(result.status, RunStatus::DiskFull);
  EXPECT_EQ(result.message, "Disk Full");
  const std::string expected = WholeLinesWithin(full, room.f_bavail * room.f_bsize);
  EXPECT_TRUE(kept == expected) << "kept " << kept.size() << " bytes, expected " << expected.size()
                                << ": " << FirstDifference(expected, kept);
}

}  // namespace
}  // namespace gbtrox
