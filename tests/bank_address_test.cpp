// The listing with --bank-address: addresses as bank:address, and jump
// targets as the CPU address they reach, in their bank where it is known.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decoder/bank_address.h"
#include "run/listing_columns.h"
#include "run/run.h"

namespace gbtrox {
namespace {

namespace fs = std::filesystem;

struct PlacedBytes {
  std::size_t offset;
  std::vector<std::uint8_t> bytes;
  const char* line;  // the listing line of the first instruction there
};

// A 128 KiB ROM (banks 00-07) of nops with these instructions in it.
const PlacedBytes kCases[] = {
    // bank 00: the fixed bank
    {0x0000, {0x18, 0x80}, "00:0000 jr   FF82"},        // before the ROM: the CPU wraps round
    {0x0150, {0xC3, 0x50, 0x01}, "00:0150 jp   00:0150"},
    {0x0200, {0xCD, 0x00, 0x40}, "00:0200 call 4000"},  // switched bank: not known from bank 00
    {0x0300, {0x18, 0xFE}, "00:0300 jr   00:0300"},
    {0x0400, {0x3E, 0x05}, "00:0400 ld   a,05"},        // no jump: as in the listing
    {0x0402, {0xC2, 0x00, 0xC0}, "00:0402 jp   nz,C000"},  // RAM
    {0x3FFC, {0x18, 0x10}, "00:3FFC jr   400E"},        // from bank 00's end into the switched area
    // bank 01 at 4000-7FFF
    {0x4000, {0x18, 0x80}, "01:4000 jr   00:3F82"},     // from a bank's start back into bank 00
    {0x4002, {0x30, 0x7F}, "01:4002 jr   nc,01:4083"},
    {0x4010, {0xC3, 0x34, 0x12}, "01:4010 jp   00:1234"},
    {0x4020, {0xC2, 0x00, 0x60}, "01:4020 jp   nz,01:6000"},
    {0x4030, {0xCD, 0x00, 0x80}, "01:4030 call 8000"},
    {0x4040, {0xDC, 0xFF, 0x7F}, "01:4040 call c,01:7FFF"},
    {0x7FFD, {0x38, 0x7F}, "01:7FFD jr   c,807E"},     // from a bank's end out of ROM
    // bank 02, and the last bank cut by the end of the file
    {0x9000, {0x20, 0x05}, "02:5000 jr   nz,02:5007"},
    {0xBFFE, {0x18, 0x00}, "02:7FFE jr   8000"},
    {0x1FFFE, {0xDC, 0xFF}, "07:7FFE call c,00:00FF"},  // its high byte is past the end: 00
};

class BankAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gbtrox-bank-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> ListLines(const std::vector<std::uint8_t>& rom_bytes,
                                     ListingOptions options) {
    const std::string rom = (dir_ / "rom.gb").string();
    const std::string listing = (dir_ / "rom.txt").string();
    std::ofstream(rom, std::ios::binary)
        .write(reinterpret_cast<const char*>(rom_bytes.data()),
               static_cast<std::streamsize>(rom_bytes.size()));
    RunRequest request{.rom_path = rom, .listing_path = listing, .options = options};
    request.bank_address = true;
    const RunResult result = RunDisassembly(request, nullptr);
    EXPECT_TRUE(result.ok()) << result.message;
    std::ifstream in(listing, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
      if (!line.empty()) line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  fs::path dir_;
};

TEST_F(BankAddressTest, AddressesAndTargetsAsTheCpuSeesThem) {
  std::vector<std::uint8_t> rom(0x20000, 0x00);
  for (const PlacedBytes& placed : kCases) {
    std::copy(placed.bytes.begin(), placed.bytes.end(), rom.begin() + placed.offset);
  }
  const std::vector<std::string> lines = ListLines(rom, {.Hex = true, .Dec = false, .Opc = false});
  ASSERT_GT(lines.size(), 4U);
  EXPECT_EQ(lines[2], "ADDRESS Instruction");
  for (const PlacedBytes& placed : kCases) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), placed.line), lines.end())
        << "no line " << placed.line;
  }
  // Every byte is a nop or one of the cases: one line per instruction, in order.
  EXPECT_EQ(lines[4], "00:0000 jr   FF82");
  EXPECT_EQ(lines[5], "00:0002 nop");
  EXPECT_EQ(lines.back(), "07:7FFE call c,00:00FF");
}

TEST_F(BankAddressTest, OtherColumnsStayAsTheyAre) {
  std::vector<std::uint8_t> rom(0x8000, 0x00);
  rom[0x4100] = 0x18;
  rom[0x4101] = 0xFE;
  const std::vector<std::string> lines = ListLines(rom, {});
  EXPECT_EQ(lines[2], "ADDRESS DEC     Opcode     Instruction");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "01:4100 016640  18 FE      jr   01:4100"),
            lines.end());
  const std::vector<std::string> no_address = ListLines(rom, {.Hex = false, .Dec = true});
  EXPECT_EQ(no_address[2], "DEC     Opcode     Instruction");
  EXPECT_NE(std::find(no_address.begin(), no_address.end(), "016640  18 FE      jr   01:4100"),
            no_address.end());
}

// The columns move on by each instruction's length: across the end of a
// 256-byte page and across the end of a bank, in the middle of an
// instruction.
TEST_F(BankAddressTest, ColumnsFollowInstructionsAcrossPagesAndBanks) {
  std::vector<std::uint8_t> rom(0x8000, 0x00);
  rom[0x3FFF] = 0xC3;  // jp 0000, its operand in bank 01's first bytes
  rom[0x40FE] = 0x01;  // ld bc,0000 over the page's end
  const std::vector<std::string> lines = ListLines(rom, {});
  const std::vector<std::string> expected = {
      "00:3FFE 016382  00         nop",         "00:3FFF 016383  C3 00 00   jp   00:0000",
      "01:4002 016386  00         nop",         "01:4003 016387  00         nop"};
  const auto at = std::find(lines.begin(), lines.end(), expected[0]);
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 4), expected);
  const std::vector<std::string> page = {"01:40FD 016637  00         nop",
                                         "01:40FE 016638  01 00 00   ld   bc,0000",
                                         "01:4101 016641  00         nop"};
  const auto page_at = std::find(lines.begin(), lines.end(), page[0]);
  ASSERT_NE(page_at, lines.end());
  EXPECT_EQ(std::vector<std::string>(page_at, page_at + 3), page);
}

TEST(BankAddress, BankDigitsAsWideAsTheLargestBankNeeds) {
  // 00 for the fixed bank up to FF for 4 MiB; from 100 on three digits.
  EXPECT_EQ(BankAddressListingHeader("r", {.Dec = false, .Opc = false, .Ins = false},
                                     BankDigits(0x400000)),
            "ROM Deassembled: r\r\n\r\nADDRESS \r\n\r\n");
  EXPECT_EQ(BankAddressListingHeader("r", {.Dec = false, .Opc = false, .Ins = false},
                                     BankDigits(0x400001)),
            "ROM Deassembled: r\r\n\r\nADDRESS  \r\n\r\n");
  char text[16];
  EXPECT_EQ(std::string(text, WriteBankAddress(0x400000, BankDigits(0x400001), text)),
            "100:4000");
  EXPECT_EQ(std::string(text, WriteBankAddress(0x7FFFFF, BankDigits(0x800000), text)),
            "1FF:7FFF");
  EXPECT_EQ(std::string(text, WriteBankAddress(0x3FFF, BankDigits(1), text)), "00:3FFF");
}

}  // namespace
}  // namespace gbtrox
