// One instruction as numbers: its opcode, form, operand and length, for the
// writers that spell instructions their own way (assembler sources) rather
// than in the listing's text.
#pragma once

#include <cstdint>

#include "decoder/decoder.h"
#include "decoder/tables.h"

namespace gbtrox {

struct InstructionFields {
  std::uint8_t opcode = 0;
  OperandForm form = OperandForm::NoOperand;
  // The immediate byte, the word (low byte first in the ROM), the
  // displacement as read, or the selector after CB; 0 for the other forms.
  std::uint16_t operand = 0;
  std::uint8_t length = 1;

  // The displacement of a relative jump as the CPU adds it.
  std::int8_t displacement() const { return static_cast<std::int8_t>(operand & 0xFF); }
};

// The length of the instruction that an opcode byte begins.
constexpr std::uint8_t InstructionLength(std::uint8_t opcode) { return detail::kLengths[opcode]; }

// Decodes the instruction at position like DecodeInstruction, reading the
// same bytes (never the byte after stop), without making any text.
template <class Rom>
inline InstructionFields DecodeInstructionFields(Rom& rom, std::int64_t position) {
  InstructionFields fields;
  fields.opcode = rom.ReadRomByte(position);
  fields.form = PrimaryTable[fields.opcode].Form;
  fields.length = InstructionLength(fields.opcode);
  switch (fields.form) {
    case OperandForm::Imm8:
    case OperandForm::Rel8:
    case OperandForm::CbPrefix:
      fields.operand = rom.ReadRomByte(position + 1);
      break;
    case OperandForm::Imm16:
      fields.operand = static_cast<std::uint16_t>(rom.ReadRomByte(position + 1) |
                                                  (rom.ReadRomByte(position + 2) << 8));
      break;
    default:
      break;
  }
  return fields;
}

}  // namespace gbtrox
