#include "run/listing_text.h"

#include "decoder/bank_address.h"
#include "decoder/hex_text.h"
#include "run/listing_columns.h"

namespace gbtrox {

void UseBankAddressTarget(std::int64_t offset, std::uint8_t opcode, std::uint16_t operand,
                          int bank_digits, InstructionText& text) {
  if (!IsJump(opcode)) return;
  InstructionFields fields;
  fields.opcode = opcode;
  fields.form = PrimaryTable[opcode].Form;
  fields.operand = operand;
  fields.length = InstructionLength(opcode);
  // The bank is known whether or not the file reaches that far.
  const JumpTarget target = JumpTargetOf(offset, fields, INT64_MAX);
  char* out = text.operand.data();
  if (target.offset >= 0) {
    out = WriteHex(BankOf(target.offset), bank_digits, out);
    *out++ = ':';
  }
  out = WriteHex(target.address, 4, out);
  text.operand_size = static_cast<std::uint8_t>(out - text.operand.data());
}

char* WriteLabelLine(std::string_view name, std::int64_t name_offset,
                     std::int64_t instruction_offset, int bank_digits, char* out) {
  std::memcpy(out, name.data(), name.size());
  out += name.size();
  if (name_offset == instruction_offset) {
    *out++ = ':';
    return out;
  }
  std::memcpy(out, " = ", 3);
  if (bank_digits > 0) return WriteBankAddress(name_offset, bank_digits, out + 3);
  return AddZeros2(name_offset, out + 3);
}

}  // namespace gbtrox
