// The straight-line reading of a ROM: the instruction starts of each bank
// decoded from its first byte on. Where a path of the trace reaches one of
// them, the two read the same instructions from there on, so that the
// tracer takes the starts a word at a time rather than finding each from
// the one before.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/byte_bits.h"

namespace gbtrox {

// The starts, and those of them whose opcode `flagged` flags: where the
// tracer must look at an instruction rather than pass over it.
struct LinearReading {
  ByteBits starts;
  ByteBits flagged;
};

// Worked out on up to eight threads at once for a large ROM (the banks are
// independent, and each lies in words of bits of its own), here where no
// thread can be had.
LinearReading LinearStarts(std::span<const std::uint8_t> rom,
                           const std::array<bool, 0x100>& flagged);

}  // namespace gbtrox
