// Which instructions of a word of straight code the tracer must look at:
// those that are not plain steps (kStraightLookAlways) and the checked ones
// whose operand begins with FF. The tracer asks for a whole word at a time
// and keeps the bits of the instructions that start there.
#pragma once

#include <cstdint>

namespace gbtrox {

// Of the instructions that start at the bits of `starts`, those to be looked
// at: bit i when bytes[i], read as an opcode with bytes[i + 1] as the first
// byte of its operand, is. Reads up to bytes[64]. With the processor's
// vector instructions where it has them, for the whole word at once.
std::uint64_t StraightLookMask(const std::uint8_t* bytes, std::uint64_t starts);

// The same a start at a time, and whether StraightLookMask uses vector
// instructions here: for the tests, which hold the two side by side.
std::uint64_t StraightLookMaskByStarts(const std::uint8_t* bytes, std::uint64_t starts);
bool StraightLookMaskIsVectorized();

}  // namespace gbtrox
