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
  // What the opening comment says of the labels and of the BANKnn symbols,
  // and of what stops an edit that makes a bank too long.
  std::string_view labels_note;
  std::string_view length_note;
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
  std::string_view here;              // the address of the instruction it stands in
  // A constant's definition: constant_before, the name, constant_between,
  // the value.
  std::string_view constant_before;
  std::string_view constant_between;
  // Whether stop alone assembles to its two bytes 10 00 (sdasgb) or to the
  // one byte 10 (GNU as), after which the second byte is data.
  bool stop_takes_two_bytes;
  // The largest ROM a source of this syntax rebuilds (0: any), and why.
  std::int64_t largest_rom;
  std::string_view too_large;
  // The rebuild commands the opening comment names, one per line; SOURCE
  // stands for the source's file name, ROM in the cmp line for the ROM's.
  std::string_view rebuild_commands;
  const BankLayout& layout;
};

extern const Dialect kGasDialect;
extern const Dialect kSdasDialect;

// Every dialect --syntax takes, in the order --help names them.
inline constexpr const Dialect* kDialects[] = {&kGasDialect, &kSdasDialect};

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
