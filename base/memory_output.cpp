/*
 * Holds a part in one block of fixed size.
 */
#include "base/memory_output.h"

namespace gbtrox {

// The extra kLineRoom keeps Reserve() from throwing until more than capacity bytes are committed.
MemoryOutput::MemoryOutput(std::size_t capacity)
    : bytes_(std::make_unique_for_overwrite<char[]>(capacity + kLineRoom)),
      capacity_(capacity + kLineRoom) {
  target_starts_.reserve(4);
  Clear();
}

void MemoryOutput::Clear() {
  cursor_ = bytes_.get();
  limit_ = cursor_ + capacity_;
  target_starts_.clear();
}

void MemoryOutput::MakeRoom() { throw Full{}; }

}  // namespace gbtrox
