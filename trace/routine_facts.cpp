/*
 * Reads a routine's instructions from its entry without running them and sums up what they may do
 * to the caller. Places still to visit wait in a work list; each is followed in a straight line
 * until control leaves it, while jump and call targets join the list. Both public lookups share
 * one cache keyed by copy and offset, and scan only on a miss. A lookup without a bank keeps its
 * result only when no target depended on the bank, so that a later lookup which has one can still
 * scan.
 */
#include "trace/routine_facts.h"

#include <algorithm>
#include <array>
#include <vector>

#include "decoder/tables.h"
#include "decoder/instruction_fields.h"
#include "trace/effects.h"

namespace gbtrox {

namespace {

// Enough for the routines the patterns live in; a longer one keeps the
// facts found so far and counts as changing every register.
constexpr int kScanInstructions = 192;
// A call met at this level is not followed; the scan takes it as changing every register.
constexpr int kDeepestCall = 3;

// From 46 to 7E a 6 in the low three bits names (hl) as the source; 76 fits the pattern but is
// halt. Arithmetic on (hl), such as 86, is not counted, so a loop that only sums bytes does not
// read in this sense.
constexpr bool ReadsThroughPointer(std::uint8_t opcode) {
  return opcode == 0x0A || opcode == 0x1A || opcode == 0x2A || opcode == 0x3A ||
         (opcode >= 0x46 && opcode <= 0x7E && (opcode & 7) == 6 && opcode != 0x76);
}

// 36, ld (hl),n, is left out because it stores a constant and so cannot pass on a byte that was
// read.
constexpr bool WritesThroughPointer(std::uint8_t opcode) {
  return opcode == 0x02 || opcode == 0x12 || opcode == 0x22 || opcode == 0x32 ||
         (opcode >= 0x70 && opcode <= 0x77 && opcode != 0x76) || opcode == 0xE2;
}

// Here 36 counts, since a bank number can be an immediate. hl is the one pointer whose value the
// scan follows.
constexpr bool WritesAtHl(std::uint8_t opcode) {
  return opcode == 0x22 || opcode == 0x32 || opcode == 0x36 ||
         (opcode >= 0x70 && opcode <= 0x77 && opcode != 0x76);
}

constexpr bool SelectsBank(std::uint32_t address) { return address >= 0x2000 && address < 0x4000; }

// The places a scan has looked at: at most kScanInstructions, in a table
// of twice as many slots.
class SeenPlaces {
 public:
  // False when key was there already.
  bool Insert(std::uint64_t key) {
    // The top nine bits of the product pick one of 512 slots, so the shift and the table's size
    // must change together.
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 55);
    while (slots_[slot] != kEmpty) {
      if (slots_[slot] == key) return false;
      slot = (slot + 1) % slots_.size();
    }
    slots_[slot] = key;
    return true;
  }

 private:
  // No place has this key: copy and offset would both have to be FFFFFFFF.
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  std::array<std::uint64_t, 512> slots_ = MakeEmpty();

  static constexpr std::array<std::uint64_t, 512> MakeEmpty() {
    std::array<std::uint64_t, 512> slots{};
    slots.fill(kEmpty);
    return slots;
  }
};
// The probe in Insert ends only at a match or an empty slot, so the table must never fill up.
static_assert(2 * kScanInstructions <= 512);

struct ScanItem {
  Location at;
  std::uint8_t level;       // 0 the routine itself, 1 and on the routines it calls
  std::int32_t depth;       // bytes pushed since the routine at this level began
  std::int32_t hl_address;  // hl where an ld hl,nn set it; -1 otherwise
};

}  // namespace

// The reference stays good while other routines are added, since unordered_map does not move its
// elements when it grows.
const RoutineFacts& RoutineScanner::FactsOf(const Location& entry, std::int32_t selected_bank) {
  const std::uint64_t key = static_cast<std::uint64_t>(entry.copy) << 32 | entry.offset;
  const auto found = known_.find(key);
  if (found != known_.end()) return found->second;
  bool needs_bank = false;
  return known_.emplace(key, Scan(entry, selected_bank, needs_bank)).first->second;
}

const RoutineFacts* RoutineScanner::FactsWithoutBank(const Location& entry) {
  const std::uint64_t key = static_cast<std::uint64_t>(entry.copy) << 32 | entry.offset;
  const auto found = known_.find(key);
  if (found != known_.end()) return &found->second;
  bool needs_bank = false;
  const RoutineFacts facts = Scan(entry, kAskBank, needs_bank);
  // The facts are partial here, so they are dropped rather than cached.
  if (needs_bank) return nullptr;
  return &known_.emplace(key, facts).first->second;
}

RoutineFacts RoutineScanner::Scan(const Location& entry, std::int32_t selected_bank,
                                  bool& needs_bank) const {
  RoutineFacts facts;
  bool reads = false, writes = false, loops = false;
  std::vector<ScanItem> work{{entry, 0, 0, -1}};
  SeenPlaces seen;
  int budget = kScanInstructions;
  const auto queue = [&](const ScanItem& from, std::uint16_t target, std::uint8_t level,
                         std::int32_t depth) {
    Location to;
    std::int32_t bank = 0;
    if (target >= kSwitchedBankEnd) {
      if (view_.CopiesAt(target, &to, 1) == 0) return;
    } else if (selected_bank == kAskBank && view_.NeedsSelectedBank(target, from.at)) {
      // This also ends the outer loop, once the straight line in hand is finished.
      needs_bank = true;
      return;
    } else if (!view_.RomOffsetFor(target, from.at, selected_bank, to.offset, bank)) {
      return;
    }
    // A target starts with hl unknown, even where the jumping path knew it.
    work.push_back({to, level, depth, -1});
  };
  while (!work.empty() && !needs_bank) {
    ScanItem item = work.back();
    work.pop_back();
    for (;;) {
      const std::uint64_t key = static_cast<std::uint64_t>(item.at.copy) << 32 | item.at.offset;
      // A place is read once, with the level and depth of the path that came first; this is also
      // what ends the scan of a loop.
      if (!seen.Insert(key)) break;
      // The first 192 new places are read and the next one ends the scan. copies is set here too,
      // because this return passes by the last lines.
      if (--budget < 0) {
        facts.clobbers = 0xFF;
        facts.copies = reads && writes && loops;
        return facts;
      }
      const std::uint32_t offset = item.at.offset;
      const std::uint8_t opcode = view_.at(offset);
      const OpcodeEntry& flow = PrimaryTable[opcode];
      const std::uint32_t length = static_cast<std::uint32_t>(InstructionLength(opcode));
      // An instruction that would run past its bank, copy or file is not read, so its operand
      // bytes below are sure to exist.
      if (flow.Flow == FlowKind::Undefined || offset + length > view_.RegionEnd(item.at)) break;
      const std::uint16_t word =
          length == 3 ? static_cast<std::uint16_t>(view_.at(offset + 1) | view_.at(offset + 2) << 8)
                      : 0;
      facts.clobbers |= kWrittenRegisters[opcode];
      reads = reads || ReadsThroughPointer(opcode);
      writes = writes || WritesThroughPointer(opcode);
      if (opcode == 0xEA && SelectsBank(word)) facts.switches_bank = true;
      // Tested before hl_address is updated, because ldi (hl),a writes at the old hl: after ld
      // hl,2000 it selects a bank, and only then is hl unknown.
      if (WritesAtHl(opcode) && item.hl_address >= 0 &&
          SelectsBank(static_cast<std::uint32_t>(item.hl_address))) {
        facts.switches_bank = true;
      }
      if (opcode == 0x21) {
        item.hl_address = word;
      } else if (kWrittenRegisters[opcode] & (1 << kH | 1 << kL)) {
        item.hl_address = -1;
      }
      const EffectRow& effect = kEffectTable[opcode];
      // The depth falls below 0 once more is taken off than was pushed: a pop as the first
      // instruction gives -2, and so does add sp,2.
      if (effect.effect == Effect::Push) item.depth += 2;
      if (effect.effect == Effect::Pop) item.depth -= 2;
      if (opcode == 0x3B) item.depth += 1;  // dec sp
      if (opcode == 0x33) item.depth -= 1;  // inc sp
      if (opcode == 0xE8) item.depth -= static_cast<std::int8_t>(view_.at(offset + 1));
      // Only level 0 counts: a called routine that pops its own return address does not touch the
      // one of the routine scanned.
      if (item.level == 0 && item.depth < 0) facts.pops_return = true;

      const std::uint16_t here = view_.CpuAddress(item.at);
      const std::uint16_t next_address = static_cast<std::uint16_t>(here + length);
      std::uint16_t target = word;
      // The displacement is signed and counts from the next instruction: 18 FE at 0150 gives 0152
      // - 2 = 0150, a jump to itself.
      if (length == 2 && PrimaryTable[opcode].Form == OperandForm::Rel8) {
        target = static_cast<std::uint16_t>(next_address + static_cast<std::int8_t>(view_.at(offset + 1)));
      }
      if (flow.Flow == FlowKind::Restart) target = flow.Vector;
      bool goes_on = true;
      switch (flow.Flow) {
        case FlowKind::Jump:
          goes_on = false;
          [[fallthrough]];
        case FlowKind::ConditionalJump:
          // A jump to itself or backwards is taken as a loop, at whatever call level it stands.
          if (target <= here) loops = true;
          queue(item, target, item.level, item.depth);
          break;
        case FlowKind::Call:
        case FlowKind::ConditionalCall:
        case FlowKind::Restart:
          if (item.level < kDeepestCall) {
            // The callee counts its depth from 0, and its clobbers join those of the whole scan.
            queue(item, target, static_cast<std::uint8_t>(item.level + 1), 0);
          } else {
            facts.clobbers = 0xFF;
          }
          // An rst standing at its own vector, such as FF at 0038, calls itself without end, so
          // the bytes after it are not reached from here.
          goes_on = !(flow.Flow == FlowKind::Restart && target == here);
          break;
        case FlowKind::JumpIndirect:
          facts.jumps_indirect = true;
          goes_on = false;
          break;
        case FlowKind::Return:
        case FlowKind::Stop:
          goes_on = false;
          break;
        default:
          break;
      }
      if (!goes_on || offset + length >= view_.RegionEnd(item.at)) break;
      item.at.offset = offset + length;
    }
  }
  // The three need not belong to the same loop: it is enough that the scan met each of them
  // somewhere.
  facts.copies = reads && writes && loops;
  return facts;
}

}  // namespace gbtrox
