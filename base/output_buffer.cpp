/*
 * Copies text of any length into the buffer, making room whenever it is full.
 */
#include "base/output_buffer.h"

#include <algorithm>
#include <cstring>

namespace gbtrox {

void OutputBuffer::Append(std::string_view text) {
  while (!text.empty()) {
    if (cursor_ == limit_) MakeRoom();
    // A piece may end inside a line.
    const std::size_t n = std::min<std::size_t>(text.size(), limit_ - cursor_);
    std::memcpy(cursor_, text.data(), n);
    cursor_ += n;
    text.remove_prefix(n);
  }
}

}  // namespace gbtrox
