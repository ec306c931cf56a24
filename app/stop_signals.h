// The signals that stop a run (SIGINT, SIGTERM, SIGHUP), as both programs
// catch them: once (the second signal has its own action again), without
// SA_RESTART (a read or write that waits returns, and the run looks at its
// stop request), and never where whoever started the program ignores them
// (nohup, a shell's background job).
#pragma once

#include <signal.h>

namespace gbtrox {

inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

inline void InstallStopHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESETHAND;
  sigfillset(&action.sa_mask);
  for (const int signal : kStopSignals) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

inline const char* StopSignalNameOf(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace gbtrox
