#include "app/cli_messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/cli_signals.h"
#include "base/path_text.h"

namespace gbtrox::cli {

void PrintError(std::string_view text) {
  std::string line = "gbtrox-cli: ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void PrintUsageError(std::string_view error, std::string_view usage) {
  std::string text(error);
  text += '\n';
  text += usage;
  text += "\nTry 'gbtrox-cli --help' for more.";
  PrintError(text);
}

int PrintToStandardOutput(std::string_view text, std::string_view what) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written) return kExitDone;
  const int error = errno != 0 ? errno : EIO;
  std::string message = "cannot write ";
  message += what;
  message += " to standard output: ";
  message += std::strerror(error);
  PrintError(message);
  return kExitFailed;
}

int ExitStatusForSignal(int signal) { return 128 + signal; }

std::string FailureText(const RunResult& result, std::string_view listing_name) {
  switch (result.status) {
    case RunStatus::DiskFull:
    case RunStatus::SameFile:
      return EscapeControlBytes(listing_name) + ": " + result.message;
    case RunStatus::Stopped:
      return result.message + ", on " + SignalName(StopSignal()) +
             (result.stopped_at >= 0 ? "; it ends in whole lines" : "; nothing was written");
    case RunStatus::Done:
    case RunStatus::Failed:
      break;
  }
  return result.message;
}

int ReportRunResult(const RunResult& result, std::string_view listing_name) {
  if (result.ok()) return kExitDone;
  PrintError(FailureText(result, listing_name));
  if (result.status == RunStatus::Stopped) return ExitStatusForSignal(StopSignal());
  return kExitFailed;
}

void PrintAnalysis(const RunResult& result) {
  const std::size_t shown = std::min(result.warnings.size(), kWarningsShown);
  for (std::size_t i = 0; i < shown; ++i) PrintError("warning: " + result.warnings[i]);
  if (result.warnings.size() > shown) {
    PrintError(std::to_string(result.warnings.size() - shown) + " more warnings not shown");
  }
  if (!result.summary.empty()) PrintError(result.summary);
}

}  // namespace gbtrox::cli
