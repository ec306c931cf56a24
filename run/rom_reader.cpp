/*
 * Reads the ROM through one reused buffer, a window at a time, from 1-based positions. A call for
 * another position overwrites the bytes of the window handed out before.
 */
#include "run/rom_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "run/run_status.h"

namespace gbtrox {

RomReader::RomReader(int fd, std::int64_t length, std::string path)
    : fd_(fd), length_(length), path_(std::move(path)),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kWindowSize + kLongestInstruction)) {}

RomWindow RomReader::WindowAt(std::int64_t position) {
  if (position == held_.first && held_.bytes != nullptr) return held_;
  // Forgotten before the buffer changes, so a read that throws midway cannot leave the old window
  // looking valid.
  held_ = {nullptr, 0, 0};
  const std::int64_t offset = position - 1;
  const auto wanted =
      static_cast<std::size_t>(std::min<std::int64_t>(kWindowSize, length_ - offset));
  std::size_t got = 0;
  while (got < wanted) {
    const ssize_t n = ::pread(fd_, buffer_.get() + got, wanted - got,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      ThrowFailure("Cannot read the ROM", path_, "the file became shorter while it was read");
    } else if (errno != EINTR) {
      ThrowSystemFailure("Cannot read the ROM", path_, errno);
    }
  }
  // For a 10-byte ROM read from position 1, end is 11, past length_, which marks the last window.
  // It then grows over the zeros too.
  std::int64_t end = position + static_cast<std::int64_t>(got);
  if (end > length_) {
    // The last window: the operand bytes an instruction lacks read as 00.
    std::memset(buffer_.get() + got, 0, kLongestInstruction);
    end += kLongestInstruction;
  }
  held_ = {buffer_.get(), position, end};
  return held_;
}

}  // namespace gbtrox
