#include "run/bank_listing.h"

#include <algorithm>
#include <cstring>

#include "decoder/decoder.h"
#include "decoder/instruction_fields.h"
#include "run/run.h"
#include "source/bank_address.h"
#include "source/jump_target.h"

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
  std::uint32_t bank_ = UINT32_MAX;
  char bank_text_[12] = {};  // the bank's digits and ':'; a bank has 8 digits at most
  std::ptrdiff_t bank_size_ = 0;
};

}  // namespace

std::int64_t WriteBankAddressListing(RomReader& rom, std::int64_t rom_length,
                                     std::string_view rom_path, const ListingOptions& options,
                                     ListingWriter& out, ProgressReceiver* progress,
                                     const std::atomic<bool>* stop_requested) {
  const int bank_digits = BankDigits(rom_length);
  out.Append(BankAddressListingHeader(rom_path, options, bank_digits));
  ListingOptions rest = options;
  rest.Hex = false;
  ListingLineFormatter formatter(rest);
  const OneByteInstructionColumns one_byte(options);
  BankAddressColumn column(bank_digits);
  const std::int32_t step = ProgressStepFor(rom_length);
  std::int64_t threshold = 0;
  int count = 0;
  std::int64_t position = 1;
  while (position <= rom_length) {
    if (stop_requested != nullptr && stop_requested->load(std::memory_order_relaxed)) {
      return position;
    }
    const RomWindow window = rom.WindowAt(position);
    char* cursor = out.Reserve();
    char* last_line_start = out.LastLineStart();
    const std::int64_t stop = std::min<std::int64_t>(
        rom_length + 1,
        window.end - static_cast<std::int64_t>(RomReader::kLongestInstruction) + 1);
    while (position < stop) {
      if (cursor > last_line_start) [[unlikely]] {
        out.Commit(cursor);
        cursor = out.Reserve();
        last_line_start = out.LastLineStart();
      }
      if (options.Hex) cursor = column.Write(position - 1, cursor);
      cursor = formatter.WriteOffsetColumns(position, cursor);
      const std::uint8_t opcode = window.ReadRomByte(position);
      if (one_byte.Has(opcode)) {  // no one-byte instruction names a target
        cursor = one_byte.Write(opcode, cursor);
        position += 1;
      } else {
        DecodedInstruction instruction = DecodeInstruction(window, position);
        if (IsJump(opcode)) {
          const InstructionFields fields = DecodeInstructionFields(window, position);
          UseBankAddressTarget(position - 1, opcode, fields.operand, bank_digits,
                               instruction.Text);
        }
        cursor = formatter.WriteInstructionColumns(instruction, cursor);
        position += instruction.Length;
      }
      std::memcpy(cursor, kLineEnd.data(), kLineEnd.size());
      cursor += kLineEnd.size();
      if (position >= threshold) [[unlikely]] {
        threshold += step;
        if (progress != nullptr) progress->SetValue(count);
        ++count;
      }
    }
    out.Commit(cursor);  // before the next window's read, which may fail
  }
  return position;
}

}  // namespace gbtrox
