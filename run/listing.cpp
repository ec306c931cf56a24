#include "run/listing.h"

#include "base/output_writer.h"
#include "decoder/decoder.h"
#include "decoder/memory_rom.h"

namespace gbtrox {

std::string ListingHeader(std::string_view rom_path, const ListingOptions& options) {
  std::string header = "ROM Deassembled: ";
  header += rom_path;
  header += kLineEnd;
  header += kLineEnd;
  if (options.Hex) header += "HEX   ";
  if (options.Dec) header += "DEC     ";
  if (options.Opc) header += "Opcode     ";
  if (options.Ins) header += "Instruction";
  header += kLineEnd;
  header += kLineEnd;
  return header;
}

void WriteListingHeader(OutputWriter& out, std::string_view rom_path,
                        const ListingOptions& options) {
  out.Append(ListingHeader(rom_path, options));
}

OneByteInstructionColumns::OneByteInstructionColumns(const ListingOptions& options) {
  const ListingOptions instruction_columns{
      .Hex = false, .Dec = false, .Opc = options.Opc, .Ins = options.Ins};
  for (int opcode = 0; opcode < 256; ++opcode) {
    sizes_[opcode] = kNone;
    if (PrimaryTable[opcode].Form != OperandForm::NoOperand) continue;
    const std::uint8_t byte = static_cast<std::uint8_t>(opcode);
    const MemoryRom rom(std::span<const std::uint8_t>(&byte, 1));
    char line[kListingLineRoom];
    const char* end = FormatListingLine(1, DecodeInstruction(rom, 1), instruction_columns, line);
    const auto size = static_cast<std::size_t>(end - line);
    if (size > kSlot) continue;  // never for the table's texts; such a line takes the long way
    std::memcpy(columns_[opcode].data(), line, size);
    sizes_[opcode] = static_cast<std::uint8_t>(size);
  }
}

char* WriteDataColumns(const ListingOptions& options, const std::uint8_t* bytes, int count,
                       char* out) {
  if (options.Opc) {
    char* const column = out;
    for (int i = 0; i < count; ++i) {
      if (i != 0) *out++ = ' ';
      std::memcpy(out, AddZeros(bytes[i]).data(), 2);
      out += 2;
    }
    // Up to three bytes the column keeps the width of an instruction's.
    while (out - column < 8) *out++ = ' ';
    std::memcpy(out, "   ", 3);
    out += 3;
  }
  if (options.Ins) {
    std::memcpy(out, "db   ", 5);
    out += 5;
    for (int i = 0; i < count; ++i) {
      if (i != 0) *out++ = ',';
      std::memcpy(out, AddZeros(bytes[i]).data(), 2);
      out += 2;
    }
  }
  return out;
}

std::string FormatListingLine(std::int64_t position, const DecodedInstruction& instruction,
                              const ListingOptions& options) {
  char line[kListingLineRoom];
  const char* end = FormatListingLine(position, instruction, options, line);
  return std::string(line, static_cast<std::size_t>(end - line));
}

}  // namespace gbtrox
