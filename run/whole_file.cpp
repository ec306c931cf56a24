#include "run/whole_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "run/file_handle.h"
#include "run/run_status.h"

namespace gbtrox {

namespace {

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

}  // namespace

void WriteWholeFile(const std::string& path, std::string_view text, std::string_view what) {
  const std::string failure = "Cannot write " + std::string(what);
  if (path == "-") {
    if (const int error = WriteAll(STDOUT_FILENO, text); error != 0) {
      ThrowSystemFailure(failure, "standard output", error);
    }
    return;
  }
  std::string temporary = path + ".XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  FileHandle file(::mkostemp(name.data(), O_CLOEXEC));
  if (!file.is_open()) ThrowSystemFailure(failure, path, errno);
  temporary = name.data();
  int error = WriteAll(file.get(), text);
  // The file keeps the permissions it had; a new one gets those of an
  // ordinary new file (mkostemp makes it 0600).
  struct stat old;
  mode_t mode;
  if (::stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (error == 0 && ::fchmod(file.get(), mode) != 0) error = errno;
  if (const int close_error = file.Close(); error == 0) error = close_error;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    ThrowSystemFailure(failure, path, error);
  }
}

}  // namespace gbtrox
