// What the label pass of a source finds: where the walk begins each
// instruction and which of those places a jump reaches, a bit per byte
// each, so that an 8 MiB ROM costs 2 MiB.
#pragma once

#include <cstdint>

#include "base/byte_bits.h"

namespace gbtrox {

class LabelMap {
 public:
  explicit LabelMap(std::int64_t rom_length)
      : length_(rom_length), starts_(rom_length), targets_(rom_length) {}

  std::int64_t length() const { return length_; }

  // Bytes at which the walk begins an instruction.
  bool IsInstructionStart(std::int64_t offset) const { return starts_.Test(offset); }
  void MarkInstructionStart(std::int64_t offset) { starts_.Set(offset); }

  // Bytes that a jr, jp or call reaches, in a bank that is known.
  void MarkJumpTarget(std::int64_t offset) { targets_.Set(offset); }

  // Once every instruction start is marked: the targets that begin no
  // instruction are dropped, so that a target is a label, found with one
  // look at the bits. Targets marked later must begin an instruction.
  void KeepLabelTargetsOnly() {
    targets_.KeepWhereAlsoIn(starts_);
    targets_are_labels_ = true;
  }

  // A jump target that begins an instruction gets a label.
  bool HasLabel(std::int64_t offset) const {
    if (offset < 0 || offset >= length_ || !targets_.Test(offset)) return false;
    return targets_are_labels_ || starts_.Test(offset);
  }

  // Calls visit(offset) for every label, in file order.
  template <class Visit>
  void ForEachLabel(Visit&& visit) const {
    ForEachInBoth(starts_, targets_, visit);
  }

  const ByteBits& starts() const { return starts_; }
  const ByteBits& targets() const { return targets_; }

 private:
  std::int64_t length_;
  ByteBits starts_;
  ByteBits targets_;
  bool targets_are_labels_ = false;
};

}  // namespace gbtrox
