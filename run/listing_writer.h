// The listing's output buffer: lines are formatted straight into it and it
// goes out in large writes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "run/listing.h"

namespace gbtrox {

class ListingWriter {
 public:
  static constexpr std::size_t kBufferSize = 1024 * 1024;

  // fd stays owned by the caller; name is the listing as messages show it.
  ListingWriter(int fd, std::string name);

  // Room for one line of at most kListingLineRoom characters and its line end.
  char* Reserve() {
    if (static_cast<std::size_t>(limit_ - cursor_) < kListingLineRoom + kLineEnd.size()) Flush();
    return cursor_;
  }
  void Commit(char* end) { cursor_ = end; }

  void Append(std::string_view text);

  // Writes out what the buffer holds. A failure is thrown as RunFailure.
  void Flush();

  // Flushes on the way out of a failed run, so the lines made before the
  // failure stay in the listing; a second failure is dropped, as the first
  // one is what the user is told.
  void FlushQuietly() noexcept;

 private:
  int fd_;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  char* cursor_;
  char* limit_;
};

// The four header lines.
void WriteListingHeader(ListingWriter& out, std::string_view rom_path,
                        const ListingOptions& options);

}  // namespace gbtrox
