#include "walk/mapped_file_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace gbtrox {

namespace {

struct GuardedRange {
  std::atomic<std::uintptr_t> first{0};
  std::atomic<std::uintptr_t> end{0};  // 0: the place is free
  std::atomic<bool> shrank{false};
};

GuardedRange g_ranges[MappedFileGuard::kMaxGuarded];
struct sigaction g_previous {};

// Runs on the thread whose read faulted. A fault in a guarded range gets a
// zero page in place of the file's and returns, so the read is done again
// and sees zeros; any other fault goes to the action that was there before.
void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (GuardedRange& range : g_ranges) {
    const std::uintptr_t end = range.end.load(std::memory_order_acquire);
    if (end == 0 || address < range.first.load(std::memory_order_relaxed) || address >= end) {
      continue;
    }
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    void* at = reinterpret_cast<void*>(address & ~(page - 1));
    if (::mmap(at, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
      break;
    }
    range.shrank.store(true, std::memory_order_relaxed);
    return;
  }
  if (g_previous.sa_flags & SA_SIGINFO) {
    if (g_previous.sa_sigaction != nullptr) return g_previous.sa_sigaction(signal, info, context);
  } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    return g_previous.sa_handler(signal);
  }
  // The default action: the fault happens again once the handler is gone.
  ::signal(SIGBUS, SIG_DFL);
}

void InstallHandlerOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previous);
  });
}

}  // namespace

MappedFileGuard::MappedFileGuard(const void* bytes, std::size_t length) {
  InstallHandlerOnce();
  const auto first = reinterpret_cast<std::uintptr_t>(bytes);
  for (int slot = 0; slot < kMaxGuarded; ++slot) {
    std::uintptr_t free = 0;
    // The place is taken by its end; first is set before end is published.
    GuardedRange& range = g_ranges[slot];
    if (range.first.load(std::memory_order_relaxed) != 0) continue;
    std::uintptr_t expected_first = 0;
    if (!range.first.compare_exchange_strong(expected_first, first)) continue;
    range.shrank.store(false, std::memory_order_relaxed);
    range.end.compare_exchange_strong(free, first + length, std::memory_order_release);
    slot_ = slot;
    return;
  }
}

MappedFileGuard::~MappedFileGuard() {
  if (slot_ < 0) return;
  GuardedRange& range = g_ranges[slot_];
  range.end.store(0, std::memory_order_release);
  range.first.store(0, std::memory_order_release);
}

bool MappedFileGuard::FileShrank() const {
  return slot_ >= 0 && g_ranges[slot_].shrank.load(std::memory_order_relaxed);
}

}  // namespace gbtrox
