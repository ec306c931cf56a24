// A syntax of assembler source: one record holds everything that differs
// between the assemblers a source is written for, from the name --syntax
// takes to the tables that spell each opcode and the way banks are laid
// out. Adding a syntax is adding its record (dialects.cpp) to kDialects,
// its spelling table, its tests and its paragraph in the manual page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "decoder/opcode_entry.h"
#include "source/source_lines.h"
#include "source/source_syntax.h"
#include "symbols/symbol_table.h"

namespace gbtrox {

class LabelNames;
struct Dialect;

// How a source lays out the ROM's banks: what its sections are, where each
// bank begins, and where the labels of a bank stand (so how an operand
// names a label's CPU address).
struct BankLayout {
  // The directives after the opening comment, for a ROM of rom_length
  // bytes, each line ended by a line feed.
  std::string (*opening)(std::int64_t rom_length);
  // Where the labels of a bank stand less their CPU addresses: the value
  // of the bank's symbol BANKnn.
  std::int64_t (*bank_shift)(std::uint32_t bank, std::int64_t rom_length);
  // The lines that begin a bank after its comment: its section, its
  // origin, the definition of BANKnn.
  void (*begin_bank)(SourceLines& lines, const Dialect& dialect, std::uint32_t bank,
                     std::int64_t rom_length, const LabelNames& names);
  // How an operand of the instruction at from_offset names the label at
  // label_offset: for a jr (relative), the place it jumps to; otherwise
  // (jp, call, a memory operand) the label's CPU address. Returns the end.
  char* (*label_operand)(char* out, const LabelNames& names, std::int64_t label_offset,
                         std::int64_t from_offset, bool relative);
  // The lines after the last bank; nullptr for none.
  void (*end_source)(SourceLines& lines, const Dialect& dialect, std::int64_t rom_length,
                     const LabelNames& names);
  // The line that opens a section of no bytes at a place, for the names of
  // a .sym file that stand where no label of the source does, so that they
  // are labels with their bank too; returns false (and leaves line alone)
  // where the source has no such section, and the name is a constant.
  // nullptr: every such name is a constant.
  bool (*name_section)(std::string& line, const Dialect& dialect, const SymPlace& place,
                       std::int64_t rom_length);
  // What the opening comment says of the labels and of the BANKnn symbols,
  // and of what stops an edit that makes a bank too long.
  std::string_view labels_note;
  std::string_view length_note;
  // Code copied to RAM, assembled at the RAM address it runs at: the line
  // that begins such a block, for the bytes from `first` on that run at
  // ram_address, and the line that ends it. nullptr where the assembler
  // cannot: the code is data there, with the instructions in comments.
  void (*ram_block_begin)(SourceLines& lines, const Dialect& dialect, std::int64_t first,
                          std::uint16_t ram_address, const LabelNames& names);
  std::string_view ram_block_end;
};

// What stop, two bytes to the CPU, assembles to.
enum class StopForm : std::uint8_t {
  OneByte,      // stop is 10 alone (GNU as): the second byte follows as data
  ZeroSecond,   // stop is 10 00 (sdasgb): a stop with another second byte is data
  AnySecond,    // stop n is 10 n (rgbasm): every stop is an instruction
};

struct Dialect {
  std::string_view name;            // as --syntax takes it
  std::string_view assemblers;      // the assemblers the source is for, as --help names them
  std::string_view assembler;       // as the opening comment of a source names it
  std::string_view file_extension;  // of the sources --output-dir makes
  const std::array<SourceSyntax, 0x100>& primary;  // the spelling of each opcode
  const std::array<TableText, 0x100>& cb;          // and of the page behind CB
  std::string_view hex_prefix;        // before a hexadecimal number
  std::string_view immediate_prefix;  // before an immediate value
  std::string_view byte_directive;    // the start of a line of data bytes
  std::string_view word_directive;    // the start of a line of a data word
  std::string_view data_separator;    // between the values of a data line
  // A run of one byte value: fill_before, the count, fill_between, the
  // value, fill_after.
  std::string_view fill_before;
  std::string_view fill_between;
  std::string_view fill_after;
  // The line that takes in another file: include_before, its path,
  // include_after.
  std::string_view include_before;
  std::string_view include_after;
  std::string_view here;              // the address of the instruction it stands in
  // Whether ldh names the whole address FF00-FFFF (rgbasm) rather than its
  // offset into that page.
  bool high_page_whole_address;
  // What a signed offset to sp of 0 or more begins with.
  std::string_view offset_plus;
  // Whether a jr takes a constant as its target; where not, it names the
  // target as its distance, here+(Name-address).
  bool relative_takes_constants;
  StopForm stop;
  // A constant's definition: constant_before, the name, constant_between,
  // the value; name_constant_before for the names of a .sym file (which
  // a linker may write into the .sym it makes).
  std::string_view constant_before;
  std::string_view name_constant_before;
  std::string_view constant_between;
  // What the source's opening says of the names that are no instruction's
  // label, before their definitions.
  std::string_view names_apart_note;
  // What the assembler refuses as names (applied to every name of the run).
  NameRules name_rules;
  // The largest ROM a source of this syntax rebuilds (0: any), and why.
  std::int64_t largest_rom;
  std::string_view too_large;
  // The rebuild commands the opening comment names, one per line; {source}
  // stands for the source's file name, {rom} for the ROM's, and a line with
  // {size} (the ROM's length) is named only where the linker's ROM is
  // longer than the ROM: with whole_banks_rebuilt, a ROM that is no whole
  // number of banks, or none at all.
  std::string_view rebuild_commands;
  bool whole_banks_rebuilt;
  // What the opening says of the cartridge header's checksums after an edit.
  std::string_view after_edit_note;
  const BankLayout& layout;
};

extern const Dialect kGasDialect;
extern const Dialect kSdasDialect;
extern const Dialect kRgbdsDialect;

// Every dialect --syntax takes, in the order --help names them.
inline constexpr const Dialect* kDialects[] = {&kGasDialect, &kSdasDialect, &kRgbdsDialect};

// The dialect --syntax calls name, or nullptr.
const Dialect* FindDialect(std::string_view name);

// Whether a source of this dialect can rebuild a ROM of this length; when
// not, the reason.
inline const char* WhyDialectCannotRebuild(const Dialect& dialect, std::int64_t rom_length) {
  if (dialect.largest_rom != 0 && rom_length > dialect.largest_rom) {
    return dialect.too_large.data();
  }
  return nullptr;
}

}  // namespace gbtrox
