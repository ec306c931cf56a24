// The names of a .sym file and of the hardware registers in a source: a name
// at the first byte of an instruction the source writes becomes that
// instruction's label (further names there are further labels on it); any
// other name (inside an instruction, on data, in RAM, a register) becomes a
// constant with the CPU address it names, defined at the source's opening.
#pragma once

#include <string>
#include <vector>

#include "source/dialect.h"
#include "source/label_map.h"
#include "source/label_names.h"
#include "symbols/symbol_table.h"

namespace gbtrox {

// Whether the name of the table at a ROM offset is written as a label.
inline bool IsLabelName(const SymbolTable::Entry& entry, const LabelMap& map) {
  return entry.rom_offset >= 0 && entry.rom_offset < map.length() &&
         map.IsInstructionStart(entry.rom_offset);
}

// Makes labels of the names at instruction starts, after FindLabels.
void NameSourceLabels(const SymbolTable& symbols, LabelMap& map, LabelNames& labels);

// The definitions of the constants, one "Name = 0xADDR" line each in the
// dialect's form.
std::string SourceConstants(const SymbolTable& symbols, const LabelMap& map,
                            const Dialect& dialect);

}  // namespace gbtrox
