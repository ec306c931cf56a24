// Primary opcodes C0-FF: returns, jumps, calls, restarts, stack, immediate
// arithmetic, high-page and absolute loads, the CB prefix, and the values
// the CPU leaves undefined.
#pragma once

#include <array>

#include "decoder/opcode_entry.h"

namespace gbtrox {

using enum OperandForm;

inline constexpr std::array<OpcodeEntry, 0x40> kOpcodesC0ToFF{{
    /* C0 */ {"ret  nz", NoOperand, "", OperandKind::None, FlowKind::ConditionalReturn},
    /* C1 */ {"pop  bc", NoOperand, ""},
    /* C2 */ {"jp   nz,", Imm16, "", OperandKind::Jump16, FlowKind::ConditionalJump},
    /* C3 */ {"jp   ", Imm16, "", OperandKind::Jump16, FlowKind::Jump},
    /* C4 */ {"call nz,", Imm16, "", OperandKind::Jump16, FlowKind::ConditionalCall},
    /* C5 */ {"push bc", NoOperand, ""},
    /* C6 */ {"add  a,", Imm8, "", OperandKind::Immediate8},
    /* C7 */ {"rst  00H", NoOperand, "", OperandKind::Vector, FlowKind::Restart, 0x00},
    /* C8 */ {"ret  z", NoOperand, "", OperandKind::None, FlowKind::ConditionalReturn},
    /* C9 */ {"ret", NoOperand, "", OperandKind::None, FlowKind::Return},
    /* CA */ {"jp   z,", Imm16, "", OperandKind::Jump16, FlowKind::ConditionalJump},
    /* CB */ {"", CbPrefix, "", OperandKind::CbSelector},
    /* CC */ {"call z,", Imm16, "", OperandKind::Jump16, FlowKind::ConditionalCall},
    /* CD */ {"call ", Imm16, "", OperandKind::Jump16, FlowKind::Call},
    /* CE */ {"adc  a,", Imm8, "", OperandKind::Immediate8},
    /* CF */ {"rst  08H", NoOperand, "", OperandKind::Vector, FlowKind::Restart, 0x08},
    /* D0 */ {"ret  nc", NoOperand, "", OperandKind::None, FlowKind::ConditionalReturn},
    /* D1 */ {"pop  de", NoOperand, ""},
    /* D2 */ {"jp   nc,", Imm16, "", OperandKind::Jump16, FlowKind::ConditionalJump},
    /* D3 */ {"Undefined Opcode", NoOperand, "", OperandKind::None, FlowKind::Undefined},
    /* D4 */ {"call nc,", Imm16, "", OperandKind::Jump16, FlowKind::ConditionalCall},
    /* D5 */ {"push de", NoOperand, ""},
    /* D6 */ {"sub  ", Imm8, "", OperandKind::Immediate8},
    /* D7 */ {"rst  10H", NoOperand, "", OperandKind::Vector, FlowKind::Restart, 0x10},
    /* D8 */ {"ret  c", NoOperand, "", OperandKind::None, FlowKind::ConditionalReturn},
    /* D9 */ {"reti", NoOperand, "", OperandKind::None, FlowKind::Return},
    /* DA */ {"jp   c,", Imm16, "", OperandKind::Jump16, FlowKind::ConditionalJump},
    /* DB */ {"Undefined Opcode", NoOperand, "", OperandKind::None, FlowKind::Undefined},
    /* DC */ {"call c,", Imm16, "", OperandKind::Jump16, FlowKind::ConditionalCall},
    /* DD */ {"Undefined Opcode", NoOperand, "", OperandKind::None, FlowKind::Undefined},
    /* DE */ {"sbc  a,", Imm8, "", OperandKind::Immediate8},
    /* DF */ {"rst  18H", NoOperand, "", OperandKind::Vector, FlowKind::Restart, 0x18},
    /* E0 */ {"ld   (FF00+", Imm8, "),a", OperandKind::HighPage8},
    /* E1 */ {"pop  hl", NoOperand, ""},
    /* E2 */ {"ld   (FF00+c),a", NoOperand, ""},
    /* E3 */ {"Undefined Opcode", NoOperand, "", OperandKind::None, FlowKind::Undefined},
    /* E4 */ {"Undefined Opcode", NoOperand, "", OperandKind::None, FlowKind::Undefined},
    /* E5 */ {"push hl", NoOperand, ""},
    /* E6 */ {"and  ", Imm8, "", OperandKind::Immediate8},
    /* E7 */ {"rst  20H", NoOperand, "", OperandKind::Vector, FlowKind::Restart, 0x20},
    /* E8 */ {"add  sp,+", Imm8, "", OperandKind::Offset8},
    /* E9 */ {"jp   hl", NoOperand, "", OperandKind::None, FlowKind::JumpIndirect},
    /* EA */ {"ld   (", Imm16, "),a", OperandKind::Address16},
    /* EB */ {"Undefined Opcode", NoOperand, "", OperandKind::None, FlowKind::Undefined},
    /* EC */ {"Undefined Opcode", NoOperand, "", OperandKind::None, FlowKind::Undefined},
    /* ED */ {"Undefined Opcode", NoOperand, "", OperandKind::None, FlowKind::Undefined},
    /* EE */ {"xor  ", Imm8, "", OperandKind::Immediate8},
    /* EF */ {"rst  28H", NoOperand, "", OperandKind::Vector, FlowKind::Restart, 0x28},
    /* F0 */ {"ld   a,(FF00+", Imm8, ")", OperandKind::HighPage8},
    /* F1 */ {"pop  af", NoOperand, ""},
    /* F2 */ {"ld   a,(FF00+c)", NoOperand, ""},
    /* F3 */ {"di", NoOperand, ""},
    /* F4 */ {"Undefined Opcode", NoOperand, "", OperandKind::None, FlowKind::Undefined},
    /* F5 */ {"push af", NoOperand, ""},
    /* F6 */ {"or   ", Imm8, "", OperandKind::Immediate8},
    /* F7 */ {"rst  30H", NoOperand, "", OperandKind::Vector, FlowKind::Restart, 0x30},
    /* F8 */ {"ld   hl,sp+", Imm8, "", OperandKind::Offset8},
    /* F9 */ {"ld   sp,hl", NoOperand, ""},
    /* FA */ {"ld   a,(", Imm16, ")", OperandKind::Address16},
    /* FB */ {"ei", NoOperand, ""},
    /* FC */ {"Undefined Opcode", NoOperand, "", OperandKind::None, FlowKind::Undefined},
    /* FD */ {"Undefined Opcode", NoOperand, "", OperandKind::None, FlowKind::Undefined},
    /* FE */ {"cp   ", Imm8, "", OperandKind::Immediate8},
    /* FF */ {"rst  38H", NoOperand, "", OperandKind::Vector, FlowKind::Restart, 0x38},
}};

}  // namespace gbtrox
