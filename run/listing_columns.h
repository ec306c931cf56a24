// The columns of a listing line before its bytes: the offsets as the plain
// listing writes them, or, with bank addresses, the bank:address column in
// the place of the hexadecimal one. Each writes its columns for a 1-based
// position and returns their end.
#pragma once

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

// ADDRESS (bank:address) in the place of HEX, then DEC. The bank's digits
// are made when the bank changes, the address from ready-made digit pairs.
class BankAddressColumns {
 public:
  BankAddressColumns(const ListingOptions& options, std::int64_t rom_length)
      : options_(options),
        bank_digits_(BankDigits(rom_length)),
        decimal_({.Hex = false, .Dec = options.Dec, .Opc = false, .Ins = false}) {}

  int bank_digits() const { return bank_digits_; }
  std::string Header(std::string_view rom_path) const {
    return BankAddressListingHeader(rom_path, options_, bank_digits_);
  }

  GBTROX_ALWAYS_INLINE char* Write(std::int64_t position, char* __restrict out) {
    if (options_.Hex) out = WriteAddress(position - 1, out);
    return decimal_.WriteOffsetColumns(position, out);
  }

 private:
  GBTROX_ALWAYS_INLINE char* WriteAddress(std::int64_t offset, char* __restrict out) {
    // As BankAddressOf, for the walk's offsets, which are never negative.
    const auto at = static_cast<std::uint64_t>(offset);
    const auto bank = static_cast<std::uint32_t>(at / kBankSize);
    if (bank != bank_) [[unlikely]] {
      bank_ = bank;
      bank_size_ = WriteHex(bank, bank_digits_, bank_text_) - bank_text_;
      bank_text_[bank_size_] = ':';
    }
    std::memcpy(out, bank_text_, sizeof bank_text_);
    out += bank_size_ + 1;
    const auto address = static_cast<std::uint16_t>(
        bank == 0 ? at : kSwitchedBankBase + at % kBankSize);
    std::memcpy(out, kHexPairs[address >> 8].data(), 2);
    std::memcpy(out + 2, kHexPairs[address & 0xFF].data(), 2);
    out[4] = ' ';
    return out + 5;
  }

  ListingOptions options_;
  int bank_digits_;
  ListingLineFormatter decimal_;
  std::uint32_t bank_ = UINT32_MAX;
  char bank_text_[12] = {};  // the bank's digits and ':'; a bank has 8 digits at most
  std::ptrdiff_t bank_size_ = 0;
};

}  // namespace gbtrox
