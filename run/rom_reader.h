// Reads the open ROM by 1-based position through a bounded window, so the
// walk neither makes one system call per byte nor holds the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace gbtrox {

class RomReader {
 public:
  static constexpr std::size_t kWindowSize = 64 * 1024;

  // fd stays owned by the caller; length is the size taken when it was opened.
  RomReader(int fd, std::int64_t length, std::string path);

  // Positions past the end of the file read as 00: an instruction that the
  // file cuts short still decodes with its full length.
  std::uint8_t ReadRomByte(std::int64_t position) {
    const auto index = static_cast<std::uint64_t>(position - window_first_);
    if (index < window_filled_) [[likely]] return window_[index];
    return ReadOutsideWindow(position);
  }

 private:
  std::uint8_t ReadOutsideWindow(std::int64_t position);
  void FillWindowAt(std::int64_t position);

  int fd_;
  std::int64_t length_;
  std::string path_;
  std::unique_ptr<std::uint8_t[]> window_;
  std::int64_t window_first_ = 1;   // position of window_[0]
  std::uint64_t window_filled_ = 0;  // bytes of the window that hold data
};

}  // namespace gbtrox
