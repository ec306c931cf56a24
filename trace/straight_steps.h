// What the tracer's walk without registers makes of each opcode: the kind
// of step it is, and, for the loop over straight code, its length and
// whether it is to be looked at.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "decoder/decoder.h"
#include "decoder/tables.h"

namespace gbtrox {

// What the walk without registers makes of an opcode.
enum StepKind : std::uint8_t {
  kPlain,      // on to the next instruction, whatever the registers hold
  kChecked,    // the same unless its operand names IE or its address (kNamesInterruptEnable)
  kFlow,       // a jump, call, return, halt or stop
  kUndefined,  // a value the CPU does not define
};

// Loads of IE's address (or of a half of it) into a register, and writes to
// IE by its address in the instruction. ei is checked too: it enables
// interrupts.
constexpr bool IsChecked(std::uint8_t opcode) {
  switch (opcode) {
    case 0xEA:  // ld (nnnn),a
    case 0xE0:  // ld (FF00+n),a
    case 0x01: case 0x11: case 0x21:  // ld bc,nnnn ; ld de,nnnn ; ld hl,nnnn
    case 0x0E: case 0x16: case 0x1E: case 0x26: case 0x2E:  // ld c,n ; ld d,n ; ld e,n ; ld h,n ; ld l,n
    case 0xFB:  // ei
      return true;
    default:
      return false;
  }
}

consteval std::array<std::uint8_t, 0x100> MakeStepKinds() {
  std::array<std::uint8_t, 0x100> kinds{};
  for (unsigned opcode = 0; opcode < 0x100; ++opcode) {
    const FlowKind flow = PrimaryTable[opcode].Flow;
    kinds[opcode] = flow == FlowKind::Undefined ? kUndefined
                    : flow != FlowKind::None    ? kFlow
                    : IsChecked(static_cast<std::uint8_t>(opcode)) ? kChecked
                                                                    : kPlain;
  }
  return kinds;
}

constexpr std::array<std::uint8_t, 0x100> kStepKinds = MakeStepKinds();

// What the loop over straight code (Tracer::WalkStraight) does with an
// opcode, in five bits: the instruction's length, 0 for one left to the
// step that may need the registers, whether it is to be looked at in the
// loop (a checked one, a conditional jump), and whether so whatever its
// operand (all but the checked ones other than ei, which concern
// interrupts only with an operand that begins with FF).
enum StraightStep : std::uint8_t {
  kStraightLength = 0x3,
  kNotStraight = 0x0,
  kStraightChecked = 0x4,
  kStraightJump = 0x8,
  kStraightLookAlways = 0x10,
};

consteval std::array<std::uint8_t, 0x100> MakeStraightSteps() {
  std::array<std::uint8_t, 0x100> steps{};
  for (unsigned opcode = 0; opcode < 0x100; ++opcode) {
    const auto length = detail::kLengths[opcode];
    const FlowKind flow = PrimaryTable[opcode].Flow;
    if (kStepKinds[opcode] == kPlain) {
      steps[opcode] = length;
    } else if (kStepKinds[opcode] == kChecked) {
      steps[opcode] = length | kStraightChecked | (opcode == 0xFB ? kStraightLookAlways : 0);
    } else if (flow == FlowKind::ConditionalJump) {
      steps[opcode] = length | kStraightJump | kStraightLookAlways;
    } else {
      steps[opcode] = kNotStraight | kStraightLookAlways;
    }
  }
  return steps;
}

constexpr std::array<std::uint8_t, 0x100> kStraightSteps = MakeStraightSteps();
// WalkStraight reads the last two bits as 0 or 1 by shifts alone.
static_assert(kStraightChecked == 1 << 2 && kStraightLookAlways == 1 << 4 &&
              std::ranges::all_of(kStraightSteps, [](std::uint8_t step) { return step < 1 << 5; }));

}  // namespace gbtrox
