// What the tracer keeps of the registers along its paths without following
// them on every instruction.
//
// A path is walked first without registers. Where a pattern needs them (a
// call that matters, a bank the path selected, jp hl, a copy loop, a write
// to IE) they are worked out by running the model of the CPU over the
// path's instructions from the last place they were known: the path's start
// or a checkpoint. A path's start is known from the registers the jump or
// call that queued it passed on, kept whole where a pattern had them at
// hand, or else worked out in turn from the path it came from.
#pragma once

#include <cstdint>

#include "trace/cpu_state.h"
#include "trace/rom_view.h"

namespace gbtrox {

inline constexpr std::uint32_t kKeptState = UINT32_MAX;

// The registers a queued path starts with: the kept state `index`, or the
// state the instruction at `offset` of the walked path `index` passed to
// its target.
struct StateRef {
  std::uint32_t index = 0;
  std::uint32_t offset = kKeptState;

  bool kept() const { return offset == kKeptState; }
};

// What a path knows at one place: the registers, and the place and
// registers before the last read through a pointer into the ROM, where a
// copy loop would begin, and whether a write through a pointer came after it.
struct PathModel {
  CpuState state;
  bool loop_start_valid = false;
  bool stored_since = false;
  Location loop_start;
  CpuState loop_state;
};

// The model of a path where it goes on at `resume` (a file offset in the
// path's own bank or copy) after its instruction at `after`.
struct Checkpoint {
  std::uint32_t after;
  std::uint32_t resume;
  PathModel model;
};

// A path once walked, for the paths it queued.
struct WalkedPath {
  Location start;
  StateRef state;                            // what it was queued with
  std::uint32_t start_state = kKeptState;    // its registers at the start once worked out
  std::uint32_t first_checkpoint = 0;        // its checkpoints, in the order of their places
  std::uint32_t checkpoints = 0;
  std::uint32_t stop = 0;                    // the end of its last instruction
};

}  // namespace gbtrox
