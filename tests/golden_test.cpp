// Every NAME.gb in tests/golden is listed with all four columns and must give
// NAME.lst byte for byte. The listings there are written from the instruction
// set's tables by hand, not by this program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run/run.h"
#include "test_support.h"

namespace gbtrox {
namespace {

namespace fs = std::filesystem;
using testing::FirstDifference;
using testing::ReadWholeFile;

std::vector<fs::path> GoldenRoms() {
  std::vector<fs::path> roms;
  for (const auto& entry : fs::directory_iterator(GBTROX_GOLDEN_DIR)) {
    if (entry.path().extension() == ".gb") roms.push_back(entry.path());
  }
  std::sort(roms.begin(), roms.end());
  return roms;
}

TEST(Golden, EveryRomGivesItsListing) {
  const std::vector<fs::path> roms = GoldenRoms();
  ASSERT_GE(roms.size(), 3u) << "the golden folder " << GBTROX_GOLDEN_DIR << " lost its ROMs";
  char pattern[] = "/tmp/gbtrox-golden-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path work = pattern;
  // The header carries the ROM path as given, so the ROMs are named from
  // their own folder, as the listings expect.
  const fs::path cwd = fs::current_path();
  fs::current_path(GBTROX_GOLDEN_DIR);
  for (const fs::path& rom : roms) {
    const fs::path expected_path = fs::path(rom).replace_extension(".lst");
    SCOPED_TRACE(rom.filename().string());
    ASSERT_TRUE(fs::exists(expected_path)) << expected_path << " is missing";
    const std::string listing = (work / rom.filename()).replace_extension(".lst").string();
    const RunResult result = RunDisassembly(
        {.rom_path = rom.filename().string(), .listing_path = listing, .options = {}}, nullptr);
    ASSERT_TRUE(result.ok()) << result.message;
    const std::string expected = ReadWholeFile(expected_path.string());
    const std::string actual = ReadWholeFile(listing);
    EXPECT_TRUE(expected == actual)
        << rom.filename().string() << ": " << FirstDifference(expected, actual);
  }
  fs::current_path(cwd);
  fs::remove_all(work);
}

}  // namespace
}  // namespace gbtrox
