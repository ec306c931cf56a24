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

std::int64_t WriteBankAddressListing(RomReader& rom, std::int64_t rom_length,
                                     std::string_view rom_path, const ListingOptions& options,
                                     ListingWriter& out, ProgressReceiver* progress,
                                     const std::atomic<bool>* stop_requested) {
  const int bank_digits = BankDigits(rom_length);
  out.Append(BankAddressListingHeader(rom_path, options, bank_digits));
  ListingOptions rest = options;
  rest.Hex = false;
  ListingLineFormatter formatter(rest);
  const std::int32_t step = ProgressStepFor(rom_length);
  std::int64_t threshold = 0;
  int count = 0;
  std::int64_t position = 1;
  while (position <= rom_length) {
    if (stop_requested != nullptr && stop_requested->load(std::memory_order_relaxed)) {
      return position;
    }
    const RomWindow window = rom.WindowAt(position);
    const std::int64_t stop = std::min<std::int64_t>(
        rom_length + 1,
        window.end - static_cast<std::int64_t>(RomReader::kLongestInstruction) + 1);
    while (position < stop) {
      char* line = out.Reserve();
      if (options.Hex) {
        line = WriteBankAddress(position - 1, bank_digits, line);
        *line++ = ' ';
      }
      line = formatter.WriteOffsetColumns(position, line);
      DecodedInstruction instruction = DecodeInstruction(window, position);
      const std::uint8_t opcode = window.ReadRomByte(position);
      if (IsJump(opcode)) {
        const InstructionFields fields = DecodeInstructionFields(window, position);
        UseBankAddressTarget(position - 1, opcode, fields.operand, bank_digits, instruction.Text);
      }
      line = formatter.WriteInstructionColumns(instruction, line);
      std::memcpy(line, kLineEnd.data(), kLineEnd.size());
      out.Commit(line + kLineEnd.size());
      position += instruction.Length;
      if (position >= threshold) {
        threshold += step;
        if (progress != nullptr) progress->SetValue(count);
        ++count;
      }
    }
  }
  return position;
}

}  // namespace gbtrox
