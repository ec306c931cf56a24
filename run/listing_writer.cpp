/*
 * Gathers listing text in one of two buffers while a writer thread puts the other out to the file
 * descriptor. Append fills, HandOver passes the buffer on through pending_ and swaps, and Flush
 * also waits for the write to end. mutex_ guards pending_, write_error_ and stopping_; cursor_,
 * limit_ and filling_ belong to the appending side.
 */
#include "run/listing_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "run/run_status.h"

namespace gbtrox {

ListingWriter::ListingWriter(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
  for (Buffer& buffer : buffers_) buffer.bytes = std::make_unique_for_overwrite<char[]>(kBufferSize);
  cursor_ = buffers_[0].bytes.get();
  limit_ = cursor_ + kBufferSize;
  writer_ = std::thread([this] { WriterLoop(); });
}

// The writer still puts out a pending buffer before it ends, but text in the filling buffer needs
// a Flush beforehand.
ListingWriter::~ListingWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void ListingWriter::Append(std::string_view text) {
  while (!text.empty()) {
    // With 10 bytes free, a text of 25 goes in as 10, then 15 after the swap.
    if (cursor_ == limit_) HandOver();
    const std::size_t n = std::min<std::size_t>(text.size(), limit_ - cursor_);
    std::memcpy(cursor_, text.data(), n);
    cursor_ += n;
    text.remove_prefix(n);
  }
}

void ListingWriter::HandOver() {
  Buffer& filled = buffers_[filling_];
  filled.size = static_cast<std::size_t>(cursor_ - filled.bytes.get());
  std::unique_lock lock(mutex_);
  WaitUntilIdle(lock);
  if (write_error_ != 0) {
    // ThrowIfWriteFailed locks the same mutex, which is not recursive.
    lock.unlock();
    ThrowIfWriteFailed();
  }
  pending_ = &filled;
  lock.unlock();
  changed_.notify_all();
  // pending_ was null above, so the writer is done with the other buffer.
  filling_ = 1 - filling_;
  cursor_ = buffers_[filling_].bytes.get();
  limit_ = cursor_ + kBufferSize;
}

void ListingWriter::WaitUntilIdle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return pending_ == nullptr; });
}

void ListingWriter::ThrowIfWriteFailed() {
  int error;
  {
    std::lock_guard lock(mutex_);
    error = write_error_;
  }
  if (error != 0) {
    // Nothing more goes out after a failed write.
    cursor_ = buffers_[filling_].bytes.get();
    ThrowSystemFailure("Cannot write the listing", name_, error);
  }
}

void ListingWriter::Flush() {
  HandOver();
  {
    std::unique_lock lock(mutex_);
    WaitUntilIdle(lock);
  }
  // The last buffer's error is known only after the wait.
  ThrowIfWriteFailed();
}

void ListingWriter::FlushQuietly() noexcept {
  try {
    Flush();
  } catch (...) {
  }
}

void ListingWriter::WriterLoop() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return pending_ != nullptr || stopping_; });
    if (pending_ == nullptr) return;  // stopping with nothing left to write
    Buffer* buffer = pending_;
    const bool failed_before = write_error_ != 0;
    lock.unlock();
    const int error = failed_before ? 0 : WriteAll(buffer->bytes.get(), buffer->size);
    lock.lock();
    if (error != 0) write_error_ = error;
    // Cleared after the write, since HandOver then reuses the buffer, and after a failure too, or
    // waiters would never wake.
    pending_ = nullptr;
    changed_.notify_all();
  }
}

int ListingWriter::WriteAll(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n >= 0) {
      bytes += n;
      size -= static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

void WriteListingHeader(ListingWriter& out, std::string_view rom_path,
                        const ListingOptions& options) {
  out.Append(ListingHeader(rom_path, options));
}

}  // namespace gbtrox
