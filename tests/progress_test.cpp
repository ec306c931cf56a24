// The progress values of whole runs over small ROMs (and a few large
// ones), against the rule of the walk written out here: the step is the
// ROM's length / 100 rounded to the nearest whole number (a half to the even one); after each line, when
// the next position has reached the threshold, the threshold grows by the
// step and the bar gets the count of steps so far, at most once a line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run/run.h"

namespace gbtrox {
namespace {

namespace fs = std::filesystem;

class RecordingProgress final : public ProgressReceiver {
 public:
  void SetRange(int, int) override {}
  void SetValue(int value) override { values.push_back(value); }
  std::vector<int> values;
};

std::vector<int> ValuesByTheRule(std::size_t rom_length, const std::vector<int>& lengths) {
  const auto step = static_cast<long long>(std::nearbyint(static_cast<double>(rom_length) / 100.0));
  long long threshold = 0, position = 1;
  int count = 0;
  std::vector<int> values;
  for (const int length : lengths) {
    position += length;
    if (position >= threshold) {
      threshold += step;
      values.push_back(count++);
    }
  }
  return values;
}

std::string FirstDifference(const std::vector<int>& expected, const std::vector<int>& actual) {
  std::size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  const auto value = [](const std::vector<int>& values, std::size_t at) {
    return at < values.size() ? std::to_string(values[at]) : std::string("none");
  };
  return "value " + std::to_string(i + 1) + " handed to the bar is " + value(actual, i) +
         ", the rule gives " + value(expected, i) + " (" + std::to_string(actual.size()) +
         " values, the rule " + std::to_string(expected.size()) + ")";
}

// Instructions of one, two and three bytes in a repeating pattern; the last
// one may be cut short by the end of the file and still counts whole.
struct Pattern {
  const char* name;
  std::vector<std::vector<unsigned char>> cycle;
};

TEST(Progress, ValuesFollowTheRuleForSmallRoms) {
  const std::vector<Pattern> patterns = {
      {"one-byte instructions", {{0x00}}},
      {"three-byte instructions", {{0x01, 0x34, 0x12}}},
      {"one, two and three bytes", {{0x00}, {0x3E, 0x05}, {0xC3, 0x50, 0x01}}},
      {"two, two and one byte", {{0xCB, 0x37}, {0x18, 0xFE}, {0xAF}}},
  };
  const std::size_t sizes[] = {1,   2,   3,   49,  50,   51,   52,   99,    100,   101,   149,
                               150, 151, 152, 199, 200,  250,  251,  299,   300,   301,   350,
                               351, 449, 450, 999, 1000, 5250, 5251, 32768, 65536, 200003};
  char pattern[] = "/tmp/gbtrox-progress-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::string rom = (dir / "rom.gb").string();
  for (const Pattern& p : patterns) {
    for (const std::size_t size : sizes) {
      std::string bytes;
      std::vector<int> lengths;
      for (std::size_t i = 0; bytes.size() < size; ++i) {
        const auto& instruction = p.cycle[i % p.cycle.size()];
        bytes.append(instruction.begin(), instruction.end());
        lengths.push_back(static_cast<int>(instruction.size()));
      }
      bytes.resize(size);
      std::ofstream(rom, std::ios::binary | std::ios::trunc) << bytes;
      RecordingProgress progress;
      const RunResult result = RunDisassembly(
          {.rom_path = rom, .listing_path = (dir / "out.lst").string(), .options = {}}, &progress);
      ASSERT_TRUE(result.ok()) << result.message;
      const std::vector<int> expected = ValuesByTheRule(size, lengths);
      EXPECT_TRUE(progress.values == expected)
          << "a ROM of " << size << " bytes of " << p.name << ": "
          << FirstDifference(expected, progress.values);
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace gbtrox
