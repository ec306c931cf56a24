/*
 * Splits the names of a symbol table between labels and definitions with one test, IsLabelName, so
 * no name is lost or defined twice. NameSourceLabels enters the label names in the map and in
 * LabelNames; SourceConstants returns text for the others and for the registers. Both read the
 * map's instruction starts, which must be marked before either runs.
 */
#include "source/source_names.h"

#include <algorithm>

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
    // A name may stand where no jump goes, and HasLabel needs the target bit. Setting it is
    // allowed even after KeepLabelTargetsOnly, since IsLabelName has found an instruction start
    // here.
    map.MarkJumpTarget(entry.rom_offset);
    labels.Rename(entry.rom_offset, entry.name);
  }
}

namespace {

// A name of the .sym file that is a label in a section of its own.
struct NameInSection {
  std::uint32_t bank;
  std::uint16_t address;
  std::string section;
  // Views the table's own text, so the symbols must outlive the list.
  std::string_view name;
};

// The sections of the names, one per place, each with its names as labels.
std::string NameSections(std::vector<NameInSection>& names) {
  // Stable, so names sharing a bank and address keep their file order.
  std::stable_sort(names.begin(), names.end(), [](const NameInSection& a, const NameInSection& b) {
    return a.bank != b.bank ? a.bank < b.bank : a.address < b.address;
  });
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Neighbours with equal section text share one heading: two names at one place give one
    // section line, then two labels.
    if (i == 0 || names[i].section != names[i - 1].section) (text += names[i].section) += '\n';
    (text += names[i].name) += ":\n";
  }
  return text;
}

}  // namespace

std::string SourceConstants(const SymbolTable& symbols, const LabelMap& map,
                            const Dialect& dialect) {
  std::string text;
  const auto define = [&text, &dialect](std::string_view before, std::string_view name,
                                        std::uint32_t value) {
    char digits[8];
    text += before;
    text += name;
    text += dialect.constant_between;
    text += dialect.hex_prefix;
    text.append(digits, WriteHex(value, 4, digits));
    text += '\n';
  };
  std::vector<NameInSection> in_sections;
  std::string section;
  for (const SymbolTable::Entry& entry : symbols.FileNames()) {
    if (IsLabelName(entry, map)) continue;
    // A dialect without name_section, or one whose call returns false, gets a plain constant,
    // which carries the address but not the bank.
    if (dialect.layout.name_section != nullptr &&
        dialect.layout.name_section(section, dialect, entry.place, map.length())) {
      in_sections.push_back({entry.place.WrittenBank(), entry.place.address, section, entry.name});
    } else {
      define(dialect.name_constant_before, entry.name, entry.place.address);
    }
  }
  for (const SymbolTable::RegisterName& reg : symbols.Registers()) {
    define(dialect.constant_before, reg.name, reg.address);
  }
  text += NameSections(in_sections);
  if (!text.empty()) text = std::string(dialect.names_apart_note) + text;
  return text;
}

}  // namespace gbtrox
