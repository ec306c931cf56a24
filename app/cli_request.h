// How the command line's operands become the request of one run.
#pragma once

#include <string>

#include "app/cli_options.h"
#include "run/run_request.h"

namespace gbtrox::cli {

// The descriptor an operand that reads names, or -1 for a name to open:
// "-" and "/dev/stdin" are 0, "/dev/fd/N" is N.
int DescriptorNamed(const std::string& name);

// The request for listing `rom` into `listing`, with the options and the
// stop flag. As ROM and as --sym, "-", "/dev/stdin" and "/dev/fd/N" read the
// descriptor already open (a pipe or a process substitution is read to its
// end first); every other name is opened as a file and must be a regular
// one. As LISTING and as --write-sym, "-" is standard output.
RunRequest MakeRunRequest(const CliOptions& options, const std::string& rom,
                          const std::string& listing);

}  // namespace gbtrox::cli
