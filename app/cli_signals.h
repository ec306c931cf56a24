// The signals that end a run early, and what the others do.
#pragma once

#include <atomic>

namespace gbtrox::cli {

// SIGINT, SIGTERM and SIGHUP ask the run to stop after its whole lines; a
// second one of them ends the program at once, as it would have without
// this. SIGXFSZ is ignored, so a file-size limit fails the write (EFBIG)
// and is reported; SIGPIPE ends the program quietly, as it does a filter.
void InstallSignalHandlers();

// Set by the first stopping signal; runs look at it.
const std::atomic<bool>& StopRequested();

// The stopping signal that came, or 0.
int StopSignal();

// A name for messages: "SIGINT".
const char* SignalName(int signal);

}  // namespace gbtrox::cli
