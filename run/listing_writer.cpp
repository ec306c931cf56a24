#include "run/listing_writer.h"

#include <unistd.h>

#include <cerrno>

#include "run/run_status.h"

namespace gbtrox {

ListingWriter::ListingWriter(int fd, std::string name)
    : fd_(fd), name_(std::move(name)),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)),
      cursor_(buffer_.get()), limit_(buffer_.get() + kBufferSize) {}

void ListingWriter::Append(std::string_view text) {
  while (!text.empty()) {
    if (cursor_ == limit_) Flush();
    const std::size_t n = std::min<std::size_t>(text.size(), limit_ - cursor_);
    std::memcpy(cursor_, text.data(), n);
    cursor_ += n;
    text.remove_prefix(n);
  }
}

void ListingWriter::Flush() {
  const char* next = buffer_.get();
  while (next < cursor_) {
    const ssize_t n = ::write(fd_, next, static_cast<std::size_t>(cursor_ - next));
    if (n >= 0) {
      next += n;
    } else if (errno != EINTR) {
      // Drop what could not be written so that a later flush on the way
      // out does not try it again.
      cursor_ = buffer_.get();
      ThrowSystemFailure("Cannot write the listing", name_, errno);
    }
  }
  cursor_ = buffer_.get();
}

void ListingWriter::FlushQuietly() noexcept {
  try {
    Flush();
  } catch (...) {
  }
}

void WriteListingHeader(ListingWriter& out, std::string_view rom_path,
                        const ListingOptions& options) {
  out.Append(ListingHeader(rom_path, options));
}

}  // namespace gbtrox
