#include "run/listing.h"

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

std::string FormatListingLine(std::int64_t position, const DecodedInstruction& instruction,
                              const ListingOptions& options) {
  char line[kListingLineRoom];
  const char* end = FormatListingLine(position, instruction, options, line);
  return std::string(line, static_cast<std::size_t>(end - line));
}

}  // namespace gbtrox
