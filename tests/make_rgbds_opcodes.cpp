// Spells every opcode from the RGBDS tables with the operand values that
// matter (each immediate byte and word pattern, negative and positive
// offsets, every selector after CB, every kind of second byte after stop),
// once in bank 00 and once in bank 01, and writes the bytes those lines stand
// for. rgbasm and rgblink are the judges: rgbds_opcodes_test.sh assembles the
// source and compares the ROM with the bytes.
// Usage: make_rgbds_opcodes DIR
//   writes DIR/opcodes.asm, DIR/expected.gb (32 KiB, the gaps $FF, as
//   rgblink -p $FF pads) and DIR/lines.txt (each line's file offset and text).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "decoder/instruction_fields.h"
#include "source/syntax_rgbds.h"

namespace {

using gbtrox::SourceOperand;
using gbtrox::SourceSyntax;

constexpr std::size_t kBank = 0x4000;

struct Line {
  std::vector<std::uint8_t> bytes;
  std::string text;
};

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "$%0*X", digits, value);
  return text;
}

// A signed byte with its sign always, as sp+ takes it: +$05, -$80.
std::string Signed(int value) {
  return (value < 0 ? "-" : "+") + Hex(static_cast<unsigned>(value < 0 ? -value : value), 2);
}

std::string Text(const gbtrox::TableText& text) { return std::string(text.view()); }

// The line for the instruction bytes: the row's before text, the value as
// its operand kind writes it, the after text.
std::string Spell(const std::vector<std::uint8_t>& bytes) {
  const SourceSyntax& row = gbtrox::kRgbdsPrimarySyntax[bytes[0]];
  const unsigned byte = bytes.size() > 1 ? bytes[1] : 0;
  const unsigned word = byte | (bytes.size() > 2 ? bytes[2] << 8 : 0u);
  const int offset = static_cast<std::int8_t>(byte);
  std::string value;
  switch (row.operand) {
    case SourceOperand::None: break;
    case SourceOperand::Imm8:
    case SourceOperand::Stop: value = Hex(byte, 2); break;
    case SourceOperand::Imm16:
    case SourceOperand::Address16:
    case SourceOperand::Jump16: value = Hex(word, 4); break;
    case SourceOperand::HighPage8: value = Hex(0xFF00 + byte, 4); break;
    case SourceOperand::Offset8: value = Signed(offset); break;
    case SourceOperand::Relative8: value = "@" + Signed(2 + offset); break;
    case SourceOperand::CbPage: return Text(gbtrox::kRgbdsCbSyntax[byte]);
    case SourceOperand::Undefined: return "db\t" + Hex(bytes[0], 2);
  }
  return Text(row.before) + value + Text(row.after);
}

// Every opcode with the values of its operand bytes that matter.
std::vector<Line> EveryOpcode() {
  const std::uint8_t bytes[] = {0x00, 0x01, 0x05, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
  const std::uint16_t words[] = {0x0000, 0x0001, 0x00FF, 0x0100, 0x1234, 0x3FFF,
                                 0x4000, 0x7FFF, 0x8000, 0xC000, 0xFF00, 0xFFFF};
  std::vector<std::vector<std::uint8_t>> cases;
  for (int code = 0; code < 0x100; ++code) {
    const auto opcode = static_cast<std::uint8_t>(code);
    if (opcode == 0xCB) {
      for (int selector = 0; selector < 0x100; ++selector) {
        cases.push_back({opcode, static_cast<std::uint8_t>(selector)});
      }
      continue;
    }
    switch (gbtrox::InstructionLength(opcode)) {
      case 1: cases.push_back({opcode}); break;
      case 2:
        for (const std::uint8_t value : bytes) cases.push_back({opcode, value});
        break;
      default:
        for (const std::uint16_t value : words) {
          cases.push_back({opcode, static_cast<std::uint8_t>(value & 0xFF),
                           static_cast<std::uint8_t>(value >> 8)});
        }
    }
  }
  std::vector<Line> lines;
  for (auto& instruction : cases) {
    std::string text = Spell(instruction);
    lines.push_back({std::move(instruction), std::move(text)});
  }
  return lines;
}

bool Write(const std::string& path, const std::string& text) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
      std::fclose(out) != 0) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_rgbds_opcodes DIR\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::vector<Line> lines = EveryOpcode();
  const char* const sections[] = {"SECTION \"ROM Bank $00\", ROM0[$0000]\n",
                                  "SECTION \"ROM Bank $01\", ROMX[$4000], BANK[$01]\n"};
  std::string source, rom(2 * kBank, '\xFF'), places;
  for (std::size_t bank = 0; bank < 2; ++bank) {
    source += sections[bank];
    std::size_t offset = bank * kBank;
    for (const Line& line : lines) {
      source += "\t" + line.text + "\n";
      places += std::to_string(offset) + "\t" + line.text + "\n";
      for (const std::uint8_t byte : line.bytes) rom[offset++] = static_cast<char>(byte);
    }
  }
  const bool written = Write(folder + "/opcodes.asm", source) &&
                       Write(folder + "/expected.gb", rom) && Write(folder + "/lines.txt", places);
  return written ? 0 : 1;
}
