// The ROM the tracer holds mapped while another program cuts the file
// short: the run must not die of SIGBUS, and must say the file became
// shorter, as a read through the windows says it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "base/run_status.h"
#include "walk/rom_windows.h"

namespace gbtrox {
namespace {

class MappedRomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/gbtrox-mapped-XXXXXX";
    fd_ = ::mkstemp(name);
    ASSERT_GE(fd_, 0);
    path_ = name;
    const std::vector<std::uint8_t> bytes(kLength, 0x5A);
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void TearDown() override {
    ::close(fd_);
    std::remove(path_.c_str());
  }

  static constexpr std::size_t kLength = 256 * 1024;
  int fd_ = -1;
  std::string path_;
};

std::uint64_t SumOf(std::span<const std::uint8_t> bytes) {
  return std::accumulate(bytes.begin(), bytes.end(), std::uint64_t{0});
}

TEST_F(MappedRomTest, AWholeFileIsReadAsItIs) {
  FileWindows windows(fd_, kLength, path_);
  const RomInMemory rom(windows);
  EXPECT_EQ(SumOf(rom.bytes()), 0x5Au * kLength);
  EXPECT_NO_THROW(rom.CheckStillWhole());
}

TEST_F(MappedRomTest, AFileCutShortWhileHeldIsAFailureNamingIt) {
  FileWindows windows(fd_, kLength, path_);
  const RomInMemory rom(windows);
  ASSERT_EQ(::ftruncate(fd_, 4096), 0);
  // Every byte read again: past the new end the pages are gone.
  EXPECT_EQ(SumOf(rom.bytes()), 0x5Au * 4096);
  try {
    rom.CheckStillWhole();
    FAIL() << "no failure for a file cut short";
  } catch (const RunFailure& failure) {
    EXPECT_NE(failure.message.find(path_), std::string::npos) << failure.message;
    EXPECT_NE(failure.message.find("the file became shorter"), std::string::npos)
        << failure.message;
  }
}

TEST_F(MappedRomTest, AFileCutShortBeforeItIsHeldIsRefusedAtOnce) {
  FileWindows windows(fd_, kLength, path_);
  ASSERT_EQ(::ftruncate(fd_, 4096), 0);
  EXPECT_THROW(RomInMemory rom(windows), RunFailure);
}

}  // namespace
}  // namespace gbtrox
