#include "base/run_status.h"

#include <cerrno>
#include <system_error>

#include "base/path_text.h"

namespace gbtrox {

void ThrowFailure(std::string_view what, std::string_view file, std::string_view reason) {
  std::string message(what);
  message += ' ';
  message += QuotedName(file);
  message += ": ";
  message += reason;
  throw RunFailure{RunStatus::Failed, std::move(message)};
}

void ThrowSystemFailure(std::string_view what, std::string_view file, int error) {
  if (error == ENOSPC || error == EDQUOT) {
    throw RunFailure{RunStatus::DiskFull, std::string(kDiskFullMessage)};
  }
  ThrowFailure(what, file, std::system_category().message(error));
}

}  // namespace gbtrox
