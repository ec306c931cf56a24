// The names of the labels a source defines and its jumps name. A label is
// named after its bank and CPU address (B01_4A2F) unless it was given a name
// of its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "decoder/bank_address.h"
#include "decoder/hex_text.h"
#include "symbols/symbol_table.h"

namespace gbtrox {

class LabelNames {
 public:
  // The longest name Write produces for a generated label; given names may
  // be longer and are cut to kLongestName characters.
  static constexpr std::size_t kLongestName = 80;

  explicit LabelNames(int bank_digits) : bank_digits_(bank_digits) {}

  int bank_digits() const { return bank_digits_; }

  // Gives the label at a file offset a name of its own. Names must be valid
  // symbols of both assemblers; the caller checks that.
  void Rename(std::int64_t offset, std::string name) {
    auto at = std::lower_bound(given_.begin(), given_.end(), offset,
                               [](const auto& entry, std::int64_t o) { return entry.first < o; });
    if (at != given_.end() && at->first == offset) {
      at->second = std::move(name);
    } else {
      given_.insert(at, {offset, std::move(name)});
    }
  }

  // Bytes [first, end) are assembled at the RAM address they run at,
  // ram_address for first: their labels are named after it (B00_FF80 is
  // FF80, with its bytes kept in bank 00).
  void PlaceInRam(std::int64_t first, std::int64_t end, std::uint16_t ram_address) {
    in_ram_.push_back({first, end, ram_address});
  }

  // Writes the name of the label at offset and returns its end.
  char* Write(std::int64_t offset, char* out) const {
    if (!given_.empty()) {
      auto at = std::lower_bound(given_.begin(), given_.end(), offset,
                                 [](const auto& entry, std::int64_t o) { return entry.first < o; });
      if (at != given_.end() && at->first == offset) {
        const std::size_t size = std::min(at->second.size(), kLongestName);
        std::memcpy(out, at->second.data(), size);
        return out + size;
      }
    }
    for (const InRam& block : in_ram_) {
      if (offset < block.first || offset >= block.end) continue;
      return WriteMadeLabelName(
          offset, static_cast<std::uint16_t>(block.ram_address + (offset - block.first)),
          bank_digits_, out);
    }
    return WriteMadeLabelName(offset, bank_digits_, out);
  }

  // The symbol of a switched bank's shift, BANKnn (see the source's opening).
  char* WriteBankSymbol(std::uint32_t bank, char* out) const {
    std::memcpy(out, "BANK", 4);
    return WriteHexAtLeast(bank, bank_digits_, out + 4);
  }

  // The CPU address of the label at offset as both assemblers read it,
  // Bnn_xxxx-BANKnn: for jp and call, and for words that point at it.
  char* WriteAddress(std::int64_t offset, char* out) const {
    out = Write(offset, out);
    *out++ = '-';
    return WriteBankSymbol(BankOf(offset), out);
  }

  std::string Name(std::int64_t offset) const {
    char text[kLongestName + 16];
    return std::string(text, Write(offset, text));
  }

 private:
  struct InRam {
    std::int64_t first;
    std::int64_t end;
    std::uint16_t ram_address;
  };

  int bank_digits_;
  std::vector<std::pair<std::int64_t, std::string>> given_;  // sorted by offset
  std::vector<InRam> in_ram_;
};

}  // namespace gbtrox
