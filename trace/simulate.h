// Runs a routine, or a loop, the way the CPU would from the registers the
// trace knows at one place: it follows the branches the values decide,
// keeps a stack and what it wrote to RAM, and stops where a value it needs
// is unknown. The trace asks it what a call does (where it returns, which
// bank it selects, which bytes it copies to RAM, where a jp (hl) goes) and
// how a copy loop ends.
#pragma once

#include <cstdint>
#include <vector>

#include "trace/cpu_state.h"
#include "trace/rom_view.h"
#include "trace/routine_facts.h"

namespace gbtrox {

// Bytes a simulation saw copied from ROM to RAM, one run of consecutive
// addresses from consecutive offsets.
struct CopyRun {
  std::uint16_t ram_address;
  std::uint32_t rom_offset;
  std::uint32_t length;
  std::uint32_t from;  // the offset of the store
};

enum class SimulationEnd : std::uint8_t {
  Returned,      // to `address`, with the call's return address taken off the stack
  NoReturn,      // it returned past its caller (it dropped its return address)
  IndirectJump,  // jp (hl) (or a ret to a pushed word) to `address`
  TableJump,     // jp (hl) to a word of a table, or into a table of jumps: `table`
  LeftRange,     // a loop's simulation reached `address`, outside the loop
  Failed,        // a value it needed was unknown, or it ran too long
};

struct SimulationResult {
  SimulationEnd end = SimulationEnd::Failed;
  CpuState state;                // the registers at the end
  std::uint16_t address = 0;
  Location context;              // where the code that jumped ran, for the target's bank
  Location jump;                 // the jp (hl) or ret that made an indirect or table jump
  Value table;                   // TableJump: TableWord (words) or Indexed (jumps)
  bool return_on_stack = false;  // the jump left the call's return address on the stack
  bool returned_by_jump = false;  // Returned through the jp (hl) at `jump`
  std::vector<std::uint16_t> pushed_words;  // known words above the return address
  std::vector<CopyRun> copies;
};

class Simulator {
 public:
  Simulator(const RomView& view, RoutineScanner& scanner) : view_(view), scanner_(scanner) {}

  // The routine at entry, called with `state` from a call whose return
  // address is return_address.
  SimulationResult RunCall(const Location& entry, const CpuState& state,
                           std::uint16_t return_address);

  // From `at` with `state` until the CPU address leaves [first, end).
  SimulationResult RunLoop(const Location& at, const CpuState& state, std::uint16_t first,
                           std::uint16_t end);

  // Instructions simulated in all, and the most a trace spends on them.
  std::uint64_t steps() const { return steps_; }
  static constexpr std::uint64_t kTotalSteps = std::uint64_t{1} << 23;

 private:
  SimulationResult Run(Location at, CpuState state, bool call, std::uint16_t return_address,
                       std::uint16_t first, std::uint16_t end);

  const RomView& view_;
  RoutineScanner& scanner_;
  std::uint64_t steps_ = 0;
};

}  // namespace gbtrox
