// Record types of the opcode tables and of one decoded instruction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace gbtrox {

// How many bytes an instruction occupies and how the bytes after the opcode
// are read and written.
// The forms after Imm16 are the rare ones, decoded off the walk's fast path.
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

inline constexpr TableText kEmptyText{};

// The instruction text of one decoded instruction: a table text, the operand
// digits, and a second table text. It is kept in its parts and copied out
// with constant-size moves, so a line is written without first assembling
// the text in a buffer of its own.
struct InstructionText {
  static constexpr std::size_t kOperandCapacity = 20;

  const TableText* before = &kEmptyText;
  const TableText* after = &kEmptyText;
  std::array<char, kOperandCapacity> operand;
  std::uint8_t operand_size = 0;

  // The most characters CopyTo writes, the text and what its moves reach past it.
  static constexpr std::size_t kLongestCopy = 3 * TableText::kCapacity + kOperandCapacity;

  std::size_t size() const { return before->size + operand_size + after->size; }

  // Writes the text to out, which has kLongestCopy characters of room, and
  // returns the end of the text.
  char* CopyTo(char* __restrict out) const {
    std::memcpy(out, before->chars.data(), TableText::kCapacity);
    out += before->size;
    if (operand_size <= 4) [[likely]] {
      std::memcpy(out, operand.data(), 4);
    } else {
      std::memcpy(out, operand.data(), kOperandCapacity);
    }
    out += operand_size;
    std::memcpy(out, after->chars.data(), TableText::kCapacity);
    return out + after->size;
  }

  std::string str() const {
    std::string text(before->view());
    text.append(operand.data(), operand_size);
    text += after->view();
    return text;
  }

  bool operator==(std::string_view other) const { return str() == other; }
};

struct DecodedInstruction {
  InstructionText Text;
  ByteField Byte1;
  ByteField Byte2;
  ByteField Byte3;
  std::uint8_t Length;
};

}  // namespace gbtrox
