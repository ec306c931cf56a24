/*
 * Writes the listing with a bank:address column in place of the hexadecimal offset, and with jump
 * targets shown the same way. WriteBankAddressListing works out the number of bank digits once and
 * hands it to the header, the column and the targets, so that they agree in width. For each
 * instruction the walk writes the address column, the other offset columns and then the
 * instruction. Positions count from 1 and offsets from 0, hence the position - 1 in the calls.
 */
#include "run/bank_listing.h"

#include <algorithm>
#include <cstring>

#include "decoder/bank_address.h"
#include "decoder/decoder.h"
#include "decoder/instruction_fields.h"
#include "decoder/jump_target.h"
#include "run/run.h"
#include "run/window_walk.h"

namespace gbtrox {

std::string BankAddressListingHeader(std::string_view rom_path, const ListingOptions& options,
                                     int bank_digits) {
  ListingOptions rest = options;
  rest.Hex = false;
  std::string header = ListingHeader(rom_path, rest);
  if (options.Hex) {
    // The title line is the third: after the path's line and an empty one.
    const std::size_t titles = header.find(kLineEnd) + 2 * kLineEnd.size();
    std::string title = "ADDRESS";
    // The width is the bank's digits plus a colon, four address digits and a space: with two
    // digits, 8 characters, as in "01:4000 ".
    title.resize(static_cast<std::size_t>(bank_digits) + 6, ' ');
    header.insert(titles, title);
  }
  return header;
}

char* WriteBankAddress(std::int64_t offset, int bank_digits, char* out) {
  const BankAddress where = BankAddressOf(offset);
  out = WriteHex(where.bank, bank_digits, out);
  *out++ = ':';
  return WriteHex(where.address, 4, out);
}

// Replaces just the operand part of a jump's text, so the text around it stays; other opcodes
// return untouched.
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
  // A negative offset means the target has no known place in the ROM, so the address stands
  // without a bank.
  if (target.offset >= 0) {
    out = WriteHex(BankOf(target.offset), bank_digits, out);
    *out++ = ':';
  }
  out = WriteHex(target.address, 4, out);
  // The size must follow the new text: "01:4000" gives 7, whatever the length of the old operand.
  text.operand_size = static_cast<std::uint8_t>(out - text.operand.data());
}

namespace {

// The bank:address column of a walk: the bank's digits are made when the
// bank changes, the address from two ready-made digit pairs.
class BankAddressColumn {
 public:
  explicit BankAddressColumn(int bank_digits) : bank_digits_(bank_digits) {}

  char* Write(std::int64_t offset, char* __restrict out) {
    const std::uint32_t bank = BankOf(offset);
    if (bank != bank_) [[unlikely]] {
      bank_ = bank;
      bank_size_ = WriteHex(bank, bank_digits_, bank_text_) - bank_text_;
      bank_text_[bank_size_] = ':';
    }
    // Copies the whole 12-byte buffer, so out needs that much room even for a short bank. With two
    // digits the column ends after 8 bytes, and what was copied beyond the returned cursor is left
    // for later columns to overwrite.
    std::memcpy(out, bank_text_, sizeof bank_text_);
    out += bank_size_ + 1;
    const std::uint16_t address = BankAddressOf(offset).address;
    std::memcpy(out, kHexPairs[address >> 8].data(), 2);
    std::memcpy(out + 2, kHexPairs[address & 0xFF].data(), 2);
    out[4] = ' ';
    return out + 5;
  }

 private:
  int bank_digits_;
  // Differs from bank 0, so the first Write fills bank_text_ before copying it.
  std::uint32_t bank_ = UINT32_MAX;
  char bank_text_[12] = {};  // the bank's digits and ':'; a bank has 8 digits at most
  // Leaves out the colon, which is why Write advances by one more.
  std::ptrdiff_t bank_size_ = 0;
};

}  // namespace

std::int64_t WriteBankAddressListing(RomReader& rom, std::int64_t rom_length,
                                     std::string_view rom_path, const ListingOptions& options,
                                     OutputWriter& out, ProgressReceiver* progress,
                                     const std::atomic<bool>* stop_requested) {
  const int bank_digits = BankDigits(rom_length);
  out.Append(BankAddressListingHeader(rom_path, options, bank_digits));
  ListingOptions rest = options;
  // Keeps the formatter from adding its own hexadecimal offset beside the bank address.
  rest.Hex = false;
  ListingLineFormatter formatter(rest);
  const OneByteInstructionColumns one_byte(options);
  BankAddressColumn column(bank_digits);
  return WalkByWindows(
      rom, rom_length, out, progress, stop_requested,
      [&](const RomWindow& window, std::int64_t& position, char* cursor) {
        if (options.Hex) cursor = column.Write(position - 1, cursor);
        cursor = formatter.WriteOffsetColumns(position, cursor);
        const std::uint8_t opcode = window.ReadRomByte(position);
        if (one_byte.Has(opcode)) {  // no one-byte instruction names a target
          position += 1;
          return one_byte.Write(opcode, cursor);
        }
        DecodedInstruction instruction = DecodeInstruction(window, position);
        if (IsJump(opcode)) {
          const InstructionFields fields = DecodeInstructionFields(window, position);
          UseBankAddressTarget(position - 1, opcode, fields.operand, bank_digits,
                               instruction.Text);
        }
        // Advances only after the decoding and the target have used the instruction's start;
        // position is a reference, so this moves the walk on.
        position += instruction.Length;
        return formatter.WriteInstructionColumns(instruction, cursor);
      });
}

}  // namespace gbtrox
