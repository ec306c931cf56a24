// One bit per byte of a ROM for a fact few bytes have (the places a .sym
// names): a bit per 64-byte chunk says whether any byte of it has the fact,
// and only the chunks that have one keep their 64 bits. An 8 MiB ROM with
// ten thousand such bytes costs about 100 KiB rather than 1 MiB, which a
// run would have to zero and the processor's cache could not hold.
#pragma once

#include <cstdint>
#include <vector>

#include "base/byte_bits.h"
#include "decoder/always_inline.h"

namespace gbtrox {

class SparseByteBits {
 public:
  explicit SparseByteBits(std::int64_t size = 0)
      : size_(size), words_(static_cast<std::size_t>((size + kWordSpan - 1) / kWordSpan)) {}

  std::int64_t size() const { return size_; }

  // Sets the bit of index, below size(), at least the last index set: the
  // chunks' bits are kept in the order of their chunks.
  void SetInOrder(std::int64_t index) {
    const std::int64_t chunk = index >> 6;
    ChunkWord& word = words_[static_cast<std::size_t>(chunk >> 6)];
    const std::uint64_t chunk_bit = std::uint64_t{1} << (chunk & 63);
    if ((word.chunks & chunk_bit) == 0) {
      if (word.chunks == 0) word.first_bits = static_cast<std::uint32_t>(bits_.size());
      word.chunks |= chunk_bit;
      bits_.push_back(0);
    }
    bits_.back() |= std::uint64_t{1} << (index & 63);
  }

  // Most indexes are in a chunk without any, found by one look at a
  // small array; only the others look further.
  GBTROX_ALWAYS_INLINE bool Test(std::int64_t index) const {
    const std::int64_t chunk = index >> 6;
    const ChunkWord& word = words_[static_cast<std::size_t>(chunk >> 6)];
    const std::uint64_t chunk_bit = std::uint64_t{1} << (chunk & 63);
    if ((word.chunks & chunk_bit) == 0) return false;
    return TestInChunk(word, chunk_bit, index);
  }

 private:
  static constexpr std::int64_t kWordSpan = 64 * 64;  // the bytes of one ChunkWord

  // The bits of 64 chunks, and where the bits of the first of them with
  // any are in bits_; the others follow it in order.
  struct ChunkWord {
    std::uint64_t chunks = 0;
    std::uint32_t first_bits = 0;
  };

  bool TestInChunk(const ChunkWord& word, std::uint64_t chunk_bit, std::int64_t index) const {
    const auto rank = static_cast<std::uint32_t>(CountSetBits(word.chunks & (chunk_bit - 1)));
    return (bits_[word.first_bits + rank] >> (index & 63)) & 1U;
  }

  std::int64_t size_;
  std::vector<ChunkWord> words_;
  std::vector<std::uint64_t> bits_;  // of the chunks with any, in order
};

}  // namespace gbtrox
