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

#include "run/listing.h"
#include "symbols/symbol_table.h"
#include "trace/trace.h"

namespace gbtrox {

class ListingWriter;
class ProgressReceiver;
class RomReader;

// Which operand of an opcode can be a name, and how the instruction reads
// with the name in place of its value.
struct NamedOperand {
  enum Kind : std::uint8_t {
    None,
    Relative,  // jr: the target's ROM offset
    Jump,      // jp, call: a 16-bit CPU address
    Memory,    // ld (nnnn),a / ld a,(nnnn) / ld (nnnn),sp: a 16-bit CPU address
    HighPage,  // ld (FF00+n),a / ld a,(FF00+n): the address FF00 + n
    Restart,   // rst: the vector in bank 00
  } kind = None;
  std::string_view before;  // the instruction's text before the name
  std::string_view after;   // and after it
};

NamedOperand NamedOperandOf(std::uint8_t opcode);

// The target a named operand uses, as the instruction at `offset` (0-based)
// with its bytes reaches it.
ResolvedAddress OperandTarget(const NamedOperand& operand, std::int64_t offset,
                              std::uint8_t opcode, std::uint8_t low, std::uint8_t high,
                              std::int64_t rom_length);

// A label line: "Name:" for a name at the instruction's first byte,
// "Name = 0151" (the ROM offset, as jump targets are written; with bank
// addresses "Name = 00:0151") for one that falls inside the instruction.
// Written to out, which has room for kLabelLineRoom characters, without the
// line end; returns its end. bank_digits is 0 without bank addresses.
inline constexpr std::size_t kLabelLineRoom = kLongestName + 32;
char* WriteLabelLine(std::string_view name, std::int64_t name_offset,
                     std::int64_t instruction_offset, int bank_digits, char* out);

// What a walk with names marks for the labels of a written .sym: the
// instruction starts and the targets of jr, jp, call and rst, a bit per ROM
// byte. Taken before the listing is emptied, read once it is closed.
class MadeLabelMarks {
 public:
  explicit MadeLabelMarks(std::int64_t rom_length);
  void AddStart(std::int64_t offset) { Set(starts_, offset); }
  void AddTarget(std::int64_t offset) { Set(targets_, offset); }

  // In order, every target that starts an instruction of the walk, named as
  // the sources name their labels (B01_4A2F).
  std::vector<MadeLabel> Labels() const;

 private:
  static void Set(std::vector<std::uint64_t>& words, std::int64_t offset) {
    words[static_cast<std::size_t>(offset / 64)] |= std::uint64_t{1} << (offset % 64);
  }

  std::int64_t rom_length_;
  std::vector<std::uint64_t> starts_;
  std::vector<std::uint64_t> targets_;
};

// Lists the whole ROM like the plain walk (or, with bank_digits above 0,
// like the listing with bank addresses), with the names of `names`, and
// returns the position of the first byte not listed: past the end of the
// ROM, or where it stopped once stop_requested turned true. When marks are
// given, the walk marks the labels it makes in them.
std::int64_t WalkRomWithNames(RomReader& rom, std::int64_t rom_length,
                              const ListingOptions& options, ListingWriter& out,
                              ProgressReceiver* progress, const SymbolTable& names,
                              MadeLabelMarks* marks, int bank_digits = 0,
                              const std::atomic<bool>* stop_requested = nullptr);

// The same over a traced ROM held whole: the instructions that the code
// map marks, the rest as the traced listing's data lines, each after the
// label lines of the names among its bytes. Once stop_requested turns true
// it ends after whole lines; returns the 1-based position reached.
std::int64_t WalkTracedRomWithNames(std::span<const std::uint8_t> rom,
                                    const std::vector<ByteRole>& code_map,
                                    const ListingOptions& options, ListingWriter& out,
                                    ProgressReceiver* progress, const SymbolTable& names,
                                    MadeLabelMarks* marks, int bank_digits,
                                    const std::atomic<bool>* stop_requested = nullptr);

}  // namespace gbtrox
