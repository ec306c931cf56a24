// The 256 instructions behind the prefix CB as assembler source, made from
// the page's rule: rotates, shifts and swap (00-3F), then bit, res and set.
#pragma once

#include <array>

#include "decoder/opcode_entry.h"
#include "source/source_syntax.h"

namespace gbtrox {

namespace syntax_detail {

consteval std::array<TableText, 0x100> MakeCbSyntax() {
  constexpr std::array<TableText, 8> registers{"b", "c", "d", "e", "h", "l", "(hl)", "a"};
  constexpr std::array<TableText, 8> shifts{"rlc\t", "rrc\t", "rl\t", "rr\t",
                                            "sla\t", "sra\t", "swap\t", "srl\t"};
  constexpr std::array<TableText, 4> bits{"", "bit\t", "res\t", "set\t"};
  std::array<TableText, 0x100> table{};
  for (int selector = 0; selector < 0x100; ++selector) {
    TableText text = selector < 0x40 ? shifts[(selector >> 3) & 7] : bits[selector >> 6];
    if (selector >= 0x40) {
      text.chars[text.size++] = static_cast<char>('0' + ((selector >> 3) & 7));
      text.chars[text.size++] = ',';
    }
    const TableText& reg = registers[selector & 7];
    for (std::size_t i = 0; i < reg.size; ++i) text.chars[text.size++] = reg.chars[i];
    table[selector] = text;
  }
  return table;
}

}  // namespace syntax_detail

inline constexpr std::array<TableText, 0x100> kCbSyntax = syntax_detail::MakeCbSyntax();

static_assert(SpellsEveryCbText(kCbSyntax), "every CB spelling has the decoder's mnemonic");

}  // namespace gbtrox
