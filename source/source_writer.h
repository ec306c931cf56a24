// Assembler source that rebuilds the ROM byte for byte: labels at the jump
// targets, instructions in the assembler's notation, data for every byte
// that is no instruction, and comments that say what the bytes are.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "decoder/instruction_fields.h"
#include "source/code_map.h"
#include "source/dialect.h"
#include "source/label_names.h"
#include "source/source_lines.h"
#include "source/source_walk.h"

namespace gbtrox {

class ProgressReceiver;
class SymbolTable;

struct SourceOptions {
  const Dialect* dialect = &kGasDialect;
  std::string rom_name;     // as the opening comment names the ROM
  std::string source_name;  // as the rebuild commands name the source
  bool address_comments = false;  // each line ends in its bank:address
  // Names of a .sym file and of the hardware registers: labels where the
  // table's names stand at instructions (NameSourceLabels gives them),
  // constants for the others, and names in the operands that use them.
  const SymbolTable* symbols = nullptr;
  // The constants of the names that are no label (SourceConstants), made
  // by the caller before its output is emptied: many names make a long text.
  std::string_view constants = {};
};

// The first pass: marks every instruction start and every jump target in a
// known bank, so that the second pass knows where the labels go.
void FindLabels(std::span<const std::uint8_t> rom, CodeMap& map);

// Marks the bytes that a source writes as data whatever they hold: the
// cartridge header 0100-014F, as far as the ROM reaches.
void MarkHeaderAsData(CodeMap& map);

// The second pass: writes the source. FindLabels must have run on the map.
// Ends at a bank's start once stop_requested turns true; returns the offset
// reached, the ROM's length when the source is whole.
std::int64_t WriteSource(std::span<const std::uint8_t> rom, const CodeMap& map,
                         const LabelNames& names, const SourceOptions& options, ListingWriter& out,
                         ProgressReceiver* progress,
                         const std::atomic<bool>* stop_requested = nullptr);

}  // namespace gbtrox
