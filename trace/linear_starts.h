// The straight-line reading of a ROM: the instruction starts of each bank
// decoded from its first byte on. Where a path of the trace reaches one of
// them, the two read the same instructions from there on, so that the
// tracer takes the starts a word at a time rather than finding each from
// the one before.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/byte_bits.h"
#include "base/sized_thread.h"

namespace gbtrox {

// Worked out on up to four threads at once for a large ROM (the banks are
// independent, and each lies in words of bits of its own), here where no
// thread can be had.
ByteBits LinearStarts(std::span<const std::uint8_t> rom);

// The same reading begun on helper threads at once, while the caller goes
// on with other work; Take() waits for it. Parts for which no thread could
// be had are read by Take() on the caller's thread. Dropped untaken, the
// helpers give up at their next banks.
class LinearStartsAhead {
 public:
  explicit LinearStartsAhead(std::span<const std::uint8_t> rom);
  ~LinearStartsAhead();
  LinearStartsAhead(const LinearStartsAhead&) = delete;
  LinearStartsAhead& operator=(const LinearStartsAhead&) = delete;

  // Whether Take() would not wait: every part read by its helper.
  bool Ready() const {
    return read_by_helpers_.load(std::memory_order_acquire) == parts_.size();
  }

  // Once only.
  ByteBits Take();

 private:
  struct Part {
    std::uint32_t first_bank;
    std::uint32_t end_bank;
    std::unique_ptr<SizedThread> helper;  // null: read by Take()
  };

  void Read(const Part& part);

  std::span<const std::uint8_t> rom_;
  ByteBits starts_;
  std::vector<Part> parts_;
  std::atomic<bool> give_up_{false};
  std::atomic<std::size_t> read_by_helpers_{0};
};

}  // namespace gbtrox
