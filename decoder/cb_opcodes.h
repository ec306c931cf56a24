// The second opcode page, selected by the byte after the prefix CB:
// rotates, shifts and swap (00-3F), then bit, res and set (40-FF).
// Every selector has a text; none is undefined.
#pragma once

#include <array>

#include "decoder/opcode_entry.h"

namespace gbtrox {

inline constexpr std::array<TableText, 0x100> kCbOpcodes{{
    /* 00 */ "rlc  b", "rlc  c", "rlc  d", "rlc  e", "rlc  h", "rlc  l", "rlc  (hl)", "rlc  a",
    /* 08 */ "rrc  b", "rrc  c", "rrc  d", "rrc  e", "rrc  h", "rrc  l", "rrc  (hl)", "rrc  a",
    /* 10 */ "rl   b", "rl   c", "rl   d", "rl   e", "rl   h", "rl   l", "rl   (hl)", "rl   a",
    /* 18 */ "rr   b", "rr   c", "rr   d", "rr   e", "rr   h", "rr   l", "rr   (hl)", "rr   a",
    /* 20 */ "sla  b", "sla  c", "sla  d", "sla  e", "sla  h", "sla  l", "sla  (hl)", "sla  a",
    /* 28 */ "sra  b", "sra  c", "sra  d", "sra  e", "sra  h", "sra  l", "sra  (hl)", "sra  a",
    /* 30 */ "swap b", "swap c", "swap d", "swap e", "swap h", "swap l", "swap (hl)", "swap a",
    /* 38 */ "srl  b", "srl  c", "srl  d", "srl  e", "srl  h", "srl  l", "srl  (hl)", "srl  a",
    /* 40 */ "bit  0,b", "bit  0,c", "bit  0,d", "bit  0,e", "bit  0,h", "bit  0,l", "bit  0,(hl)", "bit  0,a",
    /* 48 */ "bit  1,b", "bit  1,c", "bit  1,d", "bit  1,e", "bit  1,h", "bit  1,l", "bit  1,(hl)", "bit  1,a",
    /* 50 */ "bit  2,b", "bit  2,c", "bit  2,d", "bit  2,e", "bit  2,h", "bit  2,l", "bit  2,(hl)", "bit  2,a",
    /* 58 */ "bit  3,b", "bit  3,c", "bit  3,d", "bit  3,e", "bit  3,h", "bit  3,l", "bit  3,(hl)", "bit  3,a",
    /* 60 */ "bit  4,b", "bit  4,c", "bit  4,d", "bit  4,e", "bit  4,h", "bit  4,l", "bit  4,(hl)", "bit  4,a",
    /* 68 */ "bit  5,b", "bit  5,c", "bit  5,d", "bit  5,e", "bit  5,h", "bit  5,l", "bit  5,(hl)", "bit  5,a",
    /* 70 */ "bit  6,b", "bit  6,c", "bit  6,d", "bit  6,e", "bit  6,h", "bit  6,l", "bit  6,(hl)", "bit  6,a",
    /* 78 */ "bit  7,b", "bit  7,c", "bit  7,d", "bit  7,e", "bit  7,h", "bit  7,l", "bit  7,(hl)", "bit  7,a",
    /* 80 */ "res  0,b", "res  0,c", "res  0,d", "res  0,e", "res  0,h", "res  0,l", "res  0,(hl)", "res  0,a",
    /* 88 */ "res  1,b", "res  1,c", "res  1,d", "res  1,e", "res  1,h", "res  1,l", "res  1,(hl)", "res  1,a",
    /* 90 */ "res  2,b", "res  2,c", "res  2,d", "res  2,e", "res  2,h", "res  2,l", "res  2,(hl)", "res  2,a",
    /* 98 */ "res  3,b", "res  3,c", "res  3,d", "res  3,e", "res  3,h", "res  3,l", "res  3,(hl)", "res  3,a",
    /* A0 */ "res  4,b", "res  4,c", "res  4,d", "res  4,e", "res  4,h", "res  4,l", "res  4,(hl)", "res  4,a",
    /* A8 */ "res  5,b", "res  5,c", "res  5,d", "res  5,e", "res  5,h", "res  5,l", "res  5,(hl)", "res  5,a",
    /* B0 */ "res  6,b", "res  6,c", "res  6,d", "res  6,e", "res  6,h", "res  6,l", "res  6,(hl)", "res  6,a",
    /* B8 */ "res  7,b", "res  7,c", "res  7,d", "res  7,e", "res  7,h", "res  7,l", "res  7,(hl)", "res  7,a",
    /* C0 */ "set  0,b", "set  0,c", "set  0,d", "set  0,e", "set  0,h", "set  0,l", "set  0,(hl)", "set  0,a",
    /* C8 */ "set  1,b", "set  1,c", "set  1,d", "set  1,e", "set  1,h", "set  1,l", "set  1,(hl)", "set  1,a",
    /* D0 */ "set  2,b", "set  2,c", "set  2,d", "set  2,e", "set  2,h", "set  2,l", "set  2,(hl)", "set  2,a",
    /* D8 */ "set  3,b", "set  3,c", "set  3,d", "set  3,e", "set  3,h", "set  3,l", "set  3,(hl)", "set  3,a",
    /* E0 */ "set  4,b", "set  4,c", "set  4,d", "set  4,e", "set  4,h", "set  4,l", "set  4,(hl)", "set  4,a",
    /* E8 */ "set  5,b", "set  5,c", "set  5,d", "set  5,e", "set  5,h", "set  5,l", "set  5,(hl)", "set  5,a",
    /* F0 */ "set  6,b", "set  6,c", "set  6,d", "set  6,e", "set  6,h", "set  6,l", "set  6,(hl)", "set  6,a",
    /* F8 */ "set  7,b", "set  7,c", "set  7,d", "set  7,e", "set  7,h", "set  7,l", "set  7,(hl)", "set  7,a",
}};

}  // namespace gbtrox
