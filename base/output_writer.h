// The output buffers of a run: lines are formatted straight into one buffer
// while a writer thread puts the filled ones out, so that formatting and the
// kernel's copying of the output overlap. Every output of a run (listing,
// source, report) goes out through them.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/output_buffer.h"
#include "base/sized_thread.h"

namespace gbtrox {

class OutputWriter final : public OutputBuffer {
 public:
  static constexpr std::size_t kBufferSize = 1024 * 1024;
  // One being filled, one being written, one waiting: neither side then
  // waits for the other to wake up.
  static constexpr std::size_t kBufferCount = 3;
  // The writer thread only calls write() and poll().
  static constexpr std::size_t kWriterStack = 512 * 1024;

  // A file the output goes to: its descriptor, which stays the caller's,
  // and its name as messages show it.
  struct Target {
    int fd;
    std::string name;
  };

  // fd stays owned by the caller; name is the output as messages show it.
  // buffer_size is for tests that need many hand-overs; it must leave room
  // for at least one line (kLineRoom).
  OutputWriter(int fd, std::string name, std::size_t buffer_size = kBufferSize);
  // An output of several files, written one after the other: the first
  // target until NextTarget().
  explicit OutputWriter(std::vector<Target> targets, std::size_t buffer_size = kBufferSize);
  ~OutputWriter();
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // Whole lines, handed to the writer thread only at line ends, so that a
  // write that fails leaves whole lines in the file (see CutToWholeLines).
  void AppendLines(std::string_view text);

  // What is written from here on goes to the next target; what was written
  // before goes to the one before, whole.
  void NextTarget() override;

  // From here on each buffer written to a regular file (the target given)
  // is sent on to the disk at once (without waiting for it), rather than
  // all of them when the file is closed, as ext4 and XFS do with a file
  // that was emptied: the progress shown is then that of the bytes
  // written, and the close at the end does not hold the run for seconds.
  void WriteBackAsItGoes(std::size_t target = 0);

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
    std::size_t target = 0;  // which of targets_ it goes to
  };
  // A target as the writer thread keeps it.
  struct File {
    Target target;
    bool write_back = false;
    off_t written = 0;  // bytes the writer has put out, for the write-back
  };

  void MakeRoom() override { HandOver(); }
  // Queues the filled buffer for the writer thread and continues in a free
  // one, waiting for the writer only when none is free.
  void HandOver();
  [[noreturn]] void ThrowWriteFailure(int error);
  void WriterLoop();
  int WriteAll(int fd, const char* bytes, std::size_t size);
  void CutToWholeLines(int fd, const char* bytes, std::size_t written);

  std::vector<File> files_;
  std::size_t target_ = 0;  // the one being filled
  std::size_t buffer_size_;
  Buffer buffers_[kBufferCount];
  Buffer* filling_;  // the buffer the lines go into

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
  std::size_t failed_target_ = 0;  // and the target it failed on
  bool stopping_ = false;
  std::optional<SizedThread> writer_;
};

// How the lines of an output end.
enum class LineEnd : std::uint8_t { CrLf, Lf };

// Lines written straight into the output buffers, in place: each begins
// where Begin says, with OutputBuffer::kLineRoom characters of room, and End
// puts its line end.
template <LineEnd kEnd>
class OutputLines {
 public:
  // Lines into no buffer yet: Rebind gives them one.
  OutputLines() = default;
  explicit OutputLines(OutputBuffer& out) : out_(&out) { Refill(); }

  // The lines from here on go into another buffer; those so far stay in
  // the one before, which they were committed to.
  void Rebind(OutputBuffer& out) {
    out_ = &out;
    Refill();
  }

  [[gnu::always_inline]] char* Begin() {
    if (cursor_ > last_line_start_) [[unlikely]] {
      out_->Commit(cursor_);
      Refill();
    }
    return cursor_;
  }

  [[gnu::always_inline]] void End(char* end) {
    if constexpr (kEnd == LineEnd::CrLf) {
      std::memcpy(end, "\r\n", 2);
      cursor_ = end + 2;
    } else {
      *end = '\n';
      cursor_ = end + 1;
    }
  }

  // Whole lines of text that may be longer than one line's room.
  void Put(std::string_view text) {
    out_->Commit(cursor_);
    out_->Append(text);
    Refill();
  }

  // The lines so far are whole: they may go out.
  void Commit() { out_->Commit(cursor_); }

  // The lines from here on go to the writer's next target.
  void NextTarget() {
    out_->Commit(cursor_);
    out_->NextTarget();
    Refill();
  }

 private:
  void Refill() {
    cursor_ = out_->Reserve();
    last_line_start_ = out_->LastLineStart();
  }

  OutputBuffer* out_ = nullptr;
  char* cursor_ = nullptr;
  char* last_line_start_ = nullptr;
};

}  // namespace gbtrox
