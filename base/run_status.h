// How a run ends, and the failure the run's parts raise to end it early.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gbtrox {

enum class RunStatus {
  Done = 0,
  SameFile = 55,  // the listing names the file open as the ROM
  DiskFull = 61,  // no room left for the listing
  Failed = 1,     // any other failure; the message names the file and the reason
  Stopped = 2,    // stopped on request; the listing holds whole lines up to stopped_at
};

inline constexpr std::string_view kSameFileMessage =
    "The ROM filename and the output filename cannot be the same";
inline constexpr std::string_view kDiskFullMessage = "Disk Full";

struct RunResult {
  RunStatus status = RunStatus::Done;
  std::string message;
  // Stopped: the offset of the first ROM byte the listing does not cover;
  // -1 when the run stopped before it began the listing.
  std::int64_t stopped_at = -1;
  // What an analysis of the ROM found, for the front end to show: warnings
  // that name an address each, and one summary line.
  std::vector<std::string> warnings = {};
  std::string summary = {};
  // The run failed for want of memory, threads or descriptors: with fewer
  // runs at once it may not.
  bool lack_of_resources = false;

  bool ok() const { return status == RunStatus::Done; }
};

// Thrown from the run's slow paths (opening, refilling, flushing) and caught
// once by the run, which turns it into its RunResult.
struct RunFailure {
  RunStatus status;
  std::string message;
  std::int64_t stopped_at = -1;
  bool lack_of_resources = false;
};

// Whether errno says the process is short of memory, threads or descriptors.
bool IsLackOfResources(int error);

// A failure of a system call on `file`, described as "<what> "<file>": <reason>",
// the file's name with its control bytes escaped.
// Lack of space becomes the fixed Disk Full failure.
[[noreturn]] void ThrowSystemFailure(std::string_view what, std::string_view file, int error);

// The same with a reason of the program's own instead of errno's.
[[noreturn]] void ThrowFailure(std::string_view what, std::string_view file,
                               std::string_view reason);

}  // namespace gbtrox
