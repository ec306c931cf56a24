// Primary opcodes C0-FF: returns, jumps, calls, restarts, stack, immediate
// arithmetic, high-page and absolute loads, the CB prefix, and the values
// the CPU leaves undefined.
#pragma once

#include <array>

#include "decoder/opcode_entry.h"

namespace gbtrox {

using enum OperandForm;

inline constexpr std::array<OpcodeEntry, 0x40> kOpcodesC0ToFF{{
    /* C0 */ {"ret  nz", NoOperand, ""},
    /* C1 */ {"pop  bc", NoOperand, ""},
    /* C2 */ {"jp   nz,", Imm16, ""},
    /* C3 */ {"jp   ", Imm16, ""},
    /* C4 */ {"call nz,", Imm16, ""},
    /* C5 */ {"push bc", NoOperand, ""},
    /* C6 */ {"add  a,", Imm8, ""},
    /* C7 */ {"rst  00H", NoOperand, ""},
    /* C8 */ {"ret  z", NoOperand, ""},
    /* C9 */ {"ret", NoOperand, ""},
    /* CA */ {"jp   z,", Imm16, ""},
    /* CB */ {"", CbPrefix, ""},
    /* CC */ {"call z,", Imm16, ""},
    /* CD */ {"call ", Imm16, ""},
    /* CE */ {"adc  a,", Imm8, ""},
    /* CF */ {"rst  08H", NoOperand, ""},
    /* D0 */ {"ret  nc", NoOperand, ""},
    /* D1 */ {"pop  de", NoOperand, ""},
    /* D2 */ {"jp   nc,", Imm16, ""},
    /* D3 */ {"Undefined Opcode", NoOperand, ""},
    /* D4 */ {"call nc,", Imm16, ""},
    /* D5 */ {"push de", NoOperand, ""},
    /* D6 */ {"sub  ", Imm8, ""},
    /* D7 */ {"rst  10H", NoOperand, ""},
    /* D8 */ {"ret  c", NoOperand, ""},
    /* D9 */ {"reti", NoOperand, ""},
    /* DA */ {"jp   c,", Imm16, ""},
    /* DB */ {"Undefined Opcode", NoOperand, ""},
    /* DC */ {"call c,", Imm16, ""},
    /* DD */ {"Undefined Opcode", NoOperand, ""},
    /* DE */ {"sbc  a,", Imm8, ""},
    /* DF */ {"rst  18H", NoOperand, ""},
    /* E0 */ {"ld   (FF00+", Imm8, "),a"},
    /* E1 */ {"pop  hl", NoOperand, ""},
    /* E2 */ {"ld   (FF00+c),a", NoOperand, ""},
    /* E3 */ {"Undefined Opcode", NoOperand, ""},
    /* E4 */ {"Undefined Opcode", NoOperand, ""},
    /* E5 */ {"push hl", NoOperand, ""},
    /* E6 */ {"and  ", Imm8, ""},
    /* E7 */ {"rst  20H", NoOperand, ""},
    /* E8 */ {"add  sp,+", Imm8, ""},
    /* E9 */ {"jp   hl", NoOperand, ""},
    /* EA */ {"ld   (", Imm16, "),a"},
    /* EB */ {"Undefined Opcode", NoOperand, ""},
    /* EC */ {"Undefined Opcode", NoOperand, ""},
    /* ED */ {"Undefined Opcode", NoOperand, ""},
    /* EE */ {"xor  ", Imm8, ""},
    /* EF */ {"rst  28H", NoOperand, ""},
    /* F0 */ {"ld   a,(FF00+", Imm8, ")"},
    /* F1 */ {"pop  af", NoOperand, ""},
    /* F2 */ {"ld   a,(FF00+c)", NoOperand, ""},
    /* F3 */ {"di", NoOperand, ""},
    /* F4 */ {"Undefined Opcode", NoOperand, ""},
    /* F5 */ {"push af", NoOperand, ""},
    /* F6 */ {"or   ", Imm8, ""},
    /* F7 */ {"rst  30H", NoOperand, ""},
    /* F8 */ {"ld   hl,sp+", Imm8, ""},
    /* F9 */ {"ld   sp,hl", NoOperand, ""},
    /* FA */ {"ld   a,(", Imm16, ")"},
    /* FB */ {"ei", NoOperand, ""},
    /* FC */ {"Undefined Opcode", NoOperand, ""},
    /* FD */ {"Undefined Opcode", NoOperand, ""},
    /* FE */ {"cp   ", Imm8, ""},
    /* FF */ {"rst  38H", NoOperand, ""},
}};

}  // namespace gbtrox
