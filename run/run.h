// The disassembly run: one engine behind every front end.
#pragma once

#include <cstdint>
#include <string>

#include "base/progress.h"
#include "base/run_status.h"
#include "run/listing.h"
#include "run/run_request.h"

namespace gbtrox {

// Opens the ROM, then the listing, writes the whole listing and closes both,
// the listing first. Every way out closes what the run had opened; a failure
// before the first line leaves the listing as it was (run_files.h). The run
// holds the caller's thread until it is over and reports progress on it;
// only the writes of the listing go out from a thread of the run's own.
RunResult RunDisassembly(const RunRequest& request, ProgressReceiver* progress);

}  // namespace gbtrox
