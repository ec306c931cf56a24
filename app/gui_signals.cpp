#include "app/gui_signals.h"

#include <signal.h>

#include <csignal>

#include "app/stop_signals.h"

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

}  // namespace

void InstallStopSignals(window::RunStop* stop) {
  g_stop = stop;
  InstallStopHandler(OnStopSignal);
}

int StopSignal() { return g_signal; }

const char* StopSignalName() { return StopSignalNameOf(g_signal); }

}  // namespace gbtrox::gui
