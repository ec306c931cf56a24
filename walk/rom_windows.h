// The ROM as the walk reads it: by windows of kWindowSize bytes that begin
// at offsets divisible by it, each followed by the bytes an instruction
// begun in it can reach, so that a walk neither makes one system call per
// byte nor holds the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decoder/bank_address.h"
#include "walk/mapped_file_guard.h"

namespace gbtrox {

inline constexpr std::int64_t kWindowSize = 64 * 1024;
// The most bytes one instruction occupies.
inline constexpr std::int64_t kLongestInstruction = 3;
// A window holds whole banks, so that no bank is split between two.
static_assert(kWindowSize % kBankSize == 0);

// The bytes of one window, as the decoder reads them: every 1-based
// position from `first` to first + kWindowSize + kLongestInstruction - 2
// can be read; past the end of the file they hold 00, so that an
// instruction the file cuts short still decodes with its full length.
struct RomWindow {
  const std::uint8_t* bytes;
  std::int64_t first;

  std::uint8_t ReadRomByte(std::int64_t position) const { return bytes[position - first]; }
  // The 0-based offsets of the bytes at which an instruction of this window
  // may begin: from offset() up to offset() + kWindowSize.
  std::int64_t offset() const { return first - 1; }
};

// The windows of a ROM file, read with pread as the walk asks for them.
class FileWindows {
 public:
  // fd stays owned by the caller; length is the size taken when it was
  // opened; path names the ROM in messages.
  FileWindows(int fd, std::int64_t length, std::string path);

  std::int64_t length() const { return length_; }

  // Windows of the same file with a buffer of their own, for a walk on
  // another thread.
  FileWindows Another() const { return FileWindows(fd_, length_, path_); }

  // The window that holds the byte at offset, which lies within the file.
  // A read failure, or a file that became shorter, is thrown as RunFailure.
  // The window last read is given again without a read, so that a run can
  // read its first window before it empties the listing.
  RomWindow At(std::int64_t offset);

  // Reads the `count` bytes from offset, which lie within the file, into
  // bytes; failures as At's.
  void Read(std::int64_t offset, std::uint8_t* bytes, std::size_t count) const;

  // The whole file mapped read-only into memory, its pages read at once;
  // null when it cannot be mapped (or is empty).
  const std::uint8_t* Map() const;

 private:
  friend class RomInMemory;
  [[noreturn]] void ThrowShorter() const;

  int fd_;
  std::int64_t length_;
  std::string path_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::int64_t held_ = -1;  // the offset of the window in buffer_
};

// The whole ROM in memory for the tracer, which goes where the program
// goes: the file mapped, or else read through the windows' file. Pages
// that another program cuts from the file while it is mapped read as zeros
// (MappedFileGuard); once done with the bytes, CheckStillWhole says so.
class RomInMemory {
 public:
  explicit RomInMemory(FileWindows& windows);
  ~RomInMemory();
  RomInMemory(const RomInMemory&) = delete;
  RomInMemory& operator=(const RomInMemory&) = delete;

  std::span<const std::uint8_t> bytes() const {
    return {mapped_ != nullptr ? mapped_ : read_.get(), length_};
  }

  // Throws the windows' RunFailure for a file that became shorter while it
  // was read, where the bytes read from the mapping were not all the file's.
  void CheckStillWhole() const;

 private:
  const FileWindows& windows_;
  std::size_t length_;
  const std::uint8_t* mapped_;
  std::optional<MappedFileGuard> guard_;
  std::unique_ptr<std::uint8_t[]> read_;
};

}  // namespace gbtrox
