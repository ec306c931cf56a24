// A file mapped into memory that another program cuts short while it is
// mapped would kill the process with SIGBUS at the first read past the new
// end. Registered mappings instead get zero pages where the file's went,
// and a note that the file shrank, which their owner reports as a failure
// that names the file once it is done reading.
#pragma once

#include <cstddef>

namespace gbtrox {

class MappedFileGuard {
 public:
  // Watches [bytes, bytes + length) until the guard is destroyed. With no
  // free place among the guards of the process (more than kMaxGuarded at
  // once), it watches nothing: watching() is false.
  MappedFileGuard(const void* bytes, std::size_t length);
  ~MappedFileGuard();
  MappedFileGuard(const MappedFileGuard&) = delete;
  MappedFileGuard& operator=(const MappedFileGuard&) = delete;

  bool watching() const { return slot_ >= 0; }
  // Whether a read met a page the file no longer has.
  bool FileShrank() const;

  static constexpr int kMaxGuarded = 64;

 private:
  int slot_ = -1;
};

}  // namespace gbtrox
