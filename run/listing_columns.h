// The columns of a listing line before its bytes: the offsets as the plain
// listing writes them, or, with bank addresses, the bank:address column in
// the place of the hexadecimal one. Each writes its columns for a 1-based
// position and returns their end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "decoder/bank_address.h"
#include "decoder/decoder.h"
#include "decoder/hex_text.h"
#include "run/listing.h"

namespace gbtrox {

// The four header lines with bank addresses; the title of the first column
// is ADDRESS.
std::string BankAddressListingHeader(std::string_view rom_path, const ListingOptions& options,
                                     int bank_digits);

// Writes "BB:AAAA" for a file offset and returns its end.
char* WriteBankAddress(std::int64_t offset, int bank_digits, char* out);

// HEX and DEC, as the options ask.
class FileOffsetColumns {
 public:
  FileOffsetColumns(const ListingOptions& options, std::int64_t)
      : options_(options), formatter_(options) {}

  std::string Header(std::string_view rom_path) const { return ListingHeader(rom_path, options_); }
  GBTROX_ALWAYS_INLINE char* Write(std::int64_t position, char* __restrict out) {
    return formatter_.WriteOffsetColumns(position, out);
  }

 private:
  ListingOptions options_;
  ListingLineFormatter formatter_;
};

namespace detail {

// The bank:address column held as its text up to the address's low byte
// ("BB:AA") and that byte. A walk moves on by a few bytes a line, so the
// text is made anew only when the low byte wraps, once every 256 bytes;
// banks begin on such a wrap.
class BankAddressDigits {
 public:
  explicit BankAddressDigits(int bank_digits) : bank_digits_(bank_digits) {}

  void Set(std::uint64_t offset) {
    page_ = offset >> 8;
    low_ = static_cast<unsigned>(offset & 0xFF);
    MakeText();
  }

  // delta is below 256.
  void Advance(unsigned delta) {
    low_ += delta;
    if (low_ >= 0x100) [[unlikely]] {
      low_ -= 0x100;
      ++page_;
      MakeText();
    }
  }

  // "BB:AAAA " and its end.
  char* Write(char* __restrict out) const {
    std::memcpy(out, text_.data(), kCapacity);
    out += size_;
    std::memcpy(out, kHexPairs[low_].data(), 2);
    out[2] = ' ';
    return out + 3;
  }

 private:
  // A bank's digits (8 at most), ':' and the address's high pair.
  static constexpr std::size_t kCapacity = 16;

  void MakeText() {
    const BankAddress where = BankAddressOf(static_cast<std::int64_t>(page_ << 8));
    char* out = WriteHex(where.bank, bank_digits_, text_.data());
    *out++ = ':';
    std::memcpy(out, kHexPairs[where.address >> 8].data(), 2);
    size_ = out + 2 - text_.data();
  }

  int bank_digits_;
  std::uint64_t page_ = 0;  // the offset's bytes above the low one
  unsigned low_ = 0;
  std::array<char, kCapacity> text_{};
  std::ptrdiff_t size_ = 0;
};

}  // namespace detail

// ADDRESS (bank:address) in the place of HEX, then DEC, both moved on by
// the bytes between lines as the plain listing's columns are.
class BankAddressColumns {
 public:
  BankAddressColumns(const ListingOptions& options, std::int64_t rom_length)
      : options_(options), bank_digits_(BankDigits(rom_length)), address_(bank_digits_) {
    Seek(0);
  }

  int bank_digits() const { return bank_digits_; }
  std::string Header(std::string_view rom_path) const {
    return BankAddressListingHeader(rom_path, options_, bank_digits_);
  }

  GBTROX_ALWAYS_INLINE char* Write(std::int64_t position, char* __restrict out) {
    MoveTo(static_cast<std::uint64_t>(position - 1));
    if (options_.Hex) out = address_.Write(out);
    if (options_.Dec) {
      out = dec_.Write(out, detail::kDecimalPairs);
      *out++ = ' ';
      *out++ = ' ';
    }
    return out;
  }

 private:
  GBTROX_ALWAYS_INLINE void MoveTo(std::uint64_t offset) {
    const std::uint64_t delta = offset - offset_;
    if (delta == 0) return;
    // A data line moves on by up to kDataLineBytes; both low parts take that.
    if (delta <= kDataLineBytes) [[likely]] {
      address_.Advance(static_cast<unsigned>(delta));
      dec_.Advance(static_cast<unsigned>(delta));
      offset_ = offset;
      return;
    }
    Seek(offset);
  }

  void Seek(std::uint64_t offset) {
    offset_ = offset;
    address_.Set(offset);
    dec_.Set(offset);
  }

  ListingOptions options_;
  int bank_digits_;
  std::uint64_t offset_ = 0;
  detail::BankAddressDigits address_;
  detail::OffsetDigits<10, 100, 6> dec_;  // as the plain listing's DEC
};

}  // namespace gbtrox
