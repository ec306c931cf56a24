// What each byte of the ROM is, as the source writers see it: a bit per
// byte for each fact, so that an 8 MiB ROM costs 1 MiB per fact.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gbtrox {

class ByteBits {
 public:
  explicit ByteBits(std::int64_t size = 0) : words_(static_cast<std::size_t>((size + 63) / 64)) {}

  bool Test(std::int64_t index) const {
    return (words_[static_cast<std::size_t>(index >> 6)] >> (index & 63)) & 1U;
  }
  void Set(std::int64_t index) {
    words_[static_cast<std::size_t>(index >> 6)] |= std::uint64_t{1} << (index & 63);
  }
  void SetRange(std::int64_t first, std::int64_t end) {
    for (std::int64_t i = first; i < end; ++i) Set(i);
  }

  const std::vector<std::uint64_t>& words() const { return words_; }

 private:
  std::vector<std::uint64_t> words_;
};

// The facts the walk over a ROM consults and records.
class CodeMap {
 public:
  explicit CodeMap(std::int64_t rom_length)
      : length_(rom_length), data_(rom_length), starts_(rom_length), targets_(rom_length) {}

  std::int64_t length() const { return length_; }

  // Bytes that are written as data whatever they hold: the cartridge
  // header, and whatever an analysis of the program finds is no code.
  bool IsData(std::int64_t offset) const { return data_.Test(offset); }
  void MarkData(std::int64_t first, std::int64_t end) { data_.SetRange(first, end); }

  // Bytes at which the walk begins an instruction.
  bool IsInstructionStart(std::int64_t offset) const { return starts_.Test(offset); }
  void MarkInstructionStart(std::int64_t offset) { starts_.Set(offset); }

  // Bytes that a jr, jp or call reaches, in a bank that is known.
  void MarkJumpTarget(std::int64_t offset) { targets_.Set(offset); }

  // A jump target that begins an instruction gets a label.
  bool HasLabel(std::int64_t offset) const {
    return offset >= 0 && offset < length_ && starts_.Test(offset) && targets_.Test(offset);
  }

  // Calls visit(offset) for every label, in file order.
  template <class Visit>
  void ForEachLabel(Visit&& visit) const {
    for (std::size_t word = 0; word < starts_.words().size(); ++word) {
      std::uint64_t both = starts_.words()[word] & targets_.words()[word];
      while (both != 0) {
        const int bit = std::countr_zero(both);
        visit(static_cast<std::int64_t>(word * 64 + static_cast<std::size_t>(bit)));
        both &= both - 1;
      }
    }
  }

 private:
  std::int64_t length_;
  ByteBits data_;
  ByteBits starts_;
  ByteBits targets_;
};

}  // namespace gbtrox
