#include "app/cli_signals.h"

#include <signal.h>

#include <csignal>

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

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  // No SA_RESTART: a read that waits on a stream returns EINTR and the run
  // looks at the flag. SA_RESETHAND: the second signal is not caught.
  action.sa_flags = SA_RESETHAND;
  sigfillset(&action.sa_mask);
  for (const int signal : kStopSignals) {
    struct sigaction before {};
    // A signal ignored by whoever started the program stays ignored
    // (nohup, a shell's background job).
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_DFL);
}

const std::atomic<bool>& StopRequested() { return stop_requested; }

int StopSignal() {
  if (!stop_requested.load(std::memory_order_acquire)) return 0;
  return stop_signal.load(std::memory_order_relaxed);
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace gbtrox::cli
