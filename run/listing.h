// The listing: four header lines, then one line per instruction, each line
// ended by CR LF.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "decoder/hex_text.h"
#include "decoder/opcode_entry.h"

namespace gbtrox {

class OutputWriter;

// Which columns the header and the lines carry.
struct ListingOptions {
  bool Hex = true;
  bool Dec = true;
  bool Opc = true;
  bool Ins = true;
};

// Room a caller gives FormatListingLine. The columns are written with
// fixed-size moves that may reach past a line's end: the offsets of a ROM
// under 2 GiB (9 and 12 characters at most), the opcode column, and the
// instruction text with the slack of its copy.
inline constexpr std::size_t kListingLineRoom = 128;
static_assert(kListingLineRoom >= 9 + 12 + 11 + InstructionText::kLongestCopy);

inline constexpr std::string_view kLineEnd = "\r\n";

// The four header lines, each with its line end.
std::string ListingHeader(std::string_view rom_path, const ListingOptions& options);

// Writes them to the listing.
void WriteListingHeader(OutputWriter& out, std::string_view rom_path,
                        const ListingOptions& options);

namespace detail {

consteval std::array<ByteField, 100> MakeDecimalPairs() {
  std::array<ByteField, 100> pairs{};
  for (std::size_t value = 0; value < pairs.size(); ++value) {
    pairs[value] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
  }
  return pairs;
}

inline constexpr std::array<ByteField, 100> kDecimalPairs = MakeDecimalPairs();

// An offset column held as the digits of offset / kLowRange and the number
// offset % kLowRange. A walk moves on by one to three bytes a line, so the
// digits change only when the low part wraps; the low part is written as one
// pair from a table.
template <unsigned kBase, unsigned kLowRange, int kMinDigits>
class OffsetDigits {
 public:
  static_assert(kLowRange == kBase * kBase, "the low part is exactly two digits");

  void Set(std::uint64_t offset) {
    low_ = static_cast<unsigned>(offset % kLowRange);
    std::uint64_t high = offset / kLowRange;
    char reversed[kCapacity];
    int count = 0;
    do {
      reversed[count++] = kHexDigits[high % kBase];
      high /= kBase;
    } while (high != 0);
    while (count < kMinDigits - 2) reversed[count++] = '0';
    size_ = count;
    for (int i = 0; i < count; ++i) high_[i] = reversed[count - 1 - i];
  }

  // delta is below kLowRange.
  void Advance(unsigned delta) {
    low_ += delta;
    if (low_ >= kLowRange) [[unlikely]] {
      low_ -= kLowRange;
      IncrementHigh();
    }
  }

  char* Write(char* __restrict out, const std::array<ByteField, kLowRange>& pairs) const {
    std::memcpy(out, high_.data(), kCapacity);
    out += size_;
    std::memcpy(out, pairs[low_].data(), 2);
    return out + 2;
  }

 private:
  // Enough for the digits of offset / kLowRange of any offset below 10^18.
  static constexpr int kCapacity = 16;
  static constexpr char kTopDigit = kHexDigits[kBase - 1];

  void IncrementHigh() {
    for (int i = size_ - 1; i >= 0; --i) {
      if (high_[i] != kTopDigit) {
        high_[i] = high_[i] == '9' ? 'A' : static_cast<char>(high_[i] + 1);
        return;
      }
      high_[i] = '0';
    }
    // All digits were the top digit: the column grows by one.
    std::memmove(high_.data() + 1, high_.data(), static_cast<std::size_t>(size_));
    high_[0] = '1';
    ++size_;
  }

  std::array<char, kCapacity> high_{};
  int size_ = 0;
  unsigned low_ = 0;
};

}  // namespace detail

// Makes listing lines. It remembers the offset of the last line, so that the
// offset columns of a walk are updated by the few bytes it moved on instead
// of being converted anew every line.
class ListingLineFormatter {
 public:
  explicit ListingLineFormatter(const ListingOptions& options) : options_(options) { Seek(0); }

  // Writes the line of the instruction that begins at the 1-based position,
  // without its line end, to out (which has kListingLineRoom characters of
  // room) and returns the end of the line.
  char* Format(std::int64_t position, const DecodedInstruction& instruction, char* __restrict out) {
    return WriteInstructionColumns(instruction, WriteOffsetColumns(position, out));
  }

  // The two halves of a line: the offsets, then the opcode bytes and the text.
  char* WriteOffsetColumns(std::int64_t position, char* __restrict out) {
    const auto offset = static_cast<std::uint64_t>(position - 1);
    const std::uint64_t delta = offset - offset_;
    if (delta != 0) {
      if (delta <= 3) [[likely]] {
        hex_.Advance(static_cast<unsigned>(delta));
        dec_.Advance(static_cast<unsigned>(delta));
        offset_ = offset;
      } else {
        Seek(offset);
      }
    }
    if (options_.Hex) {
      out = hex_.Write(out, kHexPairs);
      *out++ = ' ';
    }
    if (options_.Dec) {
      out = dec_.Write(out, detail::kDecimalPairs);
      *out++ = ' ';
      *out++ = ' ';
    }
    return out;
  }

  char* WriteInstructionColumns(const DecodedInstruction& instruction, char* __restrict out) const {
    if (options_.Opc) {
      std::memcpy(out, "                ", 16);
      std::memcpy(out, instruction.Byte1.data(), 2);
      std::memcpy(out + 3, instruction.Byte2.data(), 2);
      std::memcpy(out + 6, instruction.Byte3.data(), 2);
      out += 11;
    }
    if (options_.Ins) out = instruction.Text.CopyTo(out);
    return out;
  }

 private:
  void Seek(std::uint64_t offset) {
    offset_ = offset;
    hex_.Set(offset);
    dec_.Set(offset);
  }

  ListingOptions options_;
  std::uint64_t offset_ = 0;
  detail::OffsetDigits<16, 256, 5> hex_;   // at least 5 hexadecimal digits
  detail::OffsetDigits<10, 100, 6> dec_;   // at least 6 decimal digits
};

// The opcode and instruction columns of every instruction that is its
// opcode byte alone. Such lines differ only in their offsets, so the walk
// writes the rest of them from here: made once per opcode by the decoder and
// the formatter themselves, the lines stay exactly as they would be.
class OneByteInstructionColumns {
 public:
  static constexpr std::size_t kSlot = 32;  // 11 opcode characters and a table text

  explicit OneByteInstructionColumns(const ListingOptions& options);

  bool Has(std::uint8_t opcode) const { return sizes_[opcode] != kNone; }

  char* Write(std::uint8_t opcode, char* __restrict out) const {
    std::memcpy(out, columns_[opcode].data(), kSlot);
    return out + sizes_[opcode];
  }

 private:
  static constexpr std::uint8_t kNone = 0xFF;

  std::array<std::array<char, kSlot>, 256> columns_{};
  std::array<std::uint8_t, 256> sizes_{};
};

// A line of bytes that no path of the program reaches, in a traced
// listing: the offset columns as for an instruction, the bytes in the
// opcode column (as wide as an instruction's for up to three bytes, wider
// for more), and "db" with their values in the instruction column.
inline constexpr int kDataLineBytes = 8;
static_assert(kListingLineRoom >= 9 + 12 + (3 * kDataLineBytes + 2) + (5 + 3 * kDataLineBytes));

// Writes the opcode and instruction columns of count (1 to kDataLineBytes)
// bytes to out and returns the end of the line.
char* WriteDataColumns(const ListingOptions& options, const std::uint8_t* bytes, int count,
                       char* out);

// One line on its own, without the memory of a walk.
inline char* FormatListingLine(std::int64_t position, const DecodedInstruction& instruction,
                               const ListingOptions& options, char* out) {
  return ListingLineFormatter(options).Format(position, instruction, out);
}

// The same line as a string, for callers off the hot path.
std::string FormatListingLine(std::int64_t position, const DecodedInstruction& instruction,
                              const ListingOptions& options);

}  // namespace gbtrox
