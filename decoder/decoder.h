// Decodes the one instruction that begins at a 1-based position of the ROM.
//
// The ROM is any object with `std::uint8_t ReadRomByte(std::int64_t p)`; the
// run passes its buffered file reader, tests and the fuzzer a MemoryRom.
// Decoding is a template so that the byte read inlines into the walk.
#pragma once

#include <cstdint>
#include <cstring>

#include "decoder/hex_text.h"
#include "decoder/opcode_entry.h"
#include "decoder/tables.h"

namespace gbtrox {

namespace detail {

// Appends to an InstructionText with constant-size moves. Every append
// copies a whole TableText field; the capacity of InstructionText leaves
// room for that after the longest text and operand.
class TextBuilder {
 public:
  explicit TextBuilder(InstructionText& text) : text_(text) { text_.size = 0; }

  void Append(const TableText& part) {
    std::memcpy(text_.chars.data() + text_.size, part.chars.data(), TableText::kCapacity);
    text_.size = static_cast<std::uint8_t>(text_.size + part.size);
  }

  void Append(ByteField field) {
    std::memcpy(text_.chars.data() + text_.size, field.data(), field.size());
    text_.size = static_cast<std::uint8_t>(text_.size + field.size());
  }

  void AppendJumpTarget(std::int64_t target) {
    char* begin = text_.chars.data() + text_.size;
    char* end = AddZeros2(target, begin);
    text_.size = static_cast<std::uint8_t>(text_.size + (end - begin));
  }

 private:
  InstructionText& text_;
};

}  // namespace detail

template <class Rom>
inline DecodedInstruction DecodeInstruction(Rom& rom, std::int64_t position) {
  DecodedInstruction result;
  const std::uint8_t opcode = rom.ReadRomByte(position);
  result.Byte1 = AddZeros(opcode);
  result.Byte2 = kTwoBlanks;
  result.Byte3 = kTwoBlanks;
  result.Length = 1;

  const OpcodeEntry& entry = PrimaryTable[opcode];
  detail::TextBuilder text(result.Text);
  switch (entry.Form) {
    case OperandForm::NoOperand:
      text.Append(entry.Before);
      break;
    case OperandForm::Imm8:
      result.Byte2 = AddZeros(rom.ReadRomByte(position + 1));
      text.Append(entry.Before);
      text.Append(result.Byte2);
      text.Append(entry.After);
      result.Length = 2;
      break;
    case OperandForm::Imm16:
      result.Byte2 = AddZeros(rom.ReadRomByte(position + 1));
      result.Byte3 = AddZeros(rom.ReadRomByte(position + 2));
      text.Append(entry.Before);
      text.Append(result.Byte3);  // the value reads high byte first
      text.Append(result.Byte2);
      text.Append(entry.After);
      result.Length = 3;
      break;
    case OperandForm::Rel8: {
      const std::uint8_t displacement = rom.ReadRomByte(position + 1);
      result.Byte2 = AddZeros(displacement);
      // Same numbering as the listing's offsets: the offset of the next
      // instruction (position + 2 - 1) plus the signed displacement.
      const std::int64_t target = position + 1 + static_cast<std::int8_t>(displacement);
      text.Append(entry.Before);
      text.AppendJumpTarget(target);
      text.Append(entry.After);
      result.Length = 2;
      break;
    }
    case OperandForm::CbPrefix: {
      const std::uint8_t selector = rom.ReadRomByte(position + 1);
      result.Byte2 = AddZeros(selector);
      text.Append(CbTable[selector]);
      result.Length = 2;
      break;
    }
    case OperandForm::Skip8:
      text.Append(entry.Before);
      result.Length = 2;
      break;
  }
  return result;
}

}  // namespace gbtrox
