#include "base/output_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/run_status.h"

namespace gbtrox {

OutputWriter::OutputWriter(int fd, std::string name, std::size_t buffer_size)
    : OutputWriter(std::vector<Target>{{fd, std::move(name)}}, buffer_size) {}

OutputWriter::OutputWriter(std::vector<Target> targets, std::size_t buffer_size)
    : buffer_size_(buffer_size) {
  files_.reserve(targets.size());
  for (Target& target : targets) files_.push_back({std::move(target)});
  for (Buffer& buffer : buffers_) {
    buffer.bytes = std::make_unique_for_overwrite<char[]>(buffer_size_);
    free_[free_size_++] = &buffer;
  }
  filling_ = free_[--free_size_];
  cursor_ = filling_->bytes.get();
  limit_ = cursor_ + buffer_size_;
  try {
    writer_.emplace(kWriterStack, [this] { WriterLoop(); });
  } catch (const std::system_error& error) {
    // A process or memory limit: a run failure like any other.
    ThrowSystemFailure("Cannot start writing the listing", files_.front().target.name,
                       error.code().value());
  }
}

OutputWriter::~OutputWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.reset();  // joins
}

void OutputWriter::AppendLines(std::string_view text) {
  while (!text.empty()) {
    const auto room = static_cast<std::size_t>(limit_ - cursor_);
    std::size_t n = text.size();
    if (n > room) {
      // Up to the last line end that fits; a line longer than a buffer
      // (none is) would go out in pieces.
      const void* line_end = ::memrchr(text.data(), '\n', room);
      n = line_end == nullptr ? room
                              : static_cast<std::size_t>(static_cast<const char*>(line_end) -
                                                         text.data()) + 1;
    }
    std::memcpy(cursor_, text.data(), n);
    cursor_ += n;
    text.remove_prefix(n);
    if (!text.empty()) HandOver();
  }
}

void OutputWriter::WriteBackAsItGoes(std::size_t target) {
  File& file = files_[target];
  struct stat info;
  const off_t start = ::lseek(file.target.fd, 0, SEEK_CUR);
  std::lock_guard lock(mutex_);
  file.write_back = ::fstat(file.target.fd, &info) == 0 && S_ISREG(info.st_mode) && start >= 0;
  file.written = start;
}

void OutputWriter::NextTarget() {
  if (cursor_ != filling_->bytes.get()) HandOver();
  filling_->target = ++target_;
}

void OutputWriter::HandOver() {
  filling_->size = static_cast<std::size_t>(cursor_ - filling_->bytes.get());
  filling_->target = target_;
  std::unique_lock lock(mutex_);
  if (const int error = write_error_; error != 0) {
    lock.unlock();
    ThrowWriteFailure(error);
  }
  queued_[(queue_first_ + queue_size_++) % kBufferCount] = filling_;
  changed_.notify_all();
  changed_.wait(lock, [this] { return free_size_ > 0; });
  filling_ = free_[--free_size_];
  lock.unlock();
  filling_->target = target_;
  cursor_ = filling_->bytes.get();
  limit_ = cursor_ + buffer_size_;
}

void OutputWriter::ThrowWriteFailure(int error) {
  // Nothing more goes out after a failed write.
  cursor_ = filling_->bytes.get();
  ThrowSystemFailure("Cannot write the listing", files_[failed_target_].target.name, error);
}

void OutputWriter::Flush() {
  HandOver();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_size_ == 0 && !writing_; });
  if (const int error = write_error_; error != 0) {
    lock.unlock();
    ThrowWriteFailure(error);
  }
}

void OutputWriter::FlushQuietly() noexcept {
  try {
    Flush();
  } catch (...) {
  }
}

void OutputWriter::WriterLoop() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return queue_size_ > 0 || stopping_; });
    if (queue_size_ == 0) return;  // stopping with nothing left to write
    Buffer* buffer = queued_[queue_first_];
    queue_first_ = (queue_first_ + 1) % kBufferCount;
    --queue_size_;
    writing_ = true;
    const bool failed_before = write_error_ != 0;
    File& file = files_[buffer->target];
    const bool write_back = file.write_back;
    lock.unlock();
    const int fd = file.target.fd;
    const int error = failed_before ? 0 : WriteAll(fd, buffer->bytes.get(), buffer->size);
    if (write_back && error == 0) {
      const auto size = static_cast<off_t>(buffer->size);
      ::sync_file_range(fd, file.written, size, SYNC_FILE_RANGE_WRITE);
      file.written += size;
    }
    lock.lock();
    if (error != 0 && write_error_ == 0) {
      write_error_ = error;
      failed_target_ = buffer->target;
    }
    writing_ = false;
    free_[free_size_++] = buffer;
    changed_.notify_all();
  }
}

int OutputWriter::WriteAll(int fd, const char* bytes, std::size_t size) {
  const char* const first = bytes;
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n >= 0) {
      bytes += n;
      size -= static_cast<std::size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A descriptor handed down to us in non-blocking mode (a pipe shared
      // with the shell that started us): wait until it takes more.
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
    } else if (errno != EINTR) {
      const int error = errno;
      CutToWholeLines(fd, first, static_cast<std::size_t>(bytes - first));
      return error;
    }
  }
  return 0;
}

void OutputWriter::CutToWholeLines(int fd, const char* bytes, std::size_t written) {
  // Every buffer ends with a whole line; a part of one that a full disk or
  // a size limit cut short may end inside a line, which is taken back off a
  // regular file, so that the listing ends in whole lines.
  struct stat info;
  if (written == 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < 0) return;
  const void* last_end = ::memrchr(bytes, '\n', written);
  const std::size_t whole = last_end == nullptr
                                ? 0
                                : static_cast<std::size_t>(static_cast<const char*>(last_end) - bytes) + 1;
  if (whole == written) return;
  if (::ftruncate(fd, end - static_cast<off_t>(written - whole)) == 0) {
    ::lseek(fd, end - static_cast<off_t>(written - whole), SEEK_SET);
  }
}

}  // namespace gbtrox
