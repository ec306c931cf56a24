// The sources and the header report as runs: what the run's rules (stop,
// refusal before anything is emptied) make of them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "run/run.h"
#include "test_support.h"

namespace gbtrox {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh temporary directory, so that files one test writes can't be met by
// another; TearDown removes it with everything in it.
class SourceRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the directory's final name over the X's, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/gbtrox-source-run-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Makes a file of zero bytes without writing them all: one byte creates it, the temporary stream
  // closes at the end of its statement, and resize_file then brings it to the size asked for.
  std::string ZeroRom(const std::string& name, std::uintmax_t size) const {
    std::ofstream(Path(name), std::ios::binary).put('\0');
    fs::resize_file(Path(name), size);
    return Path(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

TEST_F(SourceRunTest, AStopRequestEndsTheSourceBeforeTheNextBank) {
  const std::string rom = ZeroRom("rom.gb", 0x8000);
  testing::StopOnceStarted stop;
  RunRequest request;
  request.rom_path = rom;
  request.listing_path = Path("rom.s");
  request.output = OutputKind::Source;
  request.syntax = &kGasDialect;
  request.stop = stop.flag();
  const RunResult result = RunDisassembly(request, &stop);
  EXPECT_EQ(result.status, RunStatus::Stopped) << result.message;
  // The stop comes before bank 00, so the file's opening comment is there but no bank heading
  // follows it.
  EXPECT_EQ(result.stopped_at, 0);
  const std::string source = Read(Path("rom.s"));
  EXPECT_TRUE(source.starts_with("; Assembler source of the ROM")) << source;
  EXPECT_EQ(source.find("; Bank 00"), std::string::npos);
}

TEST_F(SourceRunTest, RefusalsLeaveAnExistingFileAsItWas) {
  // sdasgb numbers 256 banks at most; the header report needs the whole header.
  const struct {
    // Both sizes miss their limit by one byte: 256 banks of 0x4000 bytes are 0x400000, and the
    // header ends before 0x150.
    OutputKind output;
    const Dialect* syntax;
    std::uintmax_t rom_size;
    const char* message;
  } cases[] = {
      {OutputKind::Source, &kSdasDialect, 0x400001, "use --syntax gas"},
      {OutputKind::HeaderReport, nullptr, 0x14F, "shorter than the cartridge header"},
  };
  for (const auto& c : cases) {
    const std::string rom = ZeroRom("big.gb", c.rom_size);
    const std::string out = Path("kept.s");
    // The temporary stream closes here, so "mine" is on disk before the run starts.
    std::ofstream(out) << "mine";
    RunRequest request;
    request.rom_path = rom;
    request.listing_path = out;
    request.output = c.output;
    request.syntax = c.syntax;
    const RunResult result = RunDisassembly(request, nullptr);
    EXPECT_EQ(result.status, RunStatus::Failed);
    EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
    EXPECT_EQ(Read(out), "mine");
  }
  // 4 MiB exactly is the largest sdas source.
  RunRequest largest;
  largest.rom_path = ZeroRom("largest.gb", 0x400000);
  largest.listing_path = Path("l.s");
  largest.output = OutputKind::Source;
  largest.syntax = &kSdasDialect;
  EXPECT_TRUE(RunDisassembly(largest, nullptr).ok());
}

}  // namespace
}  // namespace gbtrox
