// The listing: four header lines, then one line per instruction, each line
// ended by CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "decoder/hex_text.h"
#include "decoder/opcode_entry.h"

namespace gbtrox {

// Which columns the header and the lines carry.
struct ListingOptions {
  bool Hex = true;
  bool Dec = true;
  bool Opc = true;
  bool Ins = true;
};

// Room a caller gives FormatListingLine: the longest line for a ROM under
// 2 GiB is below 40 characters plus the instruction text, and the text is
// copied as one fixed-size block.
inline constexpr std::size_t kListingLineRoom = 128;

inline constexpr std::string_view kLineEnd = "\r\n";

// The four header lines, each with its line end.
std::string ListingHeader(std::string_view rom_path, const ListingOptions& options);

namespace detail {

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline char* WriteTwoDecimalDigits(std::uint32_t value, char* out) {
  std::memcpy(out, &kDigitPairs[2 * value], 2);
  return out + 2;
}

// At least six decimal digits, zero-filled on the left.
inline char* WriteDecimalOffset(std::uint64_t value, char* out) {
  if (value < 1'000'000) [[likely]] {
    const auto v = static_cast<std::uint32_t>(value);
    out = WriteTwoDecimalDigits(v / 10'000, out);
    out = WriteTwoDecimalDigits((v / 100) % 100, out);
    return WriteTwoDecimalDigits(v % 100, out);
  }
  char digits[20];
  int count = 0;
  while (value != 0) {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  while (count > 0) *out++ = digits[--count];
  return out;
}

// At least five hexadecimal digits, zero-filled on the left.
inline char* WriteHexOffset(std::uint64_t value, char* out) {
  if (value < 0x100000) [[likely]] {
    out[0] = kHexDigits[(value >> 16) & 0xF];
    out[1] = kHexDigits[(value >> 12) & 0xF];
    out[2] = kHexDigits[(value >> 8) & 0xF];
    out[3] = kHexDigits[(value >> 4) & 0xF];
    out[4] = kHexDigits[value & 0xF];
    return out + 5;
  }
  return WriteHex(value, 5, out);
}

}  // namespace detail

// Writes the line of the instruction that begins at the 1-based position,
// without its line end, to out (which has kListingLineRoom characters of
// room) and returns the end of the line.
inline char* FormatListingLine(std::int64_t position, const DecodedInstruction& instruction,
                               const ListingOptions& options, char* out) {
  const auto offset = static_cast<std::uint64_t>(position - 1);
  if (options.Hex) {
    out = detail::WriteHexOffset(offset, out);
    *out++ = ' ';
  }
  if (options.Dec) {
    out = detail::WriteDecimalOffset(offset, out);
    *out++ = ' ';
    *out++ = ' ';
  }
  if (options.Opc) {
    char column[11] = {instruction.Byte1[0], instruction.Byte1[1], ' ',
                       instruction.Byte2[0], instruction.Byte2[1], ' ',
                       instruction.Byte3[0], instruction.Byte3[1], ' ', ' ', ' '};
    std::memcpy(out, column, sizeof column);
    out += sizeof column;
  }
  if (options.Ins) {
    std::memcpy(out, instruction.Text.chars.data(), InstructionText::kCapacity);
    out += instruction.Text.size;
  }
  return out;
}

// The same line as a string, for callers off the hot path.
std::string FormatListingLine(std::int64_t position, const DecodedInstruction& instruction,
                              const ListingOptions& options);

}  // namespace gbtrox
