// Which instructions of a word of straight code the tracer must look at:
// those that are not plain steps (kStraightLookAlways) and the checked ones
// whose operand begins with FF. The tracer asks for a whole word at a time
// and keeps the bits of the instructions that start there.
#pragma once

#include <cstdint>

namespace gbtrox {

// Bit i is set when bytes[i], read as an opcode with bytes[i + 1] as the
// first byte of its operand, is to be looked at. Reads bytes[0] to
// bytes[64]. With the processor's vector instructions where it has them.
std::uint64_t StraightLookMask(const std::uint8_t* bytes);

// The same a byte at a time, and whether StraightLookMask uses vector
// instructions here: for the tests, which hold the two side by side.
std::uint64_t StraightLookMaskByBytes(const std::uint8_t* bytes);
bool StraightLookMaskIsVectorized();

}  // namespace gbtrox
