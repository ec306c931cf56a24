// How the command line's operands become the request of one run.
#pragma once

#include <string>

#include "app/cli_options.h"
#include "run/run_request.h"

namespace gbtrox::cli {

// The request for listing `rom` into `listing`, with the options and the
// stop flag. As ROM, "-", "/dev/stdin" and "/dev/fd/N" read the descriptor
// already open (a pipe or a process substitution is read to its end first);
// every other name is opened as a file and must be a regular one. As
// LISTING, "-" is standard output.
RunRequest MakeRunRequest(const CliOptions& options, const std::string& rom,
                          const std::string& listing);

}  // namespace gbtrox::cli
