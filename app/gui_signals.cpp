#include "app/gui_signals.h"

#include <signal.h>

#include <csignal>

namespace gbtrox::gui {

namespace {

window::RunStop* g_stop = nullptr;
volatile std::sig_atomic_t g_signal = 0;
static_assert(std::atomic<bool>::is_always_lock_free, "read and set from a signal handler");

extern "C" void OnStopSignal(int signal) {
  if (g_stop == nullptr || !g_stop->running.load(std::memory_order_relaxed)) {
    // No run to stop: the signal's own action, which SA_RESETHAND has put
    // back; it comes once this handler returns.
    ::raise(signal);
    return;
  }
  g_signal = signal;
  g_stop->requested.store(true, std::memory_order_relaxed);
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void InstallStopSignals(window::RunStop* stop) {
  g_stop = stop;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  // SA_RESETHAND: a second signal is not caught. No SA_RESTART: a write
  // that waits returns, and the run looks at the request.
  action.sa_flags = SA_RESETHAND;
  sigfillset(&action.sa_mask);
  for (const int signal : kStopSignals) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

int StopSignal() { return g_signal; }

const char* StopSignalName() {
  switch (g_signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace gbtrox::gui
