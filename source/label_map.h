// The labels the disassembly makes, found by a source's label pass or
// beside a listing for its written .sym: where the walk begins each
// instruction and which of those places a jump reaches, a bit per byte
// each, so that an 8 MiB ROM costs 2 MiB; and the rst vectors reached.
#pragma once

#include <cstdint>

#include "base/byte_bits.h"
#include "decoder/jump_target.h"
#include "walk/walk_records.h"

namespace gbtrox {

// Where the label the disassembly makes for an instruction stands, one rule
// for a listing and a source alike: the target of a jr, jp or call where
// its bank is known as for --bank-address (its own bank, or bank 00), or
// the vector of an rst. offset is -1 for every other instruction and for a
// target outside the ROM. A label stands there only where an instruction
// begins.
struct LabelTarget {
  std::int64_t offset = -1;
  bool vector = false;  // reached by rst, whose operand keeps its number
};

inline LabelTarget LabelTargetOf(const InstructionRecord& instruction, std::int64_t rom_length) {
  if (instruction.record().Operand == OperandKind::Vector) {
    const std::int64_t vector = instruction.record().Vector;
    return {vector < rom_length ? vector : -1, true};
  }
  if (!IsJump(instruction.opcode)) return {};
  return {JumpTargetOf(instruction.offset(), instruction.Fields(), rom_length).offset, false};
}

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

  // The rst vectors reached, bit n for offset n (every vector lies in
  // 0000-0038): labels of the written .sym and label lines of a source,
  // where rst itself keeps its number.
  void MarkVectorTargets(std::uint64_t vectors) { vectors_ |= vectors; }
  std::uint64_t vector_targets() const { return vectors_; }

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
  std::uint64_t vectors_ = 0;
  bool targets_are_labels_ = false;
};

}  // namespace gbtrox
