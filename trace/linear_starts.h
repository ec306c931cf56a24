// The straight-line reading of a ROM: the instruction starts of each bank
// decoded from its first byte on. Where a path of the trace reaches one of
// them, the two read the same instructions from there on, so that the
// tracer takes the starts a word at a time rather than finding each from
// the one before.
#pragma once

#include <cstdint>
#include <span>

#include "base/byte_bits.h"

namespace gbtrox {

// Worked out on up to four threads at once for a large ROM (the banks are
// independent, and each lies in words of bits of its own), here where no
// thread can be had.
ByteBits LinearStarts(std::span<const std::uint8_t> rom);

}  // namespace gbtrox
