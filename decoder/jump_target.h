// Where a jr, jp or call leads: the CPU address it names, and the byte of
// the ROM file that address stands for when its bank is known.
#pragma once

#include <array>
#include <cstdint>

#include "decoder/bank_address.h"
#include "decoder/instruction_fields.h"
#include "decoder/tables.h"

namespace gbtrox {

namespace detail {

consteval bool StartsWith(const TableText& text, const char* prefix) {
  for (std::size_t i = 0; prefix[i] != '\0'; ++i) {
    if (i >= text.size || text.chars[i] != prefix[i]) return false;
  }
  return true;
}

// Whether an opcode is a jr (relative), a jp or call with an address, or neither.
enum class JumpKind : std::uint8_t { None, Relative, Absolute };

consteval std::array<JumpKind, 0x100> MakeJumpKinds() {
  std::array<JumpKind, 0x100> kinds{};
  for (std::size_t opcode = 0; opcode < kinds.size(); ++opcode) {
    const OpcodeEntry& entry = PrimaryTable[opcode];
    if (entry.Form == OperandForm::Rel8) {
      kinds[opcode] = JumpKind::Relative;
    } else if (entry.Form == OperandForm::Imm16 &&
               (StartsWith(entry.Before, "jp ") || StartsWith(entry.Before, "call "))) {
      kinds[opcode] = JumpKind::Absolute;
    }
  }
  return kinds;
}

inline constexpr std::array<JumpKind, 0x100> kJumpKinds = MakeJumpKinds();

}  // namespace detail

struct JumpTarget {
  bool is_jump = false;
  // The CPU address reached, 0000-FFFF (a jr wraps round as the CPU's
  // program counter does).
  std::uint16_t address = 0;
  // The byte of the ROM file it reaches, or -1 when its bank is not known
  // or it lies outside the ROM.
  std::int64_t offset = -1;
};

inline bool IsJump(std::uint8_t opcode) {
  return detail::kJumpKinds[opcode] != detail::JumpKind::None;
}

// The target of the instruction at a file offset, in a ROM of rom_length bytes.
inline JumpTarget JumpTargetOf(std::int64_t offset, const InstructionFields& fields,
                               std::int64_t rom_length) {
  JumpTarget target;
  std::int32_t address;
  const BankAddress from = BankAddressOf(offset);
  switch (detail::kJumpKinds[fields.opcode]) {
    case detail::JumpKind::Relative:
      address = from.address + 2 + fields.displacement();
      break;
    case detail::JumpKind::Absolute:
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
