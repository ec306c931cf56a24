#include "walk/rom_windows.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/run_status.h"

namespace gbtrox {

namespace {

constexpr std::size_t kReach = kLongestInstruction - 1;  // the bytes an instruction reaches past its window

}  // namespace

FileWindows::FileWindows(int fd, std::int64_t length, std::string path)
    : fd_(fd), length_(length), path_(std::move(path)),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kWindowSize + kReach)) {}

RomWindow FileWindows::At(std::int64_t offset) {
  const std::int64_t first = offset - offset % kWindowSize;
  if (first == held_) return {buffer_.get(), first + 1};
  held_ = -1;
  const auto wanted = static_cast<std::size_t>(
      std::min<std::int64_t>(kWindowSize + static_cast<std::int64_t>(kReach), length_ - first));
  Read(first, buffer_.get(), wanted);
  // The last window: the operand bytes an instruction lacks read as 00.
  std::memset(buffer_.get() + wanted, 0, kWindowSize + kReach - wanted);
  held_ = first;
  return {buffer_.get(), first + 1};
}

void FileWindows::Read(std::int64_t offset, std::uint8_t* bytes, std::size_t count) const {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd_, bytes + got, count - got,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      ThrowShorter();
    } else if (errno != EINTR) {
      ThrowSystemFailure("Cannot read the ROM", path_, errno);
    }
  }
}

const std::uint8_t* FileWindows::Map() const {
  if (length_ <= 0) return nullptr;
  void* bytes = ::mmap(nullptr, static_cast<std::size_t>(length_), PROT_READ,
                       MAP_PRIVATE | MAP_POPULATE, fd_, 0);
  if (bytes == MAP_FAILED) return nullptr;
  return static_cast<const std::uint8_t*>(bytes);
}

void FileWindows::ThrowShorter() const {
  ThrowFailure("Cannot read the ROM", path_, "the file became shorter while it was read");
}

// The file's own pages where it can be mapped: no copy, and none of the
// page faults of memory of its own.
RomInMemory::RomInMemory(FileWindows& windows)
    : windows_(windows), length_(static_cast<std::size_t>(windows.length())),
      mapped_(windows.Map()) {
  if (mapped_ != nullptr) {
    // Guarded first, then the length looked at: a file cut short from then
    // on is seen by the guard, one cut before by its size.
    guard_.emplace(mapped_, length_);
    struct stat status {};
    const bool whole = ::fstat(windows.fd_, &status) == 0 &&
                       status.st_size >= static_cast<std::int64_t>(length_);
    if (whole && guard_->watching()) return;
    guard_.reset();
    ::munmap(const_cast<std::uint8_t*>(mapped_), length_);
    mapped_ = nullptr;
    if (!whole) windows.ThrowShorter();
  }
  if (length_ == 0) return;
  read_ = std::make_unique_for_overwrite<std::uint8_t[]>(length_);
  windows.Read(0, read_.get(), length_);
}

RomInMemory::~RomInMemory() {
  guard_.reset();
  if (mapped_ != nullptr) ::munmap(const_cast<std::uint8_t*>(mapped_), length_);
}

void RomInMemory::CheckStillWhole() const {
  if (guard_ && guard_->FileShrank()) windows_.ThrowShorter();
}

}  // namespace gbtrox
