// Record types of the opcode tables and of one decoded instruction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gbtrox {

// How many bytes an instruction occupies and how the bytes after the opcode
// are read and written.
enum class OperandForm : std::uint8_t {
  NoOperand,  // 1 byte
  Imm8,       // 2 bytes: Before, the byte, After
  Imm16,      // 3 bytes: Before, high byte, low byte, After
  Rel8,       // 2 bytes: Before, the jump target as a file offset, After
  CbPrefix,   // 2 bytes: the text of the second opcode page
  Skip8,      // 2 bytes: Before; the second byte is neither read nor shown
};

// A table text stored inline with its length. The decoder copies it with one
// fixed-size move, so no terminator is searched and nothing is allocated.
struct TableText {
  static constexpr std::size_t kCapacity = 16;  // "Undefined Opcode" is the longest

  std::array<char, kCapacity> chars{};
  std::uint8_t size = 0;

  constexpr TableText() = default;

  template <std::size_t N>
  consteval TableText(const char (&text)[N]) : size(static_cast<std::uint8_t>(N - 1)) {
    static_assert(N - 1 <= kCapacity, "table text longer than its field");
    for (std::size_t i = 0; i + 1 < N; ++i) chars[i] = text[i];
  }

  constexpr std::string_view view() const { return {chars.data(), size}; }
};

// One row of the primary opcode table.
struct OpcodeEntry {
  TableText Before;
  OperandForm Form = OperandForm::NoOperand;
  TableText After;
};

using ByteField = std::array<char, 2>;

inline constexpr ByteField kTwoBlanks{' ', ' '};

// The instruction text of one decoded instruction, built in place.
// The capacity leaves room for a full fixed-size TableText copy after the
// longest operand, which keeps every append a constant-size move.
struct InstructionText {
  static constexpr std::size_t kCapacity = 64;

  std::array<char, kCapacity> chars;
  std::uint8_t size = 0;

  std::string_view view() const { return {chars.data(), size}; }
  bool operator==(std::string_view other) const { return view() == other; }
};

struct DecodedInstruction {
  InstructionText Text;
  ByteField Byte1;
  ByteField Byte2;
  ByteField Byte3;
  std::uint8_t Length;
};

}  // namespace gbtrox
