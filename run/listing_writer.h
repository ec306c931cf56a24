// The listing's output buffers: lines are formatted straight into one buffer
// while a writer thread puts the filled ones out, so that formatting and the
// kernel's copying of the listing overlap.
#pragma once

#include <condition_variable>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <optional>
#include <string_view>

#include "run/listing.h"
#include "run/sized_thread.h"

namespace gbtrox {

class ListingWriter {
 public:
  static constexpr std::size_t kBufferSize = 1024 * 1024;
  // One being filled, one being written, one waiting: neither side then
  // waits for the other to wake up.
  static constexpr std::size_t kBufferCount = 3;
  // The writer thread only calls write() and poll().
  static constexpr std::size_t kWriterStack = 512 * 1024;

  // fd stays owned by the caller; name is the listing as messages show it.
  // buffer_size is for tests that need many hand-overs; it must leave room
  // for at least one line.
  ListingWriter(int fd, std::string name, std::size_t buffer_size = kBufferSize);
  ~ListingWriter();
  ListingWriter(const ListingWriter&) = delete;
  ListingWriter& operator=(const ListingWriter&) = delete;

  // Where the next line goes. Lines may be written from there on, without
  // a Commit in between, for as long as each one starts at or before
  // LastLineStart(); then Commit the end of what was written.
  char* Reserve() {
    if (cursor_ > LastLineStart()) HandOver();
    return cursor_;
  }
  char* LastLineStart() const { return limit_ - (kListingLineRoom + kLineEnd.size()); }
  void Commit(char* end) { cursor_ = end; }

  void Append(std::string_view text);

  // From here on each buffer written to a regular file is sent on to the
  // disk at once (without waiting for it), rather than all of them when
  // the file is closed, as ext4 and XFS do with a file that was emptied:
  // the progress shown is then that of the bytes written, and the close
  // at the end does not hold the run for seconds.
  void WriteBackAsItGoes();

  // Writes out everything made so far and waits until it is written. A write
  // failure, here or in an earlier hand-over, is thrown as RunFailure.
  void Flush();

  // Flushes on the way out of a failed run, so the lines made before the
  // failure stay in the listing; a second failure is dropped, as the first
  // one is what the user is told.
  void FlushQuietly() noexcept;

 private:
  struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };

  // Queues the filled buffer for the writer thread and continues in a free
  // one, waiting for the writer only when none is free.
  void HandOver();
  [[noreturn]] void ThrowWriteFailure(int error);
  void WriterLoop();
  int WriteAll(const char* bytes, std::size_t size);
  void CutToWholeLines(const char* bytes, std::size_t written);

  int fd_;
  std::string name_;
  std::size_t buffer_size_;
  Buffer buffers_[kBufferCount];
  Buffer* filling_;  // the buffer the lines go into
  char* cursor_;
  char* limit_;

  std::mutex mutex_;
  std::condition_variable changed_;
  // Filled buffers in the order they go out, and free ones; both are rings
  // over buffers_, so handing over allocates nothing.
  Buffer* queued_[kBufferCount] = {};
  std::size_t queue_first_ = 0, queue_size_ = 0;
  Buffer* free_[kBufferCount] = {};
  std::size_t free_size_ = 0;
  bool writing_ = false;   // the writer holds a buffer
  int write_error_ = 0;    // errno of the first failed write
  bool stopping_ = false;
  bool write_back_ = false;
  off_t written_ = 0;  // bytes the writer has put out, for the write-back
  std::optional<SizedThread> writer_;
};

// The four header lines.
void WriteListingHeader(ListingWriter& out, std::string_view rom_path,
                        const ListingOptions& options);

}  // namespace gbtrox
