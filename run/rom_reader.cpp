#include "run/rom_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "run/run_status.h"

namespace gbtrox {

RomReader::RomReader(int fd, std::int64_t length, std::string path)
    : fd_(fd), length_(length), path_(std::move(path)),
      window_(std::make_unique_for_overwrite<std::uint8_t[]>(kWindowSize)) {}

std::uint8_t RomReader::ReadOutsideWindow(std::int64_t position) {
  if (position < 1 || position > length_) return 0;
  FillWindowAt(position);
  return window_[0];
}

void RomReader::FillWindowAt(std::int64_t position) {
  const std::int64_t offset = position - 1;
  const auto wanted =
      static_cast<std::size_t>(std::min<std::int64_t>(kWindowSize, length_ - offset));
  std::size_t got = 0;
  while (got < wanted) {
    const ssize_t n = ::pread(fd_, window_.get() + got, wanted - got,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      window_filled_ = 0;
      ThrowFailure("Cannot read the ROM", path_, "the file became shorter while it was read");
    } else if (errno != EINTR) {
      window_filled_ = 0;
      ThrowSystemFailure("Cannot read the ROM", path_, errno);
    }
  }
  window_first_ = position;
  window_filled_ = got;
}

}  // namespace gbtrox
