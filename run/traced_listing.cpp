/*
 * Walks the ROM front to back and writes one line per step, the code map deciding at each offset
 * whether an instruction or a run of data comes next. Instructions take a one-byte shortcut or the
 * full decoder; data runs are measured first, then written. Each step formats into space reserved
 * from the writer, moves the position past the bytes shown, commits the line and then reports
 * progress.
 */
#include "run/traced_listing.h"

#include <cstring>

#include "decoder/bank_address.h"
#include "decoder/decoder.h"
#include "decoder/instruction_fields.h"
#include "decoder/jump_target.h"
#include "run/bank_listing.h"
#include "run/rom_reader.h"
#include "run/run.h"

namespace gbtrox {

// The count starts at 1 without testing the byte at offset, so the caller's position moves forward
// on every data line. If kDataLineBytes were 8, offset 13 would give at most 3 bytes, 13 to 15,
// because 16 is divisible by 8.
int TracedDataLineLength(const std::vector<ByteRole>& code_map, std::int64_t offset) {
  const auto length = static_cast<std::int64_t>(code_map.size());
  int count = 1;
  while (count < kDataLineBytes && offset + count < length &&
         (offset + count) % kDataLineBytes != 0 &&
         code_map[static_cast<std::size_t>(offset + count)] != ByteRole::InstructionStart) {
    ++count;
  }
  return count;
}

std::int64_t WriteTracedListing(std::span<const std::uint8_t> rom, std::int64_t rom_length,
                                const std::vector<ByteRole>& code_map, std::string_view rom_path,
                                const ListingOptions& options, bool bank_address,
                                OutputWriter& out, ProgressReceiver* progress,
                                const std::atomic<bool>* stop_requested) {
  const int bank_digits = BankDigits(rom_length);
  const bool address_column = bank_address && options.Hex;
  if (bank_address) {
    out.Append(BankAddressListingHeader(rom_path, options, bank_digits));
  } else {
    WriteListingHeader(out, rom_path, options);
  }
  ListingOptions columns = options;
  // The loop writes the bank address itself, so the formatter must not add its own offset column;
  // address_column has already kept the caller's choice.
  if (bank_address) columns.Hex = false;
  ListingLineFormatter formatter(columns);
  const OneByteInstructionColumns one_byte(columns);
  // The whole ROM is one window with 1-based positions and an exclusive end, so it never needs to
  // be reloaded.
  const RomWindow window{rom.data(), 1, static_cast<std::int64_t>(rom.size()) + 1};
  ProgressSteps progress_steps(rom_length, progress);
  std::int64_t position = 1;
  std::int64_t next_stop_check = 1;
  while (position <= rom_length) {
    if (position >= next_stop_check) [[unlikely]] {
      // As often as the linear walk looks: once per window of the ROM.
      if (stop_requested != nullptr && stop_requested->load(std::memory_order_relaxed)) break;
      next_stop_check = position + static_cast<std::int64_t>(RomReader::kWindowSize);
    }
    const std::int64_t offset = position - 1;
    char* line = out.Reserve();
    if (address_column) {
      line = WriteBankAddress(offset, bank_digits, line);
      *line++ = ' ';
    }
    line = formatter.WriteOffsetColumns(position, line);
    const std::uint8_t first = rom[static_cast<std::size_t>(offset)];
    if (code_map[static_cast<std::size_t>(offset)] != ByteRole::InstructionStart) {
      const int length = TracedDataLineLength(code_map, offset);
      line = WriteDataColumns(columns, rom.data() + offset, length, line);
      position += length;
    } else if (one_byte.Has(first) && !(bank_address && IsJump(first))) {
      // With bank addresses on, a jump never comes this way, since its target text has to be
      // replaced first.
      line = one_byte.Write(first, line);
      position += 1;
    } else {
      DecodedInstruction instruction = DecodeInstruction(window, position);
      const std::uint8_t opcode = window.ReadRomByte(position);
      if (bank_address && IsJump(opcode)) {
        const InstructionFields fields = DecodeInstructionFields(window, position);
        // This changes the instruction's text, so it must come before the columns are formatted.
        UseBankAddressTarget(offset, opcode, fields.operand, bank_digits, instruction.Text);
      }
      line = formatter.WriteInstructionColumns(instruction, line);
      position += instruction.Length;
    }
    std::memcpy(line, kLineEnd.data(), kLineEnd.size());
    out.Commit(line + kLineEnd.size());
    progress_steps.AfterLine(position);
  }
  // A finished 32768-byte ROM gives 32769; a stopped walk gives the first byte not listed.
  return position;
}

}  // namespace gbtrox
