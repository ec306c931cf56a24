/*
 * Tests an instruction decoder from the bottom up: the hex formatters, single calls of
 * DecodeInstruction, the two opcode tables, and walks over a run of bytes. Single decodes are
 * checked against literal texts and, for all 256 first bytes, against general rules on length and
 * fields. The table tests rebuild each expected text from the opcode's bits through
 * RegisterGridText and CbGridText, which share kRegisters. The walk tests then show that each
 * length leads to the right next instruction. Offsets in the cases count from 0, while positions
 * handed to DecodeInstruction count from 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "decoder/memory_rom.h"
#include "test_support.h"

namespace gbtrox {
namespace {

using testing::Field;
using testing::RomWithBytesAt;
using testing::WalkBytes;

// The string is built from the buffer and what AddZeros2 returns, so the text's end comes from
// that result and not from a terminating null. 32 chars are ample: a 64-bit value has at most 16
// hex digits, plus a sign.
std::string AddZeros2Text(std::int64_t target) {
  char buffer[32];
  return {buffer, AddZeros2(target, buffer)};
}

TEST(AddZeros, WritesTwoUppercaseDigits) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "00"}, {5, "05"}, {15, "0F"}, {16, "10"}, {0xAB, "AB"}, {255, "FF"}};
  for (const auto& [value, text] : cases) {
    // The table keeps values as int so that a failure prints a number; a std::uint8_t would be
    // streamed as a character.
    EXPECT_EQ(Field(AddZeros(static_cast<std::uint8_t>(value))), text) << value;
  }
}

// Four digits are a minimum width, not a limit: 0x10000 gives five. A negative target is a minus
// sign followed by its padded magnitude, so -0x7E gives "-007E" and not a two's complement
// pattern.
TEST(AddZeros2, PadsToFourDigitsAndGrowsPastThem) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0x0, "0000"},     {0xF, "000F"},      {0x10, "0010"},   {0xFF, "00FF"},
      {0x100, "0100"},   {0xFFF, "0FFF"},    {0x1000, "1000"}, {0xFFFF, "FFFF"},
      {0x10000, "10000"}, {0x20010, "20010"}, {0x7FFFFFFF, "7FFFFFFF"},
      {-0x7E, "-007E"},  {-1, "-0001"}};
  for (const auto& [target, text] : cases) EXPECT_EQ(AddZeros2Text(target), text) << target;
}

// The bytes begin at the 0-based offset, and there must be at least one because the test reads
// bytes[0]. byte2 and byte3 hold two spaces when the instruction shows no such byte. length can
// still count a byte that is not shown: stop has length 2 and a blank byte2.
struct DecodeCase {
  std::size_t offset;
  std::vector<std::uint8_t> bytes;
  std::string text;
  std::string byte2;
  std::string byte3;
  int length;
};

// The decoded examples of the instruction set, each at the offset its jump
// target depends on.
const std::vector<DecodeCase> kDecodeCases = {
    // A walk from offset 0100.
    {0x100, {0x00}, "nop", "  ", "  ", 1},
    {0x101, {0xC3, 0x50, 0x01}, "jp   0150", "50", "01", 3},
    {0x104, {0x01, 0x34, 0x12}, "ld   bc,1234", "34", "12", 3},
    {0x107, {0x18, 0xFE}, "jr   0107", "FE", "  ", 2},
    {0x109, {0x20, 0x05}, "jr   nz,0110", "05", "  ", 2},
    {0x10B, {0xE0, 0x44}, "ld   (FF00+44),a", "44", "  ", 2},
    {0x10D, {0xCB, 0x37}, "swap a", "37", "  ", 2},
    {0x10F, {0x10, 0x00}, "stop", "  ", "  ", 2},
    {0x111, {0xD3}, "Undefined Opcode", "  ", "  ", 1},
    {0x112, {0xFA, 0x00, 0xC0}, "ld   a,(C000)", "00", "C0", 3},
    {0x115, {0x18, 0x80}, "jr   0097", "80", "  ", 2},
    // Opcodes 00-3F.
    {0x150, {0x01, 0x00, 0xC0}, "ld   bc,C000", "00", "C0", 3},
    {0x150, {0x08, 0xF8, 0xFF}, "ld   (FFF8),sp", "F8", "FF", 3},
    {0x150, {0x1E, 0x05}, "ld   e,05", "05", "  ", 2},
    {0x150, {0x0E, 0x0A}, "ld   c,0A", "0A", "  ", 2},
    {0x150, {0x36, 0xFF}, "ld   (hl),FF", "FF", "  ", 2},
    {0x200, {0x28, 0xFE}, "jr   z,0200", "FE", "  ", 2},
    {0x200, {0x38, 0x10}, "jr   c,0212", "10", "  ", 2},
    {0x200, {0x18, 0x80}, "jr   0182", "80", "  ", 2},
    {0x200, {0x18, 0x7F}, "jr   0281", "7F", "  ", 2},
    {0xFFF0, {0x30, 0x20}, "jr   nc,10012", "20", "  ", 2},
    {0x150, {0x10, 0xC3}, "stop", "  ", "  ", 2},
    {0x150, {0x34}, "inc  (hl)", "  ", "  ", 1},
    {0x150, {0x22}, "ldi  (hl),a", "  ", "  ", 1},
    {0x150, {0x3A}, "ldd  a,(hl)", "  ", "  ", 1},
    // Opcodes 40-BF.
    {0x150, {0x76}, "halt", "  ", "  ", 1},
    {0x150, {0x46}, "ld   b,(hl)", "  ", "  ", 1},
    {0x150, {0x70}, "ld   (hl),b", "  ", "  ", 1},
    {0x150, {0x97}, "sub  a", "  ", "  ", 1},
    {0x150, {0x9F}, "sbc  a,a", "  ", "  ", 1},
    {0x150, {0xBF}, "cp   a", "  ", "  ", 1},
    // Opcodes C0-FF.
    {0x150, {0xCD, 0x00, 0x40}, "call 4000", "00", "40", 3},
    {0x150, {0xC2, 0x34, 0x12}, "jp   nz,1234", "34", "12", 3},
    {0x150, {0xE0, 0x40}, "ld   (FF00+40),a", "40", "  ", 2},
    {0x150, {0xF0, 0x44}, "ld   a,(FF00+44)", "44", "  ", 2},
    {0x150, {0xEA, 0x00, 0xC0}, "ld   (C000),a", "00", "C0", 3},
    {0x150, {0xE8, 0xFE}, "add  sp,+FE", "FE", "  ", 2},
    {0x150, {0xF8, 0x02}, "ld   hl,sp+02", "02", "  ", 2},
    {0x150, {0xFE, 0x90}, "cp   90", "90", "  ", 2},
    {0x150, {0xE6, 0x0F}, "and  0F", "0F", "  ", 2},
    {0x150, {0xFF}, "rst  38H", "  ", "  ", 1},
    {0x150, {0xE2}, "ld   (FF00+c),a", "  ", "  ", 1},
    {0x150, {0xDD}, "Undefined Opcode", "  ", "  ", 1},
    // The CB page.
    {0x150, {0xCB, 0x30}, "swap b", "30", "  ", 2},
    {0x150, {0xCB, 0x36}, "swap (hl)", "36", "  ", 2},
    {0x150, {0xCB, 0x10}, "rl   b", "10", "  ", 2},
    {0x150, {0xCB, 0x00}, "rlc  b", "00", "  ", 2},
    {0x150, {0xCB, 0xCB}, "set  1,e", "CB", "  ", 2},
    // A file that ends inside an instruction reads the missing bytes as 00.
    {0x150, {0xC3}, "jp   0000", "00", "00", 3},
    {0x150, {0xFA, 0x12}, "ld   a,(0012)", "12", "00", 3},
    {0x150, {0xCB}, "rlc  b", "00", "  ", 2},
    // Backward jumps past the start of the file.
    {0x000, {0x18, 0x80}, "jr   -007E", "80", "  ", 2},
    {0x000, {0x18, 0xFE}, "jr   0000", "FE", "  ", 2},
    {0x000, {0x20, 0xFD}, "jr   nz,-0001", "FD", "  ", 2},
};

TEST(DecodeInstruction, DecodesTheDocumentedExamples) {
  for (const DecodeCase& c : kDecodeCases) {
    const std::vector<std::uint8_t> bytes = RomWithBytesAt(c.offset, c.bytes);
    MemoryRom rom(bytes);
    // The + 1 turns the 0-based offset into the decoder's 1-based position. Relative targets are
    // still expressed as offsets: 18 FE at 0107 gives 0107 + 2 - 2 = 0107. They do not wrap at 16
    // bits, as 30 20 at FFF0 gives FFF0 + 2 + 20 = 10012.
    const DecodedInstruction d = DecodeInstruction(rom, static_cast<std::int64_t>(c.offset) + 1);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(d.Text.str(), c.text);
    EXPECT_EQ(Field(d.Byte1), Field(AddZeros(c.bytes[0])));
    EXPECT_EQ(Field(d.Byte2), c.byte2);
    EXPECT_EQ(Field(d.Byte3), c.byte3);
    EXPECT_EQ(d.Length, c.length);
  }
}

// Accepts exactly two uppercase hex digits. Lowercase digits and the two-space blank field both
// fail, so callers test for blank separately.
bool IsHexField(const std::string& field) {
  return field.size() == 2 && std::all_of(field.begin(), field.end(), [](char ch) {
           return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F');
         });
}

TEST(DecodeInstruction, EveryOpcodeGivesACompleteInstruction) {
  const std::set<int> undefined = {0xD3, 0xDB, 0xDD, 0xE3, 0xE4, 0xEB,
                                   0xEC, 0xED, 0xF4, 0xFC, 0xFD};
  for (int opcode = 0; opcode < 0x100; ++opcode) {
    // Two bytes follow the opcode, so even a three-byte instruction finds all its operands inside
    // this ROM.
    const std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(opcode), 0x12, 0x34};
    MemoryRom rom(bytes);
    const DecodedInstruction d = DecodeInstruction(rom, 1);
    SCOPED_TRACE(opcode);
    ASSERT_GE(d.Length, 1);
    ASSERT_LE(d.Length, 3);
    EXPECT_EQ(Field(d.Byte1), Field(AddZeros(static_cast<std::uint8_t>(opcode))));
    const std::string byte2 = Field(d.Byte2), byte3 = Field(d.Byte3);
    EXPECT_TRUE(byte2 == "  " || IsHexField(byte2));
    EXPECT_TRUE(byte3 == "  " || IsHexField(byte3));
    // Operand fields fill from the left: a third byte may be shown only when the second one is.
    if (byte3 != "  ") {
      EXPECT_NE(byte2, "  ");
    }
    const std::string text = d.Text.str();
    EXPECT_FALSE(text.empty());
    // The bounds admit printable ASCII only. Where char is signed, bytes from 0x80 up are negative
    // and fail the first bound; where it is unsigned, they fail the second.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; }));
    // Comparing two booleans checks both directions: each opcode in the set must give this text,
    // and no other opcode may.
    EXPECT_EQ(d.Text.str() == "Undefined Opcode", undefined.count(opcode) == 1);
  }
}

// Records every position read, to show what the decoder touches.
class RecordingRom {
 public:
  explicit RecordingRom(std::vector<std::uint8_t> bytes) : rom_(std::move(bytes)) {}
  // DecodeInstruction accepts this class although it shares no base with MemoryRom; a matching
  // ReadRomByte is enough. The position is logged before the read is passed on.
  std::uint8_t ReadRomByte(std::int64_t position) {
    reads.push_back(position);
    return MemoryRom(rom_).ReadRomByte(position);
  }
  // Keeps call order and repeats, so reading a byte twice or out of order makes the comparison
  // fail, as an extra read does.
  std::vector<std::int64_t> reads;

 private:
  std::vector<std::uint8_t> rom_;
};

TEST(DecodeInstruction, ReadsOnlyTheBytesItsFormNeedsInOrder) {
  const std::vector<std::pair<std::uint8_t, std::vector<std::int64_t>>> cases = {
      {0x00, {10}},          // NoOperand
      {0x06, {10, 11}},      // Imm8
      {0xC3, {10, 11, 12}},  // Imm16, low byte first
      {0x18, {10, 11}},      // Rel8
      {0xCB, {10, 11}},      // CbPrefix
      {0x10, {10}},          // Skip8 never reads its second byte
  };
  for (const auto& [opcode, expected] : cases) {
    std::vector<std::uint8_t> bytes(16, 0x00);
    // Index 9 is position 10 in the decoder's 1-based count, hence the lists that start at 10. The
    // 16-byte ROM also covers positions 11 and 12.
    bytes[9] = opcode;
    RecordingRom rom(bytes);
    DecodeInstruction(rom, 10);
    EXPECT_EQ(rom.reads, expected) << int{opcode};
  }
}

// The register and ALU grids follow from the opcode's bit fields.
const std::array<const char*, 8> kRegisters = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};

// Valid for opcodes 40 to BF only. Bits 5-3 choose the destination or, from 80 up, the operation;
// bits 2-0 choose the source. 46 has d = 0 and s = 6, giving "ld   b,(hl)"; 9F has d = 3 and s =
// 7, giving "sbc  a,a".
std::string RegisterGridText(int opcode) {
  const int d = (opcode >> 3) & 7, s = opcode & 7;
  // Must come before the load rule, which would turn 76 (d = 6, s = 6) into "ld   (hl),(hl)".
  if (opcode == 0x76) return "halt";
  if (opcode < 0x80) return std::string("ld   ") + kRegisters[d] + "," + kRegisters[s];
  const std::array<const char*, 8> prefixes = {"add  a,", "adc  a,", "sub  ", "sbc  a,",
                                               "and  ",   "xor  ",   "or   ", "cp   "};
  return prefixes[d] + std::string(kRegisters[s]);
}

// Bits 2-0 name the register. Below 40, bits 5-3 pick the operation: 37 gives field 6 and register
// 7, "swap a". From 40 up, bits 7-6 pick the group and bits 5-3 become a bit number: 7C gives
// group 1, bit 7, register 4, "bit  7,h".
std::string CbGridText(int selector) {
  const std::string reg = kRegisters[selector & 7];
  if (selector < 0x40) {
    const std::array<const char*, 8> fields = {"rlc  ", "rrc  ", "rl   ", "rr   ",
                                               "sla  ", "sra  ", "swap ", "srl  "};
    return fields[(selector >> 3) & 7] + reg;
  }
  // The empty first entry is never used, since selectors below 40 have already returned; it keeps
  // the index equal to selector >> 6.
  const std::array<const char*, 4> groups = {"", "bit  ", "res  ", "set  "};
  return groups[selector >> 6] + std::to_string((selector >> 3) & 7) + "," + reg;
}

TEST(PrimaryTable, RegisterRowsEqualTheirRule) {
  for (int opcode = 0x40; opcode < 0xC0; ++opcode) {
    const OpcodeEntry& entry = PrimaryTable[opcode];
    // With no operand to insert, the whole text has to be in Before, and After has to be empty.
    EXPECT_EQ(entry.Before.view(), RegisterGridText(opcode)) << opcode;
    EXPECT_EQ(entry.Form, OperandForm::NoOperand) << opcode;
    EXPECT_TRUE(entry.After.view().empty()) << opcode;
  }
}

TEST(CbTable, RowsEqualTheirRuleAndAllDiffer) {
  std::set<std::string_view> texts;
  for (int selector = 0; selector < 0x100; ++selector) {
    EXPECT_EQ(CbTable[selector].view(), CbGridText(selector)) << selector;
    texts.insert(CbTable[selector].view());
  }
  EXPECT_EQ(texts.size(), 256u);
  // These literals do not pass through CbGridText, so they also catch a mistake in the rule
  // itself.
  EXPECT_EQ(CbTable[0x46].view(), "bit  0,(hl)");
  EXPECT_EQ(CbTable[0x7C].view(), "bit  7,h");
  EXPECT_EQ(CbTable[0xBF].view(), "res  7,a");
  EXPECT_EQ(CbTable[0xFE].view(), "set  7,(hl)");
}

TEST(Walk, CbPageRomGivesOneDistinctLinePerSelector) {
  std::vector<std::uint8_t> bytes;
  for (int selector = 0; selector < 0x100; ++selector) {
    bytes.push_back(0xCB);
    bytes.push_back(static_cast<std::uint8_t>(selector));
  }
  const auto walk = WalkBytes(bytes);
  // 512 bytes must give 256 steps. A prefix and its selector taken as separate instructions would
  // change the count, and the assertion stops the test before the lines are compared.
  ASSERT_EQ(walk.size(), 256u);
  std::set<std::string> lines;
  for (const auto& [position, instruction] : walk) {
    EXPECT_EQ(instruction.Length, 2);
    EXPECT_NE(instruction.Text.str(), "Undefined Opcode");
    lines.insert(std::string(instruction.Text.str()) + Field(instruction.Byte2));
  }
  EXPECT_EQ(lines.size(), 256u);
}

TEST(Walk, SkipsTheByteAfterStopAndResumesAfterUndefined) {
  // Splits as 10 C3, D3, 3E 07, CB CB, 00. If the byte after stop were decoded, C3 would swallow
  // D3 and 3E as a jump address and the undefined opcode would vanish. The second CB is a
  // selector, not a new prefix: 11 001 011 is set, bit 1, register e.
  const auto walk = WalkBytes({0x10, 0xC3, 0xD3, 0x3E, 0x07, 0xCB, 0xCB, 0x00});
  std::vector<std::string> texts;
  for (const auto& step : walk) texts.emplace_back(step.instruction.Text.str());
  EXPECT_EQ(texts, (std::vector<std::string>{"stop", "Undefined Opcode", "ld   a,07", "set  1,e",
                                             "nop"}));
}

TEST(Walk, RegisterOpcodesGiveOneLinePerByte) {
  std::vector<std::uint8_t> bytes;
  for (int opcode = 0x40; opcode < 0xC0; ++opcode) bytes.push_back(static_cast<std::uint8_t>(opcode));
  const auto walk = WalkBytes(bytes);
  // Equal sizes mean one step per byte, 128 in all, with halt at 76 included.
  ASSERT_EQ(walk.size(), bytes.size());
  for (const auto& step : walk) {
    EXPECT_EQ(Field(step.instruction.Byte2), "  ");
    EXPECT_EQ(Field(step.instruction.Byte3), "  ");
  }
}

}  // namespace
}  // namespace gbtrox
