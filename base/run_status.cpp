#include "base/run_status.h"

#include <cerrno>
#include <system_error>

#include "base/path_text.h"

namespace gbtrox {

namespace {

std::string Describe(std::string_view what, std::string_view file, std::string_view reason) {
  std::string message(what);
  message += ' ';
  message += QuotedName(file);
  message += ": ";
  message += reason;
  return message;
}

}  // namespace

bool IsLackOfResources(int error) {
  return error == ENOMEM || error == EAGAIN || error == EMFILE || error == ENFILE;
}

void ThrowFailure(std::string_view what, std::string_view file, std::string_view reason) {
  throw RunFailure{RunStatus::Failed, Describe(what, file, reason)};
}

void ThrowSystemFailure(std::string_view what, std::string_view file, int error) {
  if (error == ENOSPC || error == EDQUOT) {
    throw RunFailure{RunStatus::DiskFull, std::string(kDiskFullMessage)};
  }
  throw RunFailure{RunStatus::Failed, Describe(what, file, std::system_category().message(error)),
                   -1, IsLackOfResources(error)};
}

}  // namespace gbtrox
