// What each primary opcode does to the flow of control and to the few
// registers that a bank selection is made with. The code tracer reads these
// records; the instruction lengths and operand forms stay in PrimaryTable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "decoder/tables.h"

namespace gbtrox {

// Where the CPU goes after an instruction.
enum class FlowKind : std::uint8_t {
  None,               // on to the next instruction
  Jump,               // to its target only (jr, jp)
  ConditionalJump,    // to its target or on
  Call,               // to its target, and on once it returns
  ConditionalCall,    // to its target or on
  Restart,            // rst: a call to the vector in the record
  Return,             // ret, reti: back to a caller unknown here
  ConditionalReturn,  // back, or on
  JumpIndirect,       // jp hl: to a target unknown here
  Stop,               // stop
  Halt,               // halt: on, once an interrupt wakes the CPU
  Undefined,          // a value the CPU does not define
};

// What an instruction leaves in a or in hl.
enum class RegisterEffect : std::uint8_t {
  Keeps,      // the register is unchanged
  Immediate,  // the register takes the instruction's immediate operand
  Changes,    // the register takes a value unknown here
};

// A write to memory whose address the tracer may know: an absolute address,
// or hl as it stood before the instruction.
enum class MemoryWrite : std::uint8_t {
  None,
  AToAbsolute,   // ld (nnnn),a
  ImmediateAtHl, // ld (hl),n
  AAtHl,         // ld (hl),a and ldi/ldd (hl),a
  OtherAtHl,     // ld (hl),r of a register other than a
};

struct FlowEntry {
  FlowKind kind = FlowKind::None;
  std::uint8_t vector = 0;  // the target of rst
  RegisterEffect a = RegisterEffect::Keeps;
  RegisterEffect hl = RegisterEffect::Keeps;
  MemoryWrite write = MemoryWrite::None;
};

namespace detail {

struct FlowRow {
  std::uint8_t opcode;
  FlowKind kind;
};

// Every opcode that does not simply go on to the next one.
inline constexpr FlowRow kFlowRows[] = {
    {0x10, FlowKind::Stop},
    {0x18, FlowKind::Jump},            {0xC3, FlowKind::Jump},
    {0x20, FlowKind::ConditionalJump}, {0x28, FlowKind::ConditionalJump},
    {0x30, FlowKind::ConditionalJump}, {0x38, FlowKind::ConditionalJump},
    {0xC2, FlowKind::ConditionalJump}, {0xCA, FlowKind::ConditionalJump},
    {0xD2, FlowKind::ConditionalJump}, {0xDA, FlowKind::ConditionalJump},
    {0xCD, FlowKind::Call},
    {0xC4, FlowKind::ConditionalCall}, {0xCC, FlowKind::ConditionalCall},
    {0xD4, FlowKind::ConditionalCall}, {0xDC, FlowKind::ConditionalCall},
    {0xC7, FlowKind::Restart},         {0xCF, FlowKind::Restart},
    {0xD7, FlowKind::Restart},         {0xDF, FlowKind::Restart},
    {0xE7, FlowKind::Restart},         {0xEF, FlowKind::Restart},
    {0xF7, FlowKind::Restart},         {0xFF, FlowKind::Restart},
    {0xC9, FlowKind::Return},          {0xD9, FlowKind::Return},
    {0xC0, FlowKind::ConditionalReturn}, {0xC8, FlowKind::ConditionalReturn},
    {0xD0, FlowKind::ConditionalReturn}, {0xD8, FlowKind::ConditionalReturn},
    {0xE9, FlowKind::JumpIndirect},
    {0x76, FlowKind::Halt},
    {0xD3, FlowKind::Undefined}, {0xDB, FlowKind::Undefined}, {0xDD, FlowKind::Undefined},
    {0xE3, FlowKind::Undefined}, {0xE4, FlowKind::Undefined}, {0xEB, FlowKind::Undefined},
    {0xEC, FlowKind::Undefined}, {0xED, FlowKind::Undefined}, {0xF4, FlowKind::Undefined},
    {0xFC, FlowKind::Undefined}, {0xFD, FlowKind::Undefined},
};

// The restart vectors, in the order of their opcodes C7, CF ... FF.
inline constexpr std::uint8_t kRestartVectors[] = {0x00, 0x08, 0x10, 0x18,
                                                   0x20, 0x28, 0x30, 0x38};

// A run of opcodes with the same effect on a, hl and memory.
struct EffectRow {
  std::uint8_t first;
  std::uint8_t last;
  RegisterEffect a;
  RegisterEffect hl;
  MemoryWrite write;
};

using enum RegisterEffect;
using enum MemoryWrite;

// Every opcode that changes a or hl or writes where a bank may be selected.
// Loads of a from h or l (7C, 7D) are taken as unknown values: the tracer
// follows a and hl only as far as the patterns of a bank selection need.
inline constexpr EffectRow kEffectRows[] = {
    {0x3E, 0x3E, Immediate, Keeps, None},       // ld a,n
    {0x21, 0x21, Keeps, Immediate, None},       // ld hl,nnnn
    {0xEA, 0xEA, Keeps, Keeps, AToAbsolute},    // ld (nnnn),a
    {0x36, 0x36, Keeps, Keeps, ImmediateAtHl},  // ld (hl),n
    {0x77, 0x77, Keeps, Keeps, AAtHl},          // ld (hl),a
    {0x22, 0x22, Keeps, Changes, AAtHl},        // ldi (hl),a
    {0x32, 0x32, Keeps, Changes, AAtHl},        // ldd (hl),a
    {0x70, 0x75, Keeps, Keeps, OtherAtHl},      // ld (hl),b .. ld (hl),l
    {0x07, 0x07, Changes, Keeps, None},         // rlca
    {0x0F, 0x0F, Changes, Keeps, None},         // rrca
    {0x17, 0x17, Changes, Keeps, None},         // rla
    {0x1F, 0x1F, Changes, Keeps, None},         // rra
    {0x27, 0x27, Changes, Keeps, None},         // daa
    {0x2F, 0x2F, Changes, Keeps, None},         // cpl
    {0x0A, 0x0A, Changes, Keeps, None},         // ld a,(bc)
    {0x1A, 0x1A, Changes, Keeps, None},         // ld a,(de)
    {0x2A, 0x2A, Changes, Changes, None},       // ldi a,(hl)
    {0x3A, 0x3A, Changes, Changes, None},       // ldd a,(hl)
    {0x3C, 0x3D, Changes, Keeps, None},         // inc a, dec a
    {0x78, 0x7E, Changes, Keeps, None},         // ld a,b .. ld a,(hl)
    {0x80, 0xB7, Changes, Keeps, None},         // add .. or: all but cp
    {0xC6, 0xC6, Changes, Keeps, None},         // add a,n
    {0xCE, 0xCE, Changes, Keeps, None},         // adc a,n
    {0xD6, 0xD6, Changes, Keeps, None},         // sub n
    {0xDE, 0xDE, Changes, Keeps, None},         // sbc a,n
    {0xE6, 0xE6, Changes, Keeps, None},         // and n
    {0xEE, 0xEE, Changes, Keeps, None},         // xor n
    {0xF6, 0xF6, Changes, Keeps, None},         // or n
    {0xF0, 0xF0, Changes, Keeps, None},         // ld a,(FF00+n)
    {0xF2, 0xF2, Changes, Keeps, None},         // ld a,(FF00+c)
    {0xFA, 0xFA, Changes, Keeps, None},         // ld a,(nnnn)
    {0xF1, 0xF1, Changes, Keeps, None},         // pop af
    {0x09, 0x09, Keeps, Changes, None},         // add hl,bc
    {0x19, 0x19, Keeps, Changes, None},         // add hl,de
    {0x29, 0x29, Keeps, Changes, None},         // add hl,hl
    {0x39, 0x39, Keeps, Changes, None},         // add hl,sp
    {0x23, 0x23, Keeps, Changes, None},         // inc hl
    {0x2B, 0x2B, Keeps, Changes, None},         // dec hl
    {0x24, 0x26, Keeps, Changes, None},         // inc h, dec h, ld h,n
    {0x2C, 0x2E, Keeps, Changes, None},         // inc l, dec l, ld l,n
    {0x60, 0x6F, Keeps, Changes, None},         // ld h,r and ld l,r
    {0xE1, 0xE1, Keeps, Changes, None},         // pop hl
    {0xF8, 0xF8, Keeps, Changes, None},         // ld hl,sp+n
    // The CB page shifts, rotates and sets bits of a, h and l; the tracer
    // does not tell its rows apart.
    {0xCB, 0xCB, Changes, Changes, None},
};

consteval std::array<FlowEntry, 0x100> MakeFlowTable() {
  std::array<FlowEntry, 0x100> table{};
  for (const FlowRow& row : kFlowRows) table[row.opcode].kind = row.kind;
  for (std::size_t i = 0; i < std::size(kRestartVectors); ++i) {
    table[0xC7 + 8 * i].vector = kRestartVectors[i];
  }
  for (const EffectRow& row : kEffectRows) {
    for (unsigned opcode = row.first; opcode <= row.last; ++opcode) {
      table[opcode].a = row.a;
      table[opcode].hl = row.hl;
      table[opcode].write = row.write;
    }
  }
  return table;
}

consteval bool UndefinedRowsMatchTheDecoder() {
  constexpr std::array<FlowEntry, 0x100> table = MakeFlowTable();
  for (std::size_t opcode = 0; opcode < table.size(); ++opcode) {
    const bool undefined = PrimaryTable[opcode].Before.view() == "Undefined Opcode";
    if (undefined != (table[opcode].kind == FlowKind::Undefined)) return false;
  }
  return true;
}

}  // namespace detail

inline constexpr std::array<FlowEntry, 0x100> kFlowTable = detail::MakeFlowTable();

static_assert(detail::UndefinedRowsMatchTheDecoder(),
              "the undefined flow rows are the decoder's undefined opcodes");

}  // namespace gbtrox
