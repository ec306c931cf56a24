// The 256 primary opcodes as assembler source. The spellings are the ones
// both GNU as in gbz80 mode and sdasgb assemble to exactly the opcode:
// sub with an explicit a (GNU as wants it), the post-increment loads as
// (hl+) and (hl-), the high page through ldh, the sp offsets as ldhl/add sp.
#pragma once

#include <array>

#include "source/source_syntax.h"

namespace gbtrox {

namespace syntax_detail {

using O = SourceOperand;

// The order is that of the three-bit register field in the opcodes, so 6 must stay the memory
// operand (hl) and 7 must stay a. MakePrimary40ToBF indexes this table with both the source and
// the destination field.
inline constexpr std::array<TableText, 8> kRegisters{"b", "c", "d", "e", "h", "l", "(hl)", "a"};

// Indexed by bits 3-5 of opcodes 80-BF. Each text runs up to where the operand starts, so the
// entries that name a end in the comma and the others in the tab. The immediate rows C6, CE, D6
// and so on to FE spell the same eight operations and have to agree with these.
inline constexpr std::array<TableText, 8> kArithmetic{
    "add\ta,", "adc\ta,", "sub\ta,", "sbc\ta,", "and\t", "xor\t", "or\t", "cp\t"};

// A row's position is its opcode; the hex comments only help the reader count. A row holds the
// text before the operand, the operand's kind and the text after it: 08 is "ld (", an address,
// then "),sp".
inline constexpr std::array<SourceSyntax, 0x40> kPrimary00To3F{{
    /* 00 */ {"nop"}, {"ld\tbc,", O::Imm16}, {"ld\t(bc),a"}, {"inc\tbc"},
    /* 04 */ {"inc\tb"}, {"dec\tb"}, {"ld\tb,", O::Imm8}, {"rlca"},
    /* 08 */ {"ld\t(", O::Address16, "),sp"}, {"add\thl,bc"}, {"ld\ta,(bc)"}, {"dec\tbc"},
    /* 0C */ {"inc\tc"}, {"dec\tc"}, {"ld\tc,", O::Imm8}, {"rrca"},
    /* 10 */ {"stop", O::Stop}, {"ld\tde,", O::Imm16}, {"ld\t(de),a"}, {"inc\tde"},
    /* 14 */ {"inc\td"}, {"dec\td"}, {"ld\td,", O::Imm8}, {"rla"},
    /* 18 */ {"jr\t", O::Relative8}, {"add\thl,de"}, {"ld\ta,(de)"}, {"dec\tde"},
    /* 1C */ {"inc\te"}, {"dec\te"}, {"ld\te,", O::Imm8}, {"rra"},
    /* 20 */ {"jr\tnz,", O::Relative8}, {"ld\thl,", O::Imm16}, {"ld\t(hl+),a"}, {"inc\thl"},
    /* 24 */ {"inc\th"}, {"dec\th"}, {"ld\th,", O::Imm8}, {"daa"},
    /* 28 */ {"jr\tz,", O::Relative8}, {"add\thl,hl"}, {"ld\ta,(hl+)"}, {"dec\thl"},
    /* 2C */ {"inc\tl"}, {"dec\tl"}, {"ld\tl,", O::Imm8}, {"cpl"},
    /* 30 */ {"jr\tnc,", O::Relative8}, {"ld\tsp,", O::Imm16}, {"ld\t(hl-),a"}, {"inc\tsp"},
    /* 34 */ {"inc\t(hl)"}, {"dec\t(hl)"}, {"ld\t(hl),", O::Imm8}, {"scf"},
    /* 38 */ {"jr\tc,", O::Relative8}, {"add\thl,sp"}, {"ld\ta,(hl-)"}, {"dec\tsp"},
    /* 3C */ {"inc\ta"}, {"dec\ta"}, {"ld\ta,", O::Imm8}, {"ccf"},
}};

// 40-BF follow the register grid: the loads (76 is halt), then arithmetic.
consteval std::array<SourceSyntax, 0x80> MakePrimary40ToBF() {
  std::array<SourceSyntax, 0x80> rows{};
  for (int opcode = 0x40; opcode < 0xC0; ++opcode) {
    const TableText& source = kRegisters[opcode & 7];
    const TableText& destination = kRegisters[(opcode >> 3) & 7];
    SourceSyntax& row = rows[opcode - 0x40];
    // By the grid 76 would read ld (hl),(hl), as both its fields are 6; the processor has halt
    // there, so the row is set before the general rule applies.
    if (opcode == 0x76) {
      row.before = TableText("halt");
      continue;
    }
    // For 96 the operation field is 2 and the source field 6, which gives sub a,(hl).
    TableText text = opcode < 0x80 ? TableText("ld\t") : kArithmetic[(opcode >> 3) & 7];
    auto append = [&text](const TableText& part) {
      for (std::size_t i = 0; i < part.size; ++i) text.chars[text.size++] = part.chars[i];
    };
    // Only loads have a destination field; in arithmetic the same bits have already chosen the
    // operation. 47 has destination 0 and source 7: ld b,a.
    if (opcode < 0x80) {
      append(destination);
      append(TableText(","));
    }
    append(source);
    // The registers are part of the text and no operand bytes follow, so the row's other members
    // keep their defaults.
    row.before = text;
  }
  return rows;
}

inline constexpr std::array<SourceSyntax, 0x80> kPrimary40ToBF = MakePrimary40ToBF();

// Row 0 is opcode C0. Code targets are Jump16 and memory addresses Address16, though both are
// 16-bit values. The rst targets are fixed by the opcode, so they stand in the text. Rows with
// empty text leave the spelling to their kind: CB leads to the second page, the others are
// undefined opcodes.
inline constexpr std::array<SourceSyntax, 0x40> kPrimaryC0ToFF{{
    /* C0 */ {"ret\tnz"}, {"pop\tbc"}, {"jp\tnz,", O::Jump16}, {"jp\t", O::Jump16},
    /* C4 */ {"call\tnz,", O::Jump16}, {"push\tbc"}, {"add\ta,", O::Imm8}, {"rst\t0x00"},
    /* C8 */ {"ret\tz"}, {"ret"}, {"jp\tz,", O::Jump16}, {"", O::CbPage},
    /* CC */ {"call\tz,", O::Jump16}, {"call\t", O::Jump16}, {"adc\ta,", O::Imm8}, {"rst\t0x08"},
    /* D0 */ {"ret\tnc"}, {"pop\tde"}, {"jp\tnc,", O::Jump16}, {"", O::Undefined},
    /* D4 */ {"call\tnc,", O::Jump16}, {"push\tde"}, {"sub\ta,", O::Imm8}, {"rst\t0x10"},
    /* D8 */ {"ret\tc"}, {"reti"}, {"jp\tc,", O::Jump16}, {"", O::Undefined},
    /* DC */ {"call\tc,", O::Jump16}, {"", O::Undefined}, {"sbc\ta,", O::Imm8}, {"rst\t0x18"},
    /* E0 */ {"ldh\t(", O::HighPage8, "),a"}, {"pop\thl"}, {"ldh\t(c),a"}, {"", O::Undefined},
    /* E4 */ {"", O::Undefined}, {"push\thl"}, {"and\t", O::Imm8}, {"rst\t0x20"},
    /* E8 */ {"add\tsp,", O::Offset8}, {"jp\t(hl)"}, {"ld\t(", O::Address16, "),a"}, {"", O::Undefined},
    /* EC */ {"", O::Undefined}, {"", O::Undefined}, {"xor\t", O::Imm8}, {"rst\t0x28"},
    /* F0 */ {"ldh\ta,(", O::HighPage8, ")"}, {"pop\taf"}, {"ldh\ta,(c)"}, {"di"},
    /* F4 */ {"", O::Undefined}, {"push\taf"}, {"or\t", O::Imm8}, {"rst\t0x30"},
    /* F8 */ {"ldhl\tsp,", O::Offset8}, {"ld\tsp,hl"}, {"ld\ta,(", O::Address16, ")"}, {"ei"},
    /* FC */ {"", O::Undefined}, {"", O::Undefined}, {"cp\t", O::Imm8}, {"rst\t0x38"},
}};

// The parts must be joined in opcode order; their 40, 80 and 40 (hex) rows fill the table exactly.
consteval std::array<SourceSyntax, 0x100> JoinPrimary() {
  std::array<SourceSyntax, 0x100> table{};
  std::size_t next = 0;
  for (const SourceSyntax& row : kPrimary00To3F) table[next++] = row;
  for (const SourceSyntax& row : kPrimary40ToBF) table[next++] = row;
  for (const SourceSyntax& row : kPrimaryC0ToFF) table[next++] = row;
  return table;
}

}  // namespace syntax_detail

// Indexed by the opcode itself: C3 falls on row 3 of the last part, jp with a Jump16.
inline constexpr std::array<SourceSyntax, 0x100> kPrimarySyntax = syntax_detail::JoinPrimary();

static_assert(SpellsEveryRecord(kPrimarySyntax),
              "every spelling has the mnemonic and the operand kind of the decoder's record");

}  // namespace gbtrox
