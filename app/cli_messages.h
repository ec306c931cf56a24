// What the command line says, and the exit statuses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/run_status.h"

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

// Exit status of a run stopped by a signal: 128 + its number, as a shell
// shows a program the signal ended.
int ExitStatusForSignal(int signal);

// What the command line says of a run that did not end well: the run's own
// message, with the listing named where the run's fixed texts do not.
std::string FailureText(const RunResult& result, std::string_view listing_name);

// What an analysis of the ROM found (--trace), on standard error: the first
// kWarningsShown warnings, how many more there were, and the summary. A ROM
// of little code can give a warning every few bytes; past the first ones
// they would only bury the summary.
inline constexpr std::size_t kWarningsShown = 100;
void PrintAnalysis(const RunResult& result);

// Says how the run ended, on standard error when it failed, and returns the
// exit status.
int ReportRunResult(const RunResult& result, std::string_view listing_name);

}  // namespace gbtrox::cli
