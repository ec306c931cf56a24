// Decodes the one instruction that begins at a 1-based position of the ROM.
//
// The ROM is any object with `std::uint8_t ReadRomByte(std::int64_t p)`; the
// run passes its buffered file reader, tests and the fuzzer a MemoryRom.
// Decoding is a template so that the byte read inlines into the walk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decoder/hex_text.h"
#include "decoder/opcode_entry.h"
#include "decoder/tables.h"

namespace gbtrox {

namespace detail {

// What the walk needs of an opcode before it looks at the bytes after it,
// derived from PrimaryTable so that the table stays the one source.
struct DecodePlan {
  std::uint8_t length;          // 1 to 3
  std::uint8_t operand_digits;  // hexadecimal digits written after Before: 0, 2 or 4
  bool shows_byte2;
  bool shows_byte3;
  bool special;  // Rel8, CbPrefix and Skip8 take the slow path
};

consteval std::array<DecodePlan, 0x100> MakeDecodePlans() {
  std::array<DecodePlan, 0x100> plans{};
  for (std::size_t opcode = 0; opcode < plans.size(); ++opcode) {
    switch (PrimaryTable[opcode].Form) {
      case OperandForm::NoOperand: plans[opcode] = {1, 0, false, false, false}; break;
      case OperandForm::Imm8: plans[opcode] = {2, 2, true, false, false}; break;
      case OperandForm::Imm16: plans[opcode] = {3, 4, true, true, false}; break;
      case OperandForm::Rel8: plans[opcode] = {2, 0, true, false, true}; break;
      case OperandForm::CbPrefix: plans[opcode] = {2, 0, true, false, true}; break;
      case OperandForm::Skip8: plans[opcode] = {2, 0, false, false, true}; break;
    }
  }
  return plans;
}

inline constexpr std::array<DecodePlan, 0x100> kDecodePlans = MakeDecodePlans();

template <class Rom>
void DecodeSpecialForm(Rom& rom, std::int64_t position, const OpcodeEntry& entry,
                       DecodedInstruction& result) {
  InstructionText& text = result.Text;
  text.operand_size = 0;
  switch (entry.Form) {
    case OperandForm::Rel8: {
      const std::uint8_t displacement = rom.ReadRomByte(position + 1);
      result.Byte2 = AddZeros(displacement);
      // Same numbering as the listing's offsets: the offset of the next
      // instruction (position + 2 - 1) plus the signed displacement.
      const std::int64_t target = position + 1 + static_cast<std::int8_t>(displacement);
      text.before = &entry.Before;
      text.operand_size =
          static_cast<std::uint8_t>(AddZeros2(target, text.operand.data()) - text.operand.data());
      text.after = &entry.After;
      break;
    }
    case OperandForm::CbPrefix: {
      const std::uint8_t selector = rom.ReadRomByte(position + 1);
      result.Byte2 = AddZeros(selector);
      text.before = &CbTable[selector];
      text.after = &kEmptyText;
      break;
    }
    default:  // Skip8: the second byte is neither read nor shown
      text.before = &entry.Before;
      text.after = &entry.After;
      break;
  }
}

}  // namespace detail

#if defined(__GNUC__)
#define GBTROX_ALWAYS_INLINE [[gnu::always_inline]]
#else
#define GBTROX_ALWAYS_INLINE
#endif

// Decodes the instruction at position, reading its bytes through
// rom.ReadRomByte and never outside position .. position + 2.
//
// Inlined into the walk on purpose. The forms that make up nearly every line
// (no operand, an immediate byte, an immediate word) are decoded without a
// branch on the form: both operand bytes are fetched and the plan of the
// opcode picks what is shown. Branching on the form would mispredict on
// every few bytes of real code, which costs more than the whole line.
template <class Rom>
GBTROX_ALWAYS_INLINE inline DecodedInstruction DecodeInstruction(Rom& rom, std::int64_t position) {
  DecodedInstruction result;
  const std::uint8_t opcode = rom.ReadRomByte(position);
  const detail::DecodePlan plan = detail::kDecodePlans[opcode];
  const OpcodeEntry& entry = PrimaryTable[opcode];
  result.Byte1 = AddZeros(opcode);
  result.Byte2 = kTwoBlanks;
  result.Byte3 = kTwoBlanks;
  result.Length = plan.length;
  InstructionText& text = result.Text;
  text.before = &entry.Before;
  text.after = &entry.After;
  text.operand_size = 0;
  if (entry.Form == OperandForm::NoOperand) [[likely]] return result;
  if (plan.special) [[unlikely]] {
    detail::DecodeSpecialForm(rom, position, entry, result);
    return result;
  }
  const ByteField low = AddZeros(rom.ReadRomByte(position + 1));
  result.Byte2 = low;
  if (entry.Form == OperandForm::Imm16) {
    const ByteField high = AddZeros(rom.ReadRomByte(position + 2));
    result.Byte3 = high;
    std::memcpy(text.operand.data(), high.data(), 2);  // a word reads high byte first
    std::memcpy(text.operand.data() + 2, low.data(), 2);
    text.operand_size = 4;
  } else {
    std::memcpy(text.operand.data(), low.data(), 2);
    text.operand_size = 2;
  }
  return result;
}

}  // namespace gbtrox
