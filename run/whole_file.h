// A small output file written in full or not at all.
#pragma once

#include <string>
#include <string_view>

#include "base/file_handle.h"

namespace gbtrox {

// Opened before a run's work starts, so that a path that cannot be written
// fails the run before anything else is touched; written once at its end.
// The text goes to a new file beside the path, renamed over it once
// complete: a failure leaves whatever the path held. A link is followed to
// the file it names, and a path that names something other than a regular
// file (a device such as /dev/null, a FIFO) is written straight into, since
// a rename would replace it. A path of "-" writes to standard output instead. Failures are thrown as RunFailure,
// "Cannot write <what> "<path>": <reason>".
class WholeFileOutput {
 public:
  WholeFileOutput(std::string path, std::string_view what);
  ~WholeFileOutput();  // removes the new file if it was never committed
  WholeFileOutput(const WholeFileOutput&) = delete;
  WholeFileOutput& operator=(const WholeFileOutput&) = delete;

  void Commit(std::string_view text);

 private:
  [[noreturn]] void Fail(int error);

  std::string path_;
  std::string target_;     // path_ with its links followed: where the text lands
  bool in_place_ = false;  // target_ is no regular file: written straight into
  std::string failure_;    // "Cannot write <what>"
  std::string temporary_;  // the new file beside path_, until it is renamed
  FileHandle file_;
};

}  // namespace gbtrox
