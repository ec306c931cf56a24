// The walk of a run that shows names: a label line before the instruction
// at a named place, names in the operands that use a named address, and the
// list of labels the disassembly makes. Runs without names keep the plain
// walk, which this one leaves untouched.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "decoder/opcode_entry.h"
#include "run/listing.h"
#include "symbols/symbol_table.h"
#include "trace/trace.h"

namespace gbtrox {

class OutputWriter;
class ProgressReceiver;
class RomReader;

// Whether the operand of an instruction can show a name: an address it
// reads, writes or goes to (jr, jp, call, rst, ld with a 16-bit address or
// the high page).
constexpr bool CanBeNamed(OperandKind kind) {
  return kind == OperandKind::Relative8 || kind == OperandKind::Jump16 ||
         kind == OperandKind::Address16 || kind == OperandKind::HighPage8 ||
         kind == OperandKind::Vector;
}

// The target such an operand uses, as the instruction at `offset` (0-based)
// with its bytes reaches it.
ResolvedAddress OperandTarget(OperandKind kind, std::int64_t offset, std::uint8_t opcode,
                              std::uint8_t low, std::uint8_t high, std::int64_t rom_length);

// A label line: "Name:" for a name at the instruction's first byte,
// "Name = 0151" (the ROM offset, as jump targets are written; with bank
// addresses "Name = 00:0151") for one that falls inside the instruction.
// Written to out, which has room for kLabelLineRoom characters, without the
// line end; returns its end. bank_digits is 0 without bank addresses.
inline constexpr std::size_t kLabelLineRoom = kLongestName + 32;
char* WriteLabelLine(std::string_view name, std::int64_t name_offset,
                     std::int64_t instruction_offset, int bank_digits, char* out);

// Lists the whole ROM like the plain walk (or, with bank_digits above 0,
// like the listing with bank addresses), with the names of `names`, and
// returns the position of the first byte not listed: past the end of the
// ROM, or where it stopped once stop_requested turned true. When
// made_labels is given, it receives, in order, every target of jr, jp, call
// and rst that the walk reaches and that starts an instruction of the walk,
// named as the sources name their labels (B01_4A2F).
std::int64_t WalkRomWithNames(RomReader& rom, std::int64_t rom_length,
                              const ListingOptions& options, OutputWriter& out,
                              ProgressReceiver* progress, const SymbolTable& names,
                              std::vector<MadeLabel>* made_labels, int bank_digits = 0,
                              const std::atomic<bool>* stop_requested = nullptr);

// The same over a traced ROM held whole: the instructions that the code
// map marks, the rest as the traced listing's data lines, each after the
// label lines of the names among its bytes. Once stop_requested turns true
// it ends after whole lines; returns the 1-based position reached.
std::int64_t WalkTracedRomWithNames(std::span<const std::uint8_t> rom,
                                    const std::vector<ByteRole>& code_map,
                                    const ListingOptions& options, OutputWriter& out,
                                    ProgressReceiver* progress, const SymbolTable& names,
                                    std::vector<MadeLabel>* made_labels, int bank_digits,
                                    const std::atomic<bool>* stop_requested = nullptr);

}  // namespace gbtrox
