// Decodes the one instruction that begins at a 1-based position of the ROM.
//
// The ROM is any object with `std::uint8_t ReadRomByte(std::int64_t p)`; the
// run passes a window of its file reader, tests and the fuzzer a MemoryRom.
// Decoding is a template so that the byte read inlines into the walk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decoder/always_inline.h"
#include "decoder/hex_text.h"
#include "decoder/opcode_entry.h"
#include "decoder/tables.h"

namespace gbtrox {

namespace detail {

constexpr std::uint8_t LengthOf(OperandForm form) {
  switch (form) {
    case OperandForm::NoOperand: return 1;
    case OperandForm::Imm16: return 3;
    default: return 2;
  }
}

consteval std::array<std::uint8_t, 0x100> MakeLengths() {
  std::array<std::uint8_t, 0x100> lengths{};
  for (std::size_t opcode = 0; opcode < lengths.size(); ++opcode) {
    lengths[opcode] = LengthOf(PrimaryTable[opcode].Form);
  }
  return lengths;
}

// The length of every opcode in one byte each, derived from PrimaryTable:
// the walk's next position depends on it, so it is the first thing looked up.
inline constexpr std::array<std::uint8_t, 0x100> kLengths = MakeLengths();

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

// Decodes the instruction at position, reading its bytes through
// rom.ReadRomByte and never outside position .. position + 2.
//
// Inlined into the walk on purpose, so that the result stays in registers and
// on the walk's stack. The text is not assembled here: it is handed on in
// its parts, which the listing copies straight into its line. Nearly every
// line is an instruction without operand, an immediate byte or an immediate
// word; the forms after those leave the fast path.
template <class Rom>
GBTROX_ALWAYS_INLINE inline DecodedInstruction DecodeInstruction(Rom& rom, std::int64_t position) {
  DecodedInstruction result;
  const std::uint8_t opcode = rom.ReadRomByte(position);
  const OpcodeEntry& entry = PrimaryTable[opcode];
  result.Byte1 = AddZeros(opcode);
  result.Byte2 = kTwoBlanks;
  result.Byte3 = kTwoBlanks;
  result.Length = detail::kLengths[opcode];
  InstructionText& text = result.Text;
  text.before = &entry.Before;
  text.after = &entry.After;
  text.operand_size = 0;
  if (entry.Form == OperandForm::NoOperand) [[likely]] return result;
  if (entry.Form >= OperandForm::Rel8) [[unlikely]] {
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
