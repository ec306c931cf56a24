#include "app/cli_signals.h"

#include <signal.h>

#include <csignal>

#include "app/stop_signals.h"

namespace gbtrox::cli {

namespace {

std::atomic<bool> stop_requested{false};
// Read by the batch's threads as they word their messages.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int signal) {
  stop_signal.store(signal, std::memory_order_relaxed);
  stop_requested.store(true, std::memory_order_release);  // the number is seen with the flag
}

}  // namespace

void InstallSignalHandlers() {
  InstallStopHandler(OnStopSignal);
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_DFL);
}

const std::atomic<bool>& StopRequested() { return stop_requested; }

int StopSignal() {
  if (!stop_requested.load(std::memory_order_acquire)) return 0;
  return stop_signal.load(std::memory_order_relaxed);
}

const char* SignalName(int signal) { return StopSignalNameOf(signal); }

}  // namespace gbtrox::cli
