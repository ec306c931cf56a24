// The walk of the ROM by read windows that the plain and the bank-address
// listings share: the stop request once a window, the lines written straight
// into the output buffers, the progress rule once a line. Only what one line
// holds differs between them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "base/output_writer.h"
#include "run/listing.h"
#include "run/rom_reader.h"
#include "run/run.h"

namespace gbtrox {

// write_line(window, position, cursor) writes the line of the instruction
// at position without its line end, moves position past the instruction and
// returns the end of the line. Returns the position of the first byte not
// listed: past the end of the ROM, or where the walk stopped on request.
template <class WriteLine>
std::int64_t WalkByWindows(RomReader& rom, std::int64_t rom_length, OutputWriter& out,
                           ProgressReceiver* progress, const std::atomic<bool>* stop_requested,
                           WriteLine&& write_line) {
  ProgressSteps progress_steps(rom_length, progress);
  std::int64_t position = 1;
  while (position <= rom_length) {
    // Once a window: the lines so far are whole, and the test costs nothing.
    if (stop_requested != nullptr && stop_requested->load(std::memory_order_relaxed)) {
      return position;
    }
    const RomWindow window = rom.WindowAt(position);
    char* cursor = out.Reserve();
    char* last_line_start = out.LastLineStart();
    // Instructions that begin here have all their bytes in this window.
    const std::int64_t stop = std::min<std::int64_t>(
        rom_length + 1,
        window.end - static_cast<std::int64_t>(RomReader::kLongestInstruction) + 1);
    while (position < stop) {
      if (cursor > last_line_start) [[unlikely]] {
        out.Commit(cursor);
        cursor = out.Reserve();
        last_line_start = out.LastLineStart();
      }
      cursor = write_line(window, position, cursor);
      std::memcpy(cursor, kLineEnd.data(), kLineEnd.size());
      cursor += kLineEnd.size();
      progress_steps.AfterLine(position);
    }
    out.Commit(cursor);  // before the next window's read, which may fail
  }
  return position;
}

}  // namespace gbtrox
