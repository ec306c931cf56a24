// What each primary opcode does to the few registers and memory writes
// that a bank selection is made with: the tracer's own model of the CPU.
// Where control goes (the flow kind, the rst vector) is the decoder's
// record (PrimaryTable); this table adds only what the tracer follows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gbtrox {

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

struct RegisterEffects {
  RegisterEffect a = RegisterEffect::Keeps;
  RegisterEffect hl = RegisterEffect::Keeps;
  MemoryWrite write = MemoryWrite::None;
};

namespace detail {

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

consteval std::array<RegisterEffects, 0x100> MakeEffectTable() {
  std::array<RegisterEffects, 0x100> table{};
  for (const EffectRow& row : kEffectRows) {
    for (unsigned opcode = row.first; opcode <= row.last; ++opcode) {
      table[opcode].a = row.a;
      table[opcode].hl = row.hl;
      table[opcode].write = row.write;
    }
  }
  return table;
}

}  // namespace detail

inline constexpr std::array<RegisterEffects, 0x100> kRegisterEffects = detail::MakeEffectTable();

}  // namespace gbtrox
