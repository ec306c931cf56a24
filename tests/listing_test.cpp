#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/listing.h"
#include "test_support.h"

namespace gbtrox {
namespace {

using testing::WalkBytes;

std::string Listing(const std::vector<std::uint8_t>& bytes, std::string_view rom_path,
                    const ListingOptions& options) {
  std::string text = ListingHeader(rom_path, options);
  for (const auto& [position, instruction] : WalkBytes(bytes)) {
    text += FormatListingLine(position, instruction, options);
    text += "\r\n";
  }
  return text;
}

const std::vector<std::uint8_t> kDemoRom = {0x00, 0xC3, 0x50, 0x01, 0xF3};

TEST(Listing, AllColumns) {
  EXPECT_EQ(Listing(kDemoRom, "C:\\GAMES\\DEMO.GB", {}),
            "ROM Deassembled: C:\\GAMES\\DEMO.GB\r\n"
            "\r\n"
            "HEX   DEC     Opcode     Instruction\r\n"
            "\r\n"
            "00000 000000  00         nop\r\n"
            "00001 000001  C3 50 01   jp   0150\r\n"
            "00004 000004  F3         di\r\n");
}

TEST(Listing, ColumnsSwitchedOffAreLeftOutWithTheirBlanks) {
  struct Case {
    ListingOptions options;
    std::string titles;
    std::string second_line;
  };
  const std::vector<Case> cases = {
      {{.Hex = false, .Dec = true, .Opc = false, .Ins = true}, "DEC     Instruction",
       "000001  jp   0150"},
      {{.Hex = true, .Dec = false, .Opc = true, .Ins = false}, "HEX   Opcode     ",
       "00001 C3 50 01   "},
      {{.Hex = false, .Dec = false, .Opc = true, .Ins = false}, "Opcode     ", "C3 50 01   "},
      {{.Hex = false, .Dec = false, .Opc = false, .Ins = false}, "", ""},
  };
  for (const Case& c : cases) {
    const std::string listing = Listing(kDemoRom, "rom.gb", c.options);
    const std::string header = "ROM Deassembled: rom.gb\r\n\r\n" + c.titles + "\r\n\r\n";
    ASSERT_EQ(listing.substr(0, header.size()), header);
    std::vector<std::string> lines;
    for (std::size_t at = header.size(); at < listing.size();) {
      const std::size_t end = listing.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      lines.push_back(listing.substr(at, end - at));
      at = end + 2;
    }
    ASSERT_EQ(lines.size(), 3u) << c.titles;
    EXPECT_EQ(lines[1], c.second_line);
  }
}

TEST(Listing, EmptyRomHasTheHeaderOnly) {
  EXPECT_EQ(Listing({}, "empty.gb", {}),
            "ROM Deassembled: empty.gb\r\n\r\nHEX   DEC     Opcode     Instruction\r\n\r\n");
}

TEST(FormatListingLine, OffsetColumnsWidenPastTheirDigits) {
  const std::vector<std::uint8_t> nop = {0x00};
  MemoryRom rom(nop);
  const DecodedInstruction instruction = DecodeInstruction(rom, 1);
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {999'999, "F423F 999999  00         nop"},
      {1'000'000, "F4240 1000000  00         nop"},
      {0xFFFFF, "FFFFF 1048575  00         nop"},
      {0x100000, "100000 1048576  00         nop"},
      {0x7FFFFFFE, "7FFFFFFE 2147483646  00         nop"},
  };
  for (const auto& [offset, line] : cases) {
    EXPECT_EQ(FormatListingLine(offset + 1, instruction, {}), line);
  }
}

}  // namespace
}  // namespace gbtrox
