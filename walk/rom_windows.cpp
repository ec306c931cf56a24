#include "walk/rom_windows.h"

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
  std::size_t got = 0;
  while (got < wanted) {
    const ssize_t n = ::pread(fd_, buffer_.get() + got, wanted - got,
                              static_cast<off_t>(first + static_cast<std::int64_t>(got)));
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      ThrowFailure("Cannot read the ROM", path_, "the file became shorter while it was read");
    } else if (errno != EINTR) {
      ThrowSystemFailure("Cannot read the ROM", path_, errno);
    }
  }
  // The last window: the operand bytes an instruction lacks read as 00.
  std::memset(buffer_.get() + got, 0, kWindowSize + kReach - got);
  held_ = first;
  return {buffer_.get(), first + 1};
}

RomInMemory::RomInMemory(FileWindows& windows)
    : length_(static_cast<std::size_t>(windows.length())), bytes_(length_ + kReach, 0) {
  for (std::int64_t offset = 0; offset < windows.length(); offset += kWindowSize) {
    const RomWindow window = windows.At(offset);
    const auto size = static_cast<std::size_t>(std::min(kWindowSize, windows.length() - offset));
    std::memcpy(bytes_.data() + offset, window.bytes, size);
  }
}

}  // namespace gbtrox
