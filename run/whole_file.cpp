/*
 * The constructor chooses between standard output, direct writing and a temporary file, and Commit
 * follows that choice. Errors go through Fail, which deletes any temporary file before it throws.
 * The destructor does the same cleanup when Commit was never reached.
 */
#include "run/whole_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/run_status.h"

namespace gbtrox {

namespace {

// Returns 0 or the errno of the failed write. A write may take only part of the text: if 4 of 10
// bytes go out, the next call sends the remaining 6.
int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n >= 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// The permissions the file had, or those of an ordinary new file (mkostemp
// makes its file 0600).
mode_t ModeFor(const std::string& path) {
  struct stat old;
  if (::stat(path.c_str(), &old) == 0) return old.st_mode & 07777;
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives a new
  // file 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

WholeFileOutput::WholeFileOutput(std::string path, std::string_view what)
    : path_(std::move(path)), target_(path_), failure_("Cannot write " + std::string(what)) {
  if (path_ == "-") return;
  // realpath gives null for a file that does not exist yet, and target_ then stays the path as
  // given.
  if (char* real = ::realpath(path_.c_str(), nullptr); real != nullptr) {
    target_ = real;
    ::free(real);
  }
  struct stat info;
  if (::stat(target_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) Fail(EISDIR);
    if (!S_ISREG(info.st_mode)) {
      in_place_ = true;
      return;
    }
  }
  // mkostemp replaces the X's in place, so it needs a writable, null-terminated buffer.
  std::vector<char> name(target_.begin(), target_.end());
  for (const char c : std::string_view(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  file_ = FileHandle(::mkostemp(name.data(), O_CLOEXEC));
  if (!file_.is_open()) Fail(errno);
  temporary_ = name.data();
}

WholeFileOutput::~WholeFileOutput() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void WholeFileOutput::Fail(int error) {
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  ThrowSystemFailure(failure_, path_ == "-" ? "standard output" : path_, error);
}

void WholeFileOutput::Commit(std::string_view text) {
  if (path_ == "-") {
    if (const int error = WriteAll(STDOUT_FILENO, text); error != 0) Fail(error);
    return;
  }
  if (in_place_) {
    file_ = FileHandle(::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!file_.is_open()) Fail(errno);
    int error = WriteAll(file_.get(), text);
    // The file is closed even after a failed write, and the earlier error is the one reported.
    if (const int close_error = file_.Close(); error == 0) error = close_error;
    if (error != 0) Fail(error);
    return;
  }
  int error = WriteAll(file_.get(), text);
  // The mode is set before the rename, while the old file can still be asked for its permissions.
  if (error == 0 && ::fchmod(file_.get(), ModeFor(target_)) != 0) error = errno;
  if (const int close_error = file_.Close(); error == 0) error = close_error;
  if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) Fail(error);
  // The temporary name is gone after the rename, so the destructor must have nothing to unlink.
  temporary_.clear();
}

}  // namespace gbtrox
