// The labels the disassembly makes, found by a source's label pass or
// beside a listing for its written .sym: where the walk begins each
// instruction and which of those places a jump reaches, a bit per byte
// each, so that an 8 MiB ROM costs 2 MiB; and the rst vectors reached.
#pragma once

#include <cstdint>

#include "base/byte_bits.h"
#include "decoder/jump_target.h"
#include "walk/traced_places.h"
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

// Where a jump of code run in RAM goes, as the CPU address it reaches.
inline std::uint32_t RamJumpAddress(const InstructionRecord& instruction,
                                    const InstructionFields& fields) {
  if (fields.form != OperandForm::Rel8) return fields.operand;
  return static_cast<std::uint16_t>(instruction.placed_at + 2 + fields.displacement());
}

// Where the label of a jump stands where the outputs take code copied to
// RAM (in_ram, the places a source assembles at their RAM address) as
// running there: a jump of that code goes to the CPU address it reaches,
// and a jump to RAM from anywhere reaches the instruction of in_ram that
// runs there. One rule for a source's labels and for a written .sym's.
struct JumpLabel {
  std::int64_t offset = -1;  // -1: none in the ROM
  bool in_ram = false;       // the jump reaches the label where it runs in RAM
};

inline JumpLabel JumpLabelOf(const InstructionRecord& instruction, const InstructionFields& fields,
                             const TracedPlaces* in_ram, std::int64_t rom_length) {
  const bool relative = fields.form == OperandForm::Rel8;
  std::uint32_t address = fields.operand;
  if (instruction.placed_at != InstructionRecord::kAtBankAddress) {
    address = RamJumpAddress(instruction, fields);
    if (address < kSwitchedBankEnd) {
      if (relative) return {};
      return {JumpTargetOf(instruction.offset(), fields, rom_length).offset, false};
    }
  } else {
    const std::int64_t offset = JumpTargetOf(instruction.offset(), fields, rom_length).offset;
    if (offset >= 0 || relative) return {offset, false};
  }
  // Code copied to RAM runs in C000-DFFF and FF80-FFFE.
  if (in_ram == nullptr || address < 0xC000) return {};
  const TracedPlace* place = in_ram->AloneInRamAt(address);
  if (place == nullptr) return {};
  return {place->first + (address - place->ram_address), true};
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
