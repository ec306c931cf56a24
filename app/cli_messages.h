// What the command line says, and the exit statuses.
#pragma once

#include <string_view>

#include "run/run_status.h"

namespace gbtrox::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// "gbtrox-cli: <text>" and a line end, on standard error.
void PrintError(std::string_view text);

// The usage error, the usage lines and where to read more.
void PrintUsageError(std::string_view error, std::string_view usage);

// Writes text (help, version) to standard output. Returns the exit status:
// kExitDone, or kExitFailed with a message when the text could not be written.
int PrintToStandardOutput(std::string_view text, std::string_view what);

// The message of a failed run, naming the listing where the run's own text
// does not.
void PrintRunFailure(const RunResult& result, std::string_view listing_name);

}  // namespace gbtrox::cli
