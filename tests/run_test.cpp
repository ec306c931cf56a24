#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run/run.h"

namespace gbtrox {
namespace {

namespace fs = std::filesystem;

class RecordingProgress final : public ProgressReceiver {
 public:
  void SetRange(int minimum, int maximum) override { ranges.emplace_back(minimum, maximum); }
  void SetValue(int value) override { values.push_back(value); }
  std::vector<std::pair<int, int>> ranges;
  std::vector<int> values;
};

std::size_t OpenDescriptorCount() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gbtrox-run-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    descriptors_before_ = OpenDescriptorCount();
  }
  void TearDown() override {
    EXPECT_EQ(OpenDescriptorCount(), descriptors_before_) << "a run left a file open";
    fs::remove_all(dir_);
  }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  std::string WriteFile(const std::string& name, const std::string& bytes) const {
    const std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  RunResult Run(const std::string& rom, const std::string& listing,
                ProgressReceiver* progress = nullptr, ListingOptions options = {}) {
    return RunDisassembly({.rom_path = rom, .listing_path = listing, .options = options}, progress);
  }

  fs::path dir_;
  std::size_t descriptors_before_ = 0;
};

constexpr char kDemoListing[] =
    "HEX   DEC     Opcode     Instruction\r\n"
    "\r\n"
    "00000 000000  00         nop\r\n"
    "00001 000001  C3 50 01   jp   0150\r\n"
    "00004 000004  F3         di\r\n";

TEST_F(RunTest, WritesTheListingOfTheRom) {
  const std::string rom = WriteFile("demo.gb", std::string("\x00\xC3\x50\x01\xF3", 5));
  const std::string listing = PathOf("demo.txt");
  RecordingProgress progress;
  const RunResult result = Run(rom, listing, &progress);
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(ReadFile(listing), "ROM Deassembled: " + rom + "\r\n\r\n" + kDemoListing);
  EXPECT_EQ(progress.ranges, (std::vector<std::pair<int, int>>{{0, 100}}));
  EXPECT_EQ(progress.values, (std::vector<int>{0, 1, 2}));
}

TEST_F(RunTest, EmptiesAnExistingListingAndWritesToADescriptor) {
  const std::string rom = WriteFile("demo.gb", std::string("\x00\xC3\x50\x01\xF3", 5));
  const std::string listing = WriteFile("old.txt", std::string(100'000, 'x'));
  ASSERT_TRUE(Run(rom, listing).ok());
  const std::string expected = "ROM Deassembled: " + rom + "\r\n\r\n" + kDemoListing;
  EXPECT_EQ(ReadFile(listing), expected);

  const std::string piped = PathOf("piped.txt");
  const int fd = ::open(piped.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const RunResult result =
      RunDisassembly(
      {.rom_path = rom, .listing_path = "standard output", .listing_fd = fd, .options = {}},
      nullptr);
  ::close(fd);
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(ReadFile(piped), expected);
}

TEST_F(RunTest, EmptyRomGivesTheHeaderAndNoProgressValue) {
  const std::string rom = WriteFile("empty.gb", "");
  RecordingProgress progress;
  ASSERT_TRUE(Run(rom, PathOf("out.txt"), &progress).ok());
  EXPECT_EQ(ReadFile(PathOf("out.txt")),
            "ROM Deassembled: " + rom + "\r\n\r\nHEX   DEC     Opcode     Instruction\r\n\r\n");
  EXPECT_TRUE(progress.values.empty());
}

TEST_F(RunTest, OneByteRomGivesOneLineWhateverItsLength) {
  const std::string rom = WriteFile("one.gb", "\xC3");
  ASSERT_TRUE(Run(rom, PathOf("out.txt"), nullptr, {.Hex = false, .Dec = false}).ok());
  EXPECT_EQ(ReadFile(PathOf("out.txt")),
            "ROM Deassembled: " + rom + "\r\n\r\nOpcode     Instruction\r\n\r\nC3 00 00   jp   0000\r\n");
}

TEST_F(RunTest, RomPastOneMebibyteWidensTheOffsetColumns) {
  const std::string rom = WriteFile("big.gb", std::string(1'048'577, '\0'));
  ASSERT_TRUE(Run(rom, PathOf("out.txt")).ok());
  const std::string listing = ReadFile(PathOf("out.txt"));
  EXPECT_NE(listing.find("F423F 999999  00         nop\r\nF4240 1000000  00         nop\r\n"),
            std::string::npos);
  const std::string end = "FFFFF 1048575  00         nop\r\n100000 1048576  00         nop\r\n";
  ASSERT_GE(listing.size(), end.size());
  EXPECT_EQ(listing.substr(listing.size() - end.size()), end);
}

TEST(ProgressStepFor, RoundsHalfToEven) {
  const std::vector<std::pair<std::int64_t, std::int32_t>> cases = {
      {0, 0},   {1, 0},   {49, 0},  {50, 0},  {51, 1},      {149, 1},     {150, 2},
      {250, 2}, {251, 3}, {350, 4}, {450, 4}, {32'768, 328}, {65'536, 655}, {8 << 20, 83886}};
  for (const auto& [length, step] : cases) EXPECT_EQ(ProgressStepFor(length), step) << length;
}

// For a ROM of one-byte instructions the bar counts 0, 1, 2 ... up to `last`.
TEST_F(RunTest, ProgressValuesFollowTheThresholds) {
  struct Case {
    std::size_t length;
    int last;  // -1: no value at all
  };
  const std::vector<Case> cases = {{0, -1},   {1, 0},    {49, 48},  {50, 49},      {51, 50},
                                   {149, 148}, {150, 75}, {250, 125}, {350, 87}, {32'768, 99},
                                   {65'536, 100}};
  for (const Case& c : cases) {
    const std::string rom = WriteFile("nops.gb", std::string(c.length, '\0'));
    RecordingProgress progress;
    ASSERT_TRUE(Run(rom, PathOf("out.txt"), &progress).ok());
    std::vector<int> expected;
    for (int value = 0; value <= c.last; ++value) expected.push_back(value);
    EXPECT_EQ(progress.values, expected) << c.length << " bytes";
  }
}

// A ROM of three-byte instructions passes several thresholds per line, and
// the bar still moves one step per line.
TEST_F(RunTest, ProgressMovesAtMostOnceALine) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += std::string("\x01\x00\x00", 3);
  const std::string rom = WriteFile("wide.gb", bytes);
  RecordingProgress progress;
  ASSERT_TRUE(Run(rom, PathOf("out.txt"), &progress).ok());
  ASSERT_EQ(progress.values.size(), 100u);
  EXPECT_EQ(progress.values.back(), 99);
}

TEST_F(RunTest, MissingRomCreatesAndEmptiesNothing) {
  const std::string rom = PathOf("absent.gb");
  RunResult result = Run(rom, PathOf("new.txt"));
  EXPECT_EQ(result.status, RunStatus::Failed);
  EXPECT_EQ(result.message, "Cannot open the ROM \"" + rom + "\": No such file or directory");
  EXPECT_FALSE(fs::exists(PathOf("new.txt")));

  const std::string kept = WriteFile("kept.txt", "earlier listing");
  EXPECT_FALSE(Run(rom, kept).ok());
  EXPECT_EQ(ReadFile(kept), "earlier listing");
}

TEST_F(RunTest, SameFileIsFoundByIdentityAndTheRomIsKept) {
  const std::string bytes("\x00\xC3\x50\x01\xF3", 5);
  const std::string rom = WriteFile("rom.gb", bytes);
  fs::create_symlink(rom, PathOf("link.gb"));
  fs::create_hard_link(rom, PathOf("hard.gb"));
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {rom, rom},
      {rom, PathOf("link.gb")},
      {PathOf("link.gb"), rom},
      {rom, PathOf("hard.gb")},
      {"rom.gb", "./rom.gb"},
      {rom, "rom.gb"},
      {"rom.gb", PathOf("sub/../rom.gb")},
  };
  fs::create_directory(PathOf("sub"));
  for (const auto& [rom_path, listing_path] : cases) {
    const RunResult result = Run(rom_path, listing_path);
    EXPECT_EQ(result.status, RunStatus::SameFile) << rom_path << " / " << listing_path;
    EXPECT_EQ(result.message, "The ROM filename and the output filename cannot be the same");
    EXPECT_EQ(ReadFile(rom), bytes);
  }
  fs::current_path(cwd);
}

TEST_F(RunTest, FullDiskIsReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  const std::string rom = WriteFile("rom.gb", std::string(4096, '\0'));
  const RunResult result = Run(rom, "/dev/full");
  EXPECT_EQ(result.status, RunStatus::DiskFull);
  EXPECT_EQ(result.message, "Disk Full");
}

TEST_F(RunTest, OtherFailuresNameTheFileAndTheReason) {
  const std::string rom = WriteFile("rom.gb", "\x00");
  fs::create_directory(PathOf("folder"));
  struct Case {
    std::string rom;
    std::string listing;
    std::string message;
  };
  const std::vector<Case> cases = {
      {rom, PathOf("missing/out.txt"),
       "Cannot create the listing \"" + PathOf("missing/out.txt") + "\": No such file or directory"},
      {rom, PathOf("folder"), "Cannot create the listing \"" + PathOf("folder") + "\": Is a directory"},
      {PathOf("folder"), PathOf("out.txt"),
       "Cannot open the ROM \"" + PathOf("folder") + "\": Is a directory"},
  };
  for (const Case& c : cases) {
    const RunResult result = Run(c.rom, c.listing);
    EXPECT_EQ(result.status, RunStatus::Failed);
    EXPECT_EQ(result.message, c.message);
  }
  EXPECT_FALSE(fs::exists(PathOf("out.txt")));
}

TEST_F(RunTest, RomOfTwoGibibytesFailsAtOnce) {
  const std::string rom = PathOf("huge.gb");
  {
    std::ofstream create(rom, std::ios::binary);
  }
  fs::resize_file(rom, std::uintmax_t{1} << 31);  // sparse: takes no disk space
  const RunResult result = Run(rom, PathOf("out.txt"));
  EXPECT_EQ(result.status, RunStatus::Failed);
  EXPECT_EQ(result.message, "Cannot list the ROM \"" + rom +
                                "\": the file is 2 GiB or larger; ROMs must be smaller than 2 GiB");
  EXPECT_FALSE(fs::exists(PathOf("out.txt")));
}

// Does something to the files of a run when the bar reaches a value.
class ActingProgress final : public ProgressReceiver {
 public:
  ActingProgress(int at_value, std::function<void()> action)
      : at_value_(at_value), action_(std::move(action)) {}
  void SetRange(int, int) override {}
  void SetValue(int value) override {
    if (value == at_value_) action_();
  }

 private:
  int at_value_;
  std::function<void()> action_;
};

std::string SampleRom(std::size_t size) {
  std::string rom(size, '\0');
  for (std::size_t i = 0; i < size; ++i) rom[i] = static_cast<char>((i * 37 + (i >> 9)) & 0xFF);
  return rom;
}

TEST_F(RunTest, RomThatShrinksWhileReadFailsWithItsMessage) {
  const std::string rom = WriteFile("shrinks.gb", SampleRom(1 << 20));
  ASSERT_TRUE(Run(rom, PathOf("full.txt")).ok());
  const std::string full = ReadFile(PathOf("full.txt"));

  ActingProgress shrink(5, [&] { fs::resize_file(rom, 100'000); });
  const RunResult result = Run(rom, PathOf("out.txt"), &shrink);
  EXPECT_EQ(result.status, RunStatus::Failed);
  EXPECT_EQ(result.message,
            "Cannot read the ROM \"" + rom + "\": the file became shorter while it was read");
  const std::string kept = ReadFile(PathOf("out.txt"));
  EXPECT_GT(kept.size(), 1'000'000u) << "the lines made before the failure stay";
  EXPECT_EQ(full.compare(0, kept.size(), kept), 0);
}

TEST_F(RunTest, RomThatVanishesWhileReadIsListedWhole) {
  const std::string bytes = SampleRom(1 << 20);
  const std::string rom = WriteFile("vanishes.gb", bytes);
  ASSERT_TRUE(Run(rom, PathOf("full.txt")).ok());
  ActingProgress vanish(5, [&] { fs::remove(rom); });
  const RunResult result = Run(rom, PathOf("out.txt"), &vanish);
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(ReadFile(PathOf("out.txt")), ReadFile(PathOf("full.txt")));
}

TEST_F(RunTest, DiskThatFillsHalfWayKeepsWhatWasWritten) {
  const std::string rom = WriteFile("rom.gb", SampleRom(64 * 1024));
  ASSERT_TRUE(Run(rom, PathOf("full.txt")).ok());
  const std::string full = ReadFile(PathOf("full.txt"));

  const std::string small_disk = PathOf("small-disk");
  fs::create_directory(small_disk);
  if (::mount("gbtrox-test", small_disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                 << "); the disk-full path is covered by /dev/full";
  }
  const std::string listing = small_disk + "/out.txt";
  const RunResult result = Run(rom, listing);
  const std::string kept = ReadFile(listing);
  ::umount(small_disk.c_str());
  EXPECT_EQ(result.status, RunStatus::DiskFull);
  EXPECT_EQ(result.message, "Disk Full");
  EXPECT_GT(kept.size(), 200'000u);
  EXPECT_LT(kept.size(), full.size());
  EXPECT_EQ(full.compare(0, kept.size(), kept), 0);
  EXPECT_EQ(ReadFile(rom), SampleRom(64 * 1024));
}

TEST_F(RunTest, PathWithBlanksAndNonAsciiLetters) {
  fs::create_directory(PathOf("my r\xC3\xB6ms"));
  const std::string rom = WriteFile("my r\xC3\xB6ms/Pok\xC3\xA9mon Gold.gbc", "\x00");
  const std::string listing = PathOf("my r\xC3\xB6ms/Pok\xC3\xA9mon Gold.txt");
  ASSERT_TRUE(Run(rom, listing).ok());
  EXPECT_EQ(ReadFile(listing).substr(0, 17 + rom.size() + 2), "ROM Deassembled: " + rom + "\r\n");
}

}  // namespace
}  // namespace gbtrox
