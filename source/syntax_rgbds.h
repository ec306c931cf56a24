// The 256 primary opcodes and the 256 instructions behind the prefix CB as
// RGBDS source: the spellings rgbasm assembles to exactly the opcode, in the
// style RGBDS projects write (brackets for memory, ", " between operands).
//
// How a row's value is written after its before text:
//   Imm8, Imm16   $05, $C000
//   Address16     $C000 (the brackets are the row's)
//   HighPage8     the whole address, $FF44: ldh takes only $FF00-$FFFF, so a
//                 name of a hardware register is written as it is
//   Offset8       with its sign always: add sp, -$03 / ld hl, sp+$05
//                 (rgbasm takes $80-$FF after sp+ as the byte, not the offset)
//   Jump16        a label, or the address $1234
//   Relative8     a label, or @+$10 / @-$7E, @ being the jr's own address
//   Stop          the second byte as an Imm8: stop $00, stop $22; rgbasm
//                 writes stop n8 as 10 n8, so every stop rebuilds
//   CbPage        the row of kRgbdsCbSyntax for the byte after CB
//   Undefined     data: db $D3
// halt is the one byte 76: rgbasm adds no nop after it.
#pragma once

#include <array>

#include "source/source_syntax.h"

namespace gbtrox {

namespace rgbds_detail {

using O = SourceOperand;

inline constexpr std::array<TableText, 8> kRegisters{"b", "c", "d", "e", "h", "l", "[hl]", "a"};

// sub, and, xor, or and cp name no a, as RGBDS projects write them.
inline constexpr std::array<TableText, 8> kArithmetic{
    "add\ta, ", "adc\ta, ", "sub\t", "sbc\ta, ", "and\t", "xor\t", "or\t", "cp\t"};

constexpr void Append(TableText& text, const TableText& part) {
  for (std::size_t i = 0; i < part.size; ++i) text.chars[text.size++] = part.chars[i];
}

inline constexpr std::array<SourceSyntax, 0x40> kPrimary00To3F{{
    /* 00 */ {"nop"}, {"ld\tbc, ", O::Imm16}, {"ld\t[bc], a"}, {"inc\tbc"},
    /* 04 */ {"inc\tb"}, {"dec\tb"}, {"ld\tb, ", O::Imm8}, {"rlca"},
    /* 08 */ {"ld\t[", O::Address16, "], sp"}, {"add\thl, bc"}, {"ld\ta, [bc]"}, {"dec\tbc"},
    /* 0C */ {"inc\tc"}, {"dec\tc"}, {"ld\tc, ", O::Imm8}, {"rrca"},
    /* 10 */ {"stop\t", O::Stop}, {"ld\tde, ", O::Imm16}, {"ld\t[de], a"}, {"inc\tde"},
    /* 14 */ {"inc\td"}, {"dec\td"}, {"ld\td, ", O::Imm8}, {"rla"},
    /* 18 */ {"jr\t", O::Relative8}, {"add\thl, de"}, {"ld\ta, [de]"}, {"dec\tde"},
    /* 1C */ {"inc\te"}, {"dec\te"}, {"ld\te, ", O::Imm8}, {"rra"},
    /* 20 */ {"jr\tnz, ", O::Relative8}, {"ld\thl, ", O::Imm16}, {"ld\t[hl+], a"}, {"inc\thl"},
    /* 24 */ {"inc\th"}, {"dec\th"}, {"ld\th, ", O::Imm8}, {"daa"},
    /* 28 */ {"jr\tz, ", O::Relative8}, {"add\thl, hl"}, {"ld\ta, [hl+]"}, {"dec\thl"},
    /* 2C */ {"inc\tl"}, {"dec\tl"}, {"ld\tl, ", O::Imm8}, {"cpl"},
    /* 30 */ {"jr\tnc, ", O::Relative8}, {"ld\tsp, ", O::Imm16}, {"ld\t[hl-], a"}, {"inc\tsp"},
    /* 34 */ {"inc\t[hl]"}, {"dec\t[hl]"}, {"ld\t[hl], ", O::Imm8}, {"scf"},
    /* 38 */ {"jr\tc, ", O::Relative8}, {"add\thl, sp"}, {"ld\ta, [hl-]"}, {"dec\tsp"},
    /* 3C */ {"inc\ta"}, {"dec\ta"}, {"ld\ta, ", O::Imm8}, {"ccf"},
}};

// 40-BF follow the register grid: the loads (76 is halt), then arithmetic.
consteval std::array<SourceSyntax, 0x80> MakePrimary40ToBF() {
  std::array<SourceSyntax, 0x80> rows{};
  for (int opcode = 0x40; opcode < 0xC0; ++opcode) {
    SourceSyntax& row = rows[opcode - 0x40];
    if (opcode == 0x76) {
      row.before = TableText("halt");
      continue;
    }
    TableText text = opcode < 0x80 ? TableText("ld\t") : kArithmetic[(opcode >> 3) & 7];
    if (opcode < 0x80) {
      Append(text, kRegisters[(opcode >> 3) & 7]);
      Append(text, TableText(", "));
    }
    Append(text, kRegisters[opcode & 7]);
    row.before = text;
  }
  return rows;
}

inline constexpr std::array<SourceSyntax, 0x80> kPrimary40ToBF = MakePrimary40ToBF();

inline constexpr std::array<SourceSyntax, 0x40> kPrimaryC0ToFF{{
    /* C0 */ {"ret\tnz"}, {"pop\tbc"}, {"jp\tnz, ", O::Jump16}, {"jp\t", O::Jump16},
    /* C4 */ {"call\tnz, ", O::Jump16}, {"push\tbc"}, {"add\ta, ", O::Imm8}, {"rst\t$00"},
    /* C8 */ {"ret\tz"}, {"ret"}, {"jp\tz, ", O::Jump16}, {"", O::CbPage},
    /* CC */ {"call\tz, ", O::Jump16}, {"call\t", O::Jump16}, {"adc\ta, ", O::Imm8}, {"rst\t$08"},
    /* D0 */ {"ret\tnc"}, {"pop\tde"}, {"jp\tnc, ", O::Jump16}, {"", O::Undefined},
    /* D4 */ {"call\tnc, ", O::Jump16}, {"push\tde"}, {"sub\t", O::Imm8}, {"rst\t$10"},
    /* D8 */ {"ret\tc"}, {"reti"}, {"jp\tc, ", O::Jump16}, {"", O::Undefined},
    /* DC */ {"call\tc, ", O::Jump16}, {"", O::Undefined}, {"sbc\ta, ", O::Imm8}, {"rst\t$18"},
    /* E0 */ {"ldh\t[", O::HighPage8, "], a"}, {"pop\thl"}, {"ldh\t[c], a"}, {"", O::Undefined},
    /* E4 */ {"", O::Undefined}, {"push\thl"}, {"and\t", O::Imm8}, {"rst\t$20"},
    /* E8 */ {"add\tsp, ", O::Offset8}, {"jp\thl"}, {"ld\t[", O::Address16, "], a"}, {"", O::Undefined},
    /* EC */ {"", O::Undefined}, {"", O::Undefined}, {"xor\t", O::Imm8}, {"rst\t$28"},
    /* F0 */ {"ldh\ta, [", O::HighPage8, "]"}, {"pop\taf"}, {"ldh\ta, [c]"}, {"di"},
    /* F4 */ {"", O::Undefined}, {"push\taf"}, {"or\t", O::Imm8}, {"rst\t$30"},
    /* F8 */ {"ld\thl, sp", O::Offset8}, {"ld\tsp, hl"}, {"ld\ta, [", O::Address16, "]"}, {"ei"},
    /* FC */ {"", O::Undefined}, {"", O::Undefined}, {"cp\t", O::Imm8}, {"rst\t$38"},
}};

consteval std::array<SourceSyntax, 0x100> JoinPrimary() {
  std::array<SourceSyntax, 0x100> table{};
  std::size_t next = 0;
  for (const SourceSyntax& row : kPrimary00To3F) table[next++] = row;
  for (const SourceSyntax& row : kPrimary40ToBF) table[next++] = row;
  for (const SourceSyntax& row : kPrimaryC0ToFF) table[next++] = row;
  return table;
}

// The page behind CB by its rule: rotates, shifts and swap (00-3F), then
// bit, res and set with the bit number.
consteval std::array<TableText, 0x100> MakeCb() {
  constexpr std::array<TableText, 8> shifts{"rlc\t", "rrc\t", "rl\t", "rr\t",
                                            "sla\t", "sra\t", "swap\t", "srl\t"};
  constexpr std::array<TableText, 4> bits{"", "bit\t", "res\t", "set\t"};
  std::array<TableText, 0x100> table{};
  for (int selector = 0; selector < 0x100; ++selector) {
    TableText text = selector < 0x40 ? shifts[(selector >> 3) & 7] : bits[selector >> 6];
    if (selector >= 0x40) {
      text.chars[text.size++] = static_cast<char>('0' + ((selector >> 3) & 7));
      Append(text, TableText(", "));
    }
    Append(text, kRegisters[selector & 7]);
    table[selector] = text;
  }
  return table;
}

}  // namespace rgbds_detail

inline constexpr std::array<SourceSyntax, 0x100> kRgbdsPrimarySyntax = rgbds_detail::JoinPrimary();
inline constexpr std::array<TableText, 0x100> kRgbdsCbSyntax = rgbds_detail::MakeCb();

static_assert(SpellsEveryRecord(kRgbdsPrimarySyntax),
              "every spelling has the mnemonic and the operand kind of the decoder's record");
static_assert(SpellsEveryCbText(kRgbdsCbSyntax), "every CB spelling has the decoder's mnemonic");

}  // namespace gbtrox
