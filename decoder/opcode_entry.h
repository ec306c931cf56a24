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

// What the value an instruction carries is, for the outputs that name it,
// follow it or spell it their own way. The form says how many bytes it
// takes; the kind says what they mean.
enum class OperandKind : std::uint8_t {
  None,         // no value: the text alone
  Immediate8,   // a byte taken as it is (ld b,n; add a,n)
  Immediate16,  // a word taken as it is (ld bc,nnnn)
  Address16,    // the address of memory read or written (ld (nnnn),a; ld (nnnn),sp)
  HighPage8,    // the offset n of the address FF00 + n (ld (FF00+n),a)
  Offset8,      // a signed offset added to sp (add sp,d; ld hl,sp+d)
  Jump16,       // the CPU address jp or call goes to
  Relative8,    // the signed distance jr goes from the next instruction
  Vector,       // rst: a call to the address its opcode names (Vector)
  CbSelector,   // the byte after CB that selects the second page's instruction
  StopByte,     // the byte after stop, neither read nor shown
};

// Where the CPU goes after an instruction.
enum class FlowKind : std::uint8_t {
  None,               // on to the next instruction
  Jump,               // to its target only (jr, jp)
  ConditionalJump,    // to its target or on
  Call,               // to its target, and on once it returns
  ConditionalCall,    // to its target or on
  Restart,            // rst: a call to the vector in the record
  Return,             // ret, reti: back to a caller unknown here
  ConditionalReturn,  // back, or on
  JumpIndirect,       // jp hl: to a target unknown here
  Stop,               // stop
  Halt,               // halt: on, once an interrupt wakes the CPU
  Undefined,          // a value the CPU does not define
};

// One row of the primary opcode table: the record of one opcode, with
// everything an output needs. The listing's text is Before, the operand
// as Form writes it, and After; the other outputs derive their spellings
// from Operand, and the tracer follows Flow.
struct OpcodeEntry {
  TableText Before;
  OperandForm Form = OperandForm::NoOperand;
  TableText After;
  OperandKind Operand = OperandKind::None;
  FlowKind Flow = FlowKind::None;
  std::uint8_t Vector = 0;  // the address rst calls

  // The mnemonic: the text up to its first blank ("jp" of "jp   nz,"); empty
  // for the prefix CB, whose text is the second page's.
  // (A loop of its own: the library's find is no constant expression for
  // GCC under the sanitizers.)
  constexpr std::string_view Mnemonic() const {
    const std::string_view text = Before.view();
    std::size_t end = 0;
    while (end < text.size() && text[end] != ' ') ++end;
    return text.substr(0, end);
  }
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
