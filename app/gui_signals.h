// The signals that end gbtrox: SIGINT, SIGTERM and SIGHUP during a run stop
// the run after its whole lines, as they stop gbtrox-cli's, and the program
// then says where the listing ends and exits; at any other time, and a
// second time, they end the program at once, as they would without this.
#pragma once

#include "window/deassembler.h"

namespace gbtrox::gui {

// Watches for the signals on behalf of the window's runs. A signal ignored
// by whoever started the program stays ignored.
void InstallStopSignals(window::RunStop* stop);

// The stopping signal that came, or 0; and its name for messages.
int StopSignal();
const char* StopSignalName();

}  // namespace gbtrox::gui
