// A small output file written in full or not at all.
#pragma once

#include <string>
#include <string_view>

#include "run/file_handle.h"

namespace gbtrox {

// Opened before a run's work starts, so that a path that cannot be written
// fails the run before anything else is touched; written once at its end.
// The text goes to a new file beside the path, renamed over it once
// complete: a failure leaves whatever the path held. A path of "-" writes to
// standard output instead. Failures are thrown as RunFailure,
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
  std::string failure_;    // "Cannot write <what>"
  std::string temporary_;  // the new file beside path_, until it is renamed
  FileHandle file_;
};

}  // namespace gbtrox
