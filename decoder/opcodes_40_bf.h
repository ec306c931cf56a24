// Primary opcodes 40-BF: the one-byte register loads, halt, and the 8-bit
// arithmetic and logic on the accumulator. Every row is NoOperand with an
// empty After text and no operand, so a row gives only its complete
// instruction text; every row but halt goes on to the next instruction.
#pragma once

#include <array>

#include "decoder/opcode_entry.h"

namespace gbtrox {

using enum OperandForm;

// Describes opcode values 40 to BF by position: the entry at index i belongs to opcode 40 + i, and
// nothing in a row states its own value. JoinPrimaryRanges in decoder/tables.h copies the rows in
// order behind those for 00-3F, so their place here decides which opcode gets which text. The
// compile-time checks there compare a row's operand kind with its form, flow and text, but not its
// register names with its position. Two swapped loads would therefore still compile. A dropped row
// moves the later ones down by one while size() stays 0x80, so the size assertion would not
// notice.
inline constexpr std::array<OpcodeEntry, 0x80> kOpcodes40ToBF{{
    /* 40 */ {"ld   b,b", NoOperand, ""}, {"ld   b,c", NoOperand, ""}, {"ld   b,d", NoOperand, ""}, {"ld   b,e", NoOperand, ""},
    /* 44 */ {"ld   b,h", NoOperand, ""}, {"ld   b,l", NoOperand, ""}, {"ld   b,(hl)", NoOperand, ""}, {"ld   b,a", NoOperand, ""},
    /* 48 */ {"ld   c,b", NoOperand, ""}, {"ld   c,c", NoOperand, ""}, {"ld   c,d", NoOperand, ""}, {"ld   c,e", NoOperand, ""},
    /* 4C */ {"ld   c,h", NoOperand, ""}, {"ld   c,l", NoOperand, ""}, {"ld   c,(hl)", NoOperand, ""}, {"ld   c,a", NoOperand, ""},
    /* 50 */ {"ld   d,b", NoOperand, ""}, {"ld   d,c", NoOperand, ""}, {"ld   d,d", NoOperand, ""}, {"ld   d,e", NoOperand, ""},
    /* 54 */ {"ld   d,h", NoOperand, ""}, {"ld   d,l", NoOperand, ""}, {"ld   d,(hl)", NoOperand, ""}, {"ld   d,a", NoOperand, ""},
    /* 58 */ {"ld   e,b", NoOperand, ""}, {"ld   e,c", NoOperand, ""}, {"ld   e,d", NoOperand, ""}, {"ld   e,e", NoOperand, ""},
    /* 5C */ {"ld   e,h", NoOperand, ""}, {"ld   e,l", NoOperand, ""}, {"ld   e,(hl)", NoOperand, ""}, {"ld   e,a", NoOperand, ""},
    /* 60 */ {"ld   h,b", NoOperand, ""}, {"ld   h,c", NoOperand, ""}, {"ld   h,d", NoOperand, ""}, {"ld   h,e", NoOperand, ""},
    /* 64 */ {"ld   h,h", NoOperand, ""}, {"ld   h,l", NoOperand, ""}, {"ld   h,(hl)", NoOperand, ""}, {"ld   h,a", NoOperand, ""},
    /* 68 */ {"ld   l,b", NoOperand, ""}, {"ld   l,c", NoOperand, ""}, {"ld   l,d", NoOperand, ""}, {"ld   l,e", NoOperand, ""},
    /* 6C */ {"ld   l,h", NoOperand, ""}, {"ld   l,l", NoOperand, ""}, {"ld   l,(hl)", NoOperand, ""}, {"ld   l,a", NoOperand, ""},
    /* 70 */ {"ld   (hl),b", NoOperand, ""}, {"ld   (hl),c", NoOperand, ""}, {"ld   (hl),d", NoOperand, ""}, {"ld   (hl),e", NoOperand, ""},
    /* 74 */ {"ld   (hl),h", NoOperand, ""}, {"ld   (hl),l", NoOperand, ""}, {"halt", NoOperand, "", OperandKind::None, FlowKind::Halt}, {"ld   (hl),a", NoOperand, ""},
    /* 78 */ {"ld   a,b", NoOperand, ""}, {"ld   a,c", NoOperand, ""}, {"ld   a,d", NoOperand, ""}, {"ld   a,e", NoOperand, ""},
    /* 7C */ {"ld   a,h", NoOperand, ""}, {"ld   a,l", NoOperand, ""}, {"ld   a,(hl)", NoOperand, ""}, {"ld   a,a", NoOperand, ""},
    /* 80 */ {"add  a,b", NoOperand, ""}, {"add  a,c", NoOperand, ""}, {"add  a,d", NoOperand, ""}, {"add  a,e", NoOperand, ""},
    /* 84 */ {"add  a,h", NoOperand, ""}, {"add  a,l", NoOperand, ""}, {"add  a,(hl)", NoOperand, ""}, {"add  a,a", NoOperand, ""},
    /* 88 */ {"adc  a,b", NoOperand, ""}, {"adc  a,c", NoOperand, ""}, {"adc  a,d", NoOperand, ""}, {"adc  a,e", NoOperand, ""},
    /* 8C */ {"adc  a,h", NoOperand, ""}, {"adc  a,l", NoOperand, ""}, {"adc  a,(hl)", NoOperand, ""}, {"adc  a,a", NoOperand, ""},
    /* 90 */ {"sub  b", NoOperand, ""}, {"sub  c", NoOperand, ""}, {"sub  d", NoOperand, ""}, {"sub  e", NoOperand, ""},
    /* 94 */ {"sub  h", NoOperand, ""}, {"sub  l", NoOperand, ""}, {"sub  (hl)", NoOperand, ""}, {"sub  a", NoOperand, ""},
    /* 98 */ {"sbc  a,b", NoOperand, ""}, {"sbc  a,c", NoOperand, ""}, {"sbc  a,d", NoOperand, ""}, {"sbc  a,e", NoOperand, ""},
    /* 9C */ {"sbc  a,h", NoOperand, ""}, {"sbc  a,l", NoOperand, ""}, {"sbc  a,(hl)", NoOperand, ""}, {"sbc  a,a", NoOperand, ""},
    /* A0 */ {"and  b", NoOperand, ""}, {"and  c", NoOperand, ""}, {"and  d", NoOperand, ""}, {"and  e", NoOperand, ""},
    /* A4 */ {"and  h", NoOperand, ""}, {"and  l", NoOperand, ""}, {"and  (hl)", NoOperand, ""}, {"and  a", NoOperand, ""},
    /* A8 */ {"xor  b", NoOperand, ""}, {"xor  c", NoOperand, ""}, {"xor  d", NoOperand, ""}, {"xor  e", NoOperand, ""},
    /* AC */ {"xor  h", NoOperand, ""}, {"xor  l", NoOperand, ""}, {"xor  (hl)", NoOperand, ""}, {"xor  a", NoOperand, ""},
    /* B0 */ {"or   b", NoOperand, ""}, {"or   c", NoOperand, ""}, {"or   d", NoOperand, ""}, {"or   e", NoOperand, ""},
    /* B4 */ {"or   h", NoOperand, ""}, {"or   l", NoOperand, ""}, {"or   (hl)", NoOperand, ""}, {"or   a", NoOperand, ""},
    /* B8 */ {"cp   b", NoOperand, ""}, {"cp   c", NoOperand, ""}, {"cp   d", NoOperand, ""}, {"cp   e", NoOperand, ""},
    /* BC */ {"cp   h", NoOperand, ""}, {"cp   l", NoOperand, ""}, {"cp   (hl)", NoOperand, ""}, {"cp   a", NoOperand, ""},
}};

}  // namespace gbtrox
