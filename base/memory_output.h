// A part of an output made in memory, on a thread of its own, to be put
// out later in its place among the others (base/parts_in_order.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "base/output_buffer.h"

namespace gbtrox {

// Its room is fixed when it is made: the system is asked for nothing more
// once a run has begun. A part that outgrows it is thrown as Full.
class MemoryOutput final : public OutputBuffer {
 public:
  struct Full {};

  explicit MemoryOutput(std::size_t capacity);

  // Empties the part, keeping its memory for the next one.
  void Clear();

  // What was committed so far.
  std::string_view Text() const { return {bytes_.get(), committed()}; }
  // The lengths of Text() at which the output moved on to its next file.
  const std::vector<std::size_t>& TargetStarts() const { return target_starts_; }

  void NextTarget() override { target_starts_.push_back(committed()); }

 private:
  void MakeRoom() override;
  std::size_t committed() const { return static_cast<std::size_t>(cursor_ - bytes_.get()); }

  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_;  // with room for one line at its end
  std::vector<std::size_t> target_starts_;
};

}  // namespace gbtrox
