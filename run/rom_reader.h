// Reads the open ROM through a bounded window, so the walk neither makes one
// system call per byte nor holds the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace gbtrox {

// The bytes of the ROM from one position on, as the decoder reads them.
// Every position from `first` up to `end` (exclusive) can be read; past the
// end of the file the window holds 00, so an instruction that the file cuts
// short still decodes with its full length.
struct RomWindow {
  const std::uint8_t* bytes;
  std::int64_t first;
  std::int64_t end;

  std::uint8_t ReadRomByte(std::int64_t position) const { return bytes[position - first]; }
};

class RomReader {
 public:
  static constexpr std::size_t kWindowSize = 64 * 1024;
  // The most bytes one instruction occupies: a window is always good for at
  // least one whole instruction.
  static constexpr std::size_t kLongestInstruction = 3;

  // fd stays owned by the caller; length is the size taken when it was opened.
  RomReader(int fd, std::int64_t length, std::string path);

  // A window that begins at position, which lies within the file. A read
  // failure, or a file that became shorter, is thrown as RunFailure. The
  // window last read is given again without a read, so that a run can read
  // its first window before it empties the listing.
  RomWindow WindowAt(std::int64_t position);

 private:
  int fd_;
  std::int64_t length_;
  std::string path_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  RomWindow held_{nullptr, 0, 0};
};

}  // namespace gbtrox
