// Fixed-width hexadecimal writing shared by the decoder and the listing.
#pragma once

#include <array>
#include <cstdint>

#include "decoder/opcode_entry.h"

namespace gbtrox {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

namespace detail {

consteval std::array<ByteField, 256> MakeHexPairs() {
  std::array<ByteField, 256> pairs{};
  for (std::size_t value = 0; value < pairs.size(); ++value) {
    pairs[value] = {kHexDigits[value >> 4], kHexDigits[value & 0x0F]};
  }
  return pairs;
}

}  // namespace detail

// "00" to "FF", so that a byte becomes its two digits in one load.
inline constexpr std::array<ByteField, 256> kHexPairs = detail::MakeHexPairs();

// One byte as exactly two uppercase hexadecimal digits.
constexpr ByteField AddZeros(std::uint8_t value) { return kHexPairs[value]; }

// Writes the uppercase hexadecimal digits of value, at least min_digits of
// them (zero-filled on the left), and returns the end of what it wrote.
constexpr char* WriteHex(std::uint64_t value, int min_digits, char* out) {
  int digits = 1;
  while (digits < 16 && (value >> (4 * digits)) != 0) ++digits;
  if (digits < min_digits) digits = min_digits;
  for (int i = digits - 1; i >= 0; --i) {
    *out++ = kHexDigits[(value >> (4 * i)) & 0x0F];
  }
  return out;
}

// A value of up to 16 bits as exactly four digits, from the pairs table.
constexpr char* WriteHex4(std::uint16_t value, char* out) {
  const ByteField high = kHexPairs[value >> 8];
  const ByteField low = kHexPairs[value & 0xFF];
  out[0] = high[0];
  out[1] = high[1];
  out[2] = low[0];
  out[3] = low[1];
  return out + 4;
}

// A value in at least min_digits digits, the common case of two digits for
// a byte from the pairs table.
constexpr char* WriteHexAtLeast(std::uint64_t value, int min_digits, char* out) {
  if (min_digits == 2 && value < 0x100) {
    out[0] = kHexPairs[value][0];
    out[1] = kHexPairs[value][1];
    return out + 2;
  }
  return WriteHex(value, min_digits, out);
}

// A relative jump target: four digits at least, more when the target needs
// them. A target before the start of the file is written as "-" and the
// digits of its distance from offset 0.
constexpr char* AddZeros2(std::int64_t target, char* out) {
  if (target < 0) {
    *out++ = '-';
    return WriteHex(static_cast<std::uint64_t>(-target), 4, out);
  }
  return WriteHex(static_cast<std::uint64_t>(target), 4, out);
}

}  // namespace gbtrox
