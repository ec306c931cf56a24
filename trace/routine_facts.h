// What a routine does that matters at the place it is called from, found by
// a short look at its instructions before the trace follows the call: it
// pops its return address (reads bytes after the call, or never returns
// there), selects a bank, jumps through hl, or copies in a loop; and which
// registers it may change.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "trace/rom_view.h"

namespace gbtrox {

struct RoutineFacts {
  bool pops_return = false;     // a pop (or an sp change) reaches its return address
  bool switches_bank = false;   // it writes to 2000-3FFF
  bool jumps_indirect = false;  // it ends in jp (hl), itself or in a routine it calls
  bool copies = false;          // a loop that reads through a pointer and writes through one
  std::uint8_t clobbers = 0;    // registers it may change, a bit per code (6: the flags)

  bool NeedsSimulation() const { return pops_return || switches_bank || jumps_indirect; }
};

// Looks at routines once each; what it found is kept by location.
class RoutineScanner {
 public:
  explicit RoutineScanner(const RomView& view) : view_(view) {}

  const RoutineFacts& FactsOf(const Location& entry, std::int32_t selected_bank);

  // The same for a caller whose registers are not worked out: null when the
  // routine leads into 4000-7FFF from bank 00 or RAM, where the bank the
  // caller selected decides what it is.
  const RoutineFacts* FactsWithoutBank(const Location& entry);

 private:
  // kAskBank as the selected bank: the scan gives up (needs_bank) where the
  // bank decides.
  static constexpr std::int32_t kAskBank = INT32_MIN;

  RoutineFacts Scan(const Location& entry, std::int32_t selected_bank, bool& needs_bank) const;

  const RomView& view_;
  std::unordered_map<std::uint64_t, RoutineFacts> known_;
};

}  // namespace gbtrox
