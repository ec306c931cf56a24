// What each primary opcode does to registers, flags, memory and the stack,
// as the tracer models it: one row per opcode, built from the CPU's encoding
// grid. Where control goes is the decoder's record (PrimaryTable).
#pragma once

#include <array>
#include <cstdint>

#include "decoder/tables.h"

namespace gbtrox {

enum class Effect : std::uint8_t {
  None,         // nop, di, halt, stop and the jumps, calls and returns
  Load,         // ld x,y: registers by their code, 6 the memory at hl
  LoadImm8,     // ld x,n
  LoadImm16,    // ld pair x,nn (x 3: sp)
  Inc8,         // inc x
  Dec8,         // dec x
  Inc16,        // inc pair x
  Dec16,        // dec pair x
  AddHl,        // add hl,pair x
  Alu,          // operation x (add adc sub sbc and xor or cp) with register y, 8 the immediate
  LoadAFrom,    // ld a,(pointer x): 0 bc, 1 de, 2 hl+, 3 hl-
  StoreATo,     // ld (pointer x),a
  LoadAAbs,     // ld a,(nn)
  StoreAAbs,    // ld (nn),a
  LoadAHigh,    // ldh a,(n)
  StoreAHigh,   // ldh (n),a
  LoadAHighC,   // ld a,(FF00+c)
  StoreAHighC,  // ld (FF00+c),a
  RotateA,      // x: 0 rlca, 1 rrca, 2 rla, 3 rra
  Daa,
  Cpl,
  Scf,
  Ccf,
  Push,         // push pair x (3: af)
  Pop,          // pop pair x (3: af)
  AddSp,        // add sp,e
  LoadHlSp,     // ld hl,sp+e
  LoadSpHl,     // ld sp,hl
  StoreSp,      // ld (nn),sp
  EnableInterrupts,
  Cb,           // the prefix: the second byte says
};

enum AluOperation : std::uint8_t { kAdd, kAdc, kSub, kSbc, kAnd, kXor, kOr, kCp };

inline constexpr std::uint8_t kImmediateOperand = 8;

struct EffectRow {
  Effect effect = Effect::None;
  std::uint8_t x = 0;
  std::uint8_t y = 0;
};

namespace effect_detail {

consteval std::array<EffectRow, 0x100> MakeEffectTable() {
  std::array<EffectRow, 0x100> table{};
  auto set = [&table](unsigned opcode, Effect effect, unsigned x = 0, unsigned y = 0) {
    table[opcode] = {effect, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
  };
  for (unsigned code = 0; code < 8; ++code) {
    set(0x06 + 8 * code, Effect::LoadImm8, code);  // ld r,n
    set(0x04 + 8 * code, Effect::Inc8, code);      // inc r
    set(0x05 + 8 * code, Effect::Dec8, code);      // dec r
  }
  for (unsigned pair = 0; pair < 4; ++pair) {
    set(0x01 + 16 * pair, Effect::LoadImm16, pair);  // ld rr,nn
    set(0x03 + 16 * pair, Effect::Inc16, pair);      // inc rr
    set(0x0B + 16 * pair, Effect::Dec16, pair);      // dec rr
    set(0x09 + 16 * pair, Effect::AddHl, pair);      // add hl,rr
    set(0x02 + 16 * pair, Effect::StoreATo, pair);   // ld (bc),a (de) (hl+) (hl-)
    set(0x0A + 16 * pair, Effect::LoadAFrom, pair);  // ld a,(bc) (de) (hl+) (hl-)
    set(0xC1 + 16 * pair, Effect::Pop, pair);        // pop bc de hl af
    set(0xC5 + 16 * pair, Effect::Push, pair);       // push bc de hl af
  }
  for (unsigned rotate = 0; rotate < 4; ++rotate) set(0x07 + 8 * rotate, Effect::RotateA, rotate);
  set(0x27, Effect::Daa);
  set(0x2F, Effect::Cpl);
  set(0x37, Effect::Scf);
  set(0x3F, Effect::Ccf);
  set(0x08, Effect::StoreSp);
  for (unsigned opcode = 0x40; opcode < 0x80; ++opcode) {
    if (opcode != 0x76) set(opcode, Effect::Load, (opcode >> 3) & 7, opcode & 7);
  }
  for (unsigned opcode = 0x80; opcode < 0xC0; ++opcode) {
    set(opcode, Effect::Alu, (opcode >> 3) & 7, opcode & 7);
  }
  for (unsigned operation = 0; operation < 8; ++operation) {
    set(0xC6 + 8 * operation, Effect::Alu, operation, kImmediateOperand);  // add a,n .. cp n
  }
  set(0xE0, Effect::StoreAHigh);
  set(0xF0, Effect::LoadAHigh);
  set(0xE2, Effect::StoreAHighC);
  set(0xF2, Effect::LoadAHighC);
  set(0xEA, Effect::StoreAAbs);
  set(0xFA, Effect::LoadAAbs);
  set(0xE8, Effect::AddSp);
  set(0xF8, Effect::LoadHlSp);
  set(0xF9, Effect::LoadSpHl);
  set(0xFB, Effect::EnableInterrupts);
  set(0xD9, Effect::EnableInterrupts);  // reti
  set(0xCB, Effect::Cb);
  return table;
}

// Registers an effect writes, one bit per register code (bit 6: the flags).
consteval std::array<std::uint8_t, 0x100> MakeWrittenRegisters(
    const std::array<EffectRow, 0x100>& table) {
  std::array<std::uint8_t, 0x100> written{};
  constexpr std::uint8_t kFlagsBit = 1 << kAtHl;
  constexpr std::uint8_t kAll = 0xFF;
  for (unsigned opcode = 0; opcode < 0x100; ++opcode) {
    const EffectRow& row = table[opcode];
    auto reg = [](unsigned code) -> std::uint8_t {
      return static_cast<std::uint8_t>(code == kAtHl ? 0u : 1u << code);
    };
    auto pair = [](unsigned code) -> std::uint8_t {
      return static_cast<std::uint8_t>(code == 3 ? 1u << kA | 1u << kAtHl : 3u << (2 * code));
    };
    std::uint8_t bits = 0;
    switch (row.effect) {
      case Effect::Load:
      case Effect::LoadImm8: bits = reg(row.x); break;
      case Effect::Inc8:
      case Effect::Dec8: bits = reg(row.x) | kFlagsBit; break;
      case Effect::LoadImm16:
      case Effect::Inc16:
      case Effect::Dec16: bits = row.x == 3 ? 0 : pair(row.x); break;
      case Effect::AddHl: bits = pair(kHl) | kFlagsBit; break;
      case Effect::Alu: bits = (row.x == kCp ? 0 : 1 << kA) | kFlagsBit; break;
      case Effect::LoadAFrom: bits = 1 << kA | (row.x >= 2 ? pair(kHl) : 0); break;
      case Effect::StoreATo: bits = row.x >= 2 ? pair(kHl) : 0; break;
      case Effect::LoadAAbs:
      case Effect::LoadAHigh:
      case Effect::LoadAHighC: bits = 1 << kA; break;
      case Effect::RotateA:
      case Effect::Daa:
      case Effect::Cpl: bits = 1 << kA | kFlagsBit; break;
      case Effect::Scf:
      case Effect::Ccf:
      case Effect::AddSp: bits = kFlagsBit; break;
      case Effect::Pop: bits = pair(row.x); break;
      case Effect::LoadHlSp: bits = pair(kHl) | kFlagsBit; break;
      case Effect::Cb: bits = kAll; break;
      default: break;
    }
    written[opcode] = bits;
  }
  return written;
}

}  // namespace effect_detail

inline constexpr std::array<EffectRow, 0x100> kEffectTable = effect_detail::MakeEffectTable();

// The registers (bit per code, bit 6 the flags) each opcode may change.
inline constexpr std::array<std::uint8_t, 0x100> kWrittenRegisters =
    effect_detail::MakeWrittenRegisters(kEffectTable);

// The rows agree with the flow table: an opcode with an effect goes on to
// the next instruction, except reti, which returns.
consteval bool EffectsOnlyOnStraightOpcodes() {
  for (unsigned opcode = 0; opcode < 0x100; ++opcode) {
    if (kEffectTable[opcode].effect == Effect::None || opcode == 0xD9) continue;
    if (PrimaryTable[opcode].Flow != FlowKind::None) return false;
  }
  return true;
}
static_assert(EffectsOnlyOnStraightOpcodes(), "only straight-line opcodes have effects");

}  // namespace gbtrox
