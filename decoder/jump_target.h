// Where a jr, jp or call leads: the CPU address it names, and the byte of
// the ROM file that address stands for when its bank is known.
#pragma once

#include <cstdint>

#include "decoder/bank_address.h"
#include "decoder/instruction_fields.h"
#include "decoder/tables.h"

namespace gbtrox {

struct JumpTarget {
  bool is_jump = false;
  // The CPU address reached, 0000-FFFF (a jr wraps round as the CPU's
  // program counter does).
  std::uint16_t address = 0;
  // The byte of the ROM file it reaches, or -1 when its bank is not known
  // or it lies outside the ROM.
  std::int64_t offset = -1;
};

// jr, or a jp or call with an address: the instructions whose operand is
// the place control goes to.
constexpr bool IsJump(std::uint8_t opcode) {
  const OperandKind kind = PrimaryTable[opcode].Operand;
  return kind == OperandKind::Relative8 || kind == OperandKind::Jump16;
}

// The target of the instruction at a file offset, in a ROM of rom_length bytes.
inline JumpTarget JumpTargetOf(std::int64_t offset, const InstructionFields& fields,
                               std::int64_t rom_length) {
  JumpTarget target;
  std::int32_t address;
  const BankAddress from = BankAddressOf(offset);
  switch (PrimaryTable[fields.opcode].Operand) {
    case OperandKind::Relative8:
      address = from.address + 2 + fields.displacement();
      break;
    case OperandKind::Jump16:
      address = fields.operand;
      break;
    default:
      return target;
  }
  target.is_jump = true;
  target.address = static_cast<std::uint16_t>(address & 0xFFFF);
  target.offset = OffsetReachedFrom(from.bank, address);
  if (target.offset >= rom_length) target.offset = -1;
  return target;
}

}  // namespace gbtrox
