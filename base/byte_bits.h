// One bit per byte of a ROM, for the facts the walks and the tracer keep
// about every byte: an 8 MiB ROM costs 1 MiB per fact, and the next byte
// with or without a fact is found a word at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gbtrox {

// How many bits of word are set, counted a byte at a time in registers,
// where std::popcount would be a library call on processors without an
// instruction of their own for it.
inline int CountSetBits(std::uint64_t word) {
  word -= (word >> 1) & 0x5555555555555555u;
  word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
  word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((word * 0x0101010101010101u) >> 56);
}

class ByteBits {
 public:
  explicit ByteBits(std::int64_t size = 0)
      : size_(size), words_(static_cast<std::size_t>((size + 63) / 64)) {}

  std::int64_t size() const { return size_; }

  bool Test(std::int64_t index) const {
    return (words_[static_cast<std::size_t>(index >> 6)] >> (index & 63)) & 1U;
  }
  void Set(std::int64_t index) {
    words_[static_cast<std::size_t>(index >> 6)] |= std::uint64_t{1} << (index & 63);
  }
  void Clear(std::int64_t index) {
    words_[static_cast<std::size_t>(index >> 6)] &= ~(std::uint64_t{1} << (index & 63));
  }
  // Sets the indexes from first below end, a word at a time.
  void SetRange(std::int64_t first, std::int64_t end) {
    if (first >= end) return;
    auto word = static_cast<std::size_t>(first >> 6);
    const auto last = static_cast<std::size_t>((end - 1) >> 6);
    const std::uint64_t head = ~std::uint64_t{0} << (first & 63);
    const std::uint64_t tail = ~std::uint64_t{0} >> (63 - ((end - 1) & 63));
    if (word == last) {
      words_[word] |= head & tail;
      return;
    }
    words_[word] |= head;
    while (++word < last) words_[word] = ~std::uint64_t{0};
    words_[last] |= tail;
  }

  // The first index from `from` below `limit` whose bit is set (FindSet) or
  // clear (FindClear); limit when there is none. limit is at most size().
  std::int64_t FindSet(std::int64_t from, std::int64_t limit) const {
    return Find(from, limit, 0);
  }
  std::int64_t FindClear(std::int64_t from, std::int64_t limit) const {
    return Find(from, limit, ~std::uint64_t{0});
  }

  // The bits of the `count` (at most 57) indexes from `from` on, the first
  // in the lowest bit; 0 past the end.
  std::uint64_t BitsFrom(std::int64_t from, int count) const {
    const auto word = static_cast<std::size_t>(from >> 6);
    const int shift = static_cast<int>(from & 63);
    std::uint64_t bits = words_[word] >> shift;
    if (shift + count > 64 && word + 1 < words_.size()) bits |= words_[word + 1] << (64 - shift);
    return bits & ((std::uint64_t{1} << count) - 1);
  }

  // Sets the `count` (at most 57) indexes from `from` on.
  void SetFrom(std::int64_t from, int count) {
    const auto word = static_cast<std::size_t>(from >> 6);
    const int shift = static_cast<int>(from & 63);
    const std::uint64_t bits = (std::uint64_t{1} << count) - 1;
    words_[word] |= bits << shift;
    if (shift + count > 64) words_[word + 1] |= bits >> (64 - shift);
  }

  // Sets the 64 indexes from `from` (a multiple of 64) whose bits are set
  // in bits, the first in the lowest.
  void SetWord(std::int64_t from, std::uint64_t bits) {
    words_[static_cast<std::size_t>(from >> 6)] |= bits;
  }

  // Clears every bit that is clear in other (of the same size).
  void KeepWhereAlsoIn(const ByteBits& other) {
    for (std::size_t i = 0; i < words_.size() && i < other.words_.size(); ++i) {
      words_[i] &= other.words_[i];
    }
  }

  // How many bits are set.
  std::int64_t Count() const {
    std::int64_t count = 0;
    for (const std::uint64_t word : words_) count += CountSetBits(word);
    return count;
  }

  const std::vector<std::uint64_t>& words() const { return words_; }

 private:
  // flip is all ones to look for a clear bit, 0 for a set one.
  std::int64_t Find(std::int64_t from, std::int64_t limit, std::uint64_t flip) const {
    if (from >= limit) return limit;
    std::size_t word = static_cast<std::size_t>(from >> 6);
    std::uint64_t bits = (words_[word] ^ flip) & (~std::uint64_t{0} << (from & 63));
    const std::size_t last = static_cast<std::size_t>((limit - 1) >> 6);
    while (bits == 0) {
      if (word == last) return limit;
      bits = words_[++word] ^ flip;
    }
    const std::int64_t found = static_cast<std::int64_t>(word) * 64 + std::countr_zero(bits);
    return found < limit ? found : limit;
  }

  std::int64_t size_;
  std::vector<std::uint64_t> words_;
};

// Calls visit(index) for every index whose bit is set in both, in order.
template <class Visit>
void ForEachInBoth(const ByteBits& a, const ByteBits& b, Visit&& visit) {
  const std::vector<std::uint64_t>& first = a.words();
  const std::vector<std::uint64_t>& second = b.words();
  for (std::size_t word = 0; word < first.size() && word < second.size(); ++word) {
    std::uint64_t both = first[word] & second[word];
    while (both != 0) {
      visit(static_cast<std::int64_t>(word * 64) + std::countr_zero(both));
      both &= both - 1;
    }
  }
}

}  // namespace gbtrox
