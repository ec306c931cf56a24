#include "source/source_names.h"

#include "decoder/hex_text.h"

namespace gbtrox {

void NameSourceLabels(const SymbolTable& symbols, LabelMap& map, LabelNames& labels) {
  const std::vector<SymbolTable::Entry>& names = symbols.FileNames();
  const std::vector<std::size_t>& by_offset = symbols.ByRomOffset();
  for (std::size_t i = 0; i < by_offset.size(); ++i) {
    const SymbolTable::Entry& entry = names[by_offset[i]];
    if (!IsLabelName(entry, map)) continue;
    // The first name at an offset is the label's; the rest are written beside it.
    if (i > 0 && names[by_offset[i - 1]].rom_offset == entry.rom_offset) continue;
    map.MarkJumpTarget(entry.rom_offset);
    labels.Rename(entry.rom_offset, entry.name);
  }
}

std::string SourceConstants(const SymbolTable& symbols, const LabelMap& map,
                            const Dialect& dialect) {
  std::string text;
  const auto define = [&text, &dialect](std::string_view name, std::uint32_t value) {
    char digits[8];
    text += dialect.constant_before;
    text += name;
    text += dialect.constant_between;
    text += dialect.hex_prefix;
    text.append(digits, WriteHex(value, 4, digits));
    text += '\n';
  };
  for (const SymbolTable::Entry& entry : symbols.FileNames()) {
    if (!IsLabelName(entry, map)) define(entry.name, entry.place.address);
  }
  for (const SymbolTable::RegisterName& reg : symbols.Registers()) define(reg.name, reg.address);
  if (!text.empty()) {
    text = "; Names that are no label here, as the CPU addresses they stand for.\n" + text;
  }
  return text;
}

}  // namespace gbtrox
