#include "base/sized_thread.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace gbtrox {

namespace {

extern "C" void* RunBody(void* body) {
  (*static_cast<std::function<void()>*>(body))();
  return nullptr;
}

std::size_t PageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// The thread's static TLS lies in the stack given: the sanitizers keep a
// large one of their own.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kTlsRoom = std::size_t{4} << 20;
#else
constexpr std::size_t kTlsRoom = 64 * 1024;
#endif

}  // namespace

SizedThread::SizedThread(std::size_t stack_size, std::function<void()> body)
    : body_(std::move(body)) {
  // The stack is the thread's own mapping, unmapped once it is joined: a
  // stack the C library made would stay in its cache, still counted
  // against a memory limit, after the thread is gone.
  const std::size_t page = PageSize();
  stack_size += kTlsRoom;
  stack_size_ = (stack_size + page - 1) / page * page + page;  // and a guard page below
  void* stack = ::mmap(nullptr, stack_size_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) throw std::system_error(errno, std::system_category(), "mmap");
  stack_ = stack;
  ::mprotect(stack_, page, PROT_NONE);
  pthread_attr_t attributes;
  int error = ::pthread_attr_init(&attributes);
  if (error == 0) {
    error = ::pthread_attr_setstack(&attributes, static_cast<char*>(stack_) + page,
                                    stack_size_ - page);
    if (error == 0) error = ::pthread_create(&thread_, &attributes, RunBody, &body_);
    ::pthread_attr_destroy(&attributes);
  }
  if (error != 0) {
    ::munmap(stack_, stack_size_);
    throw std::system_error(error, std::system_category(), "pthread_create");
  }
  joinable_ = true;
}

void SizedThread::Join() {
  if (joinable_) ::pthread_join(thread_, nullptr);
  joinable_ = false;
  if (stack_ != nullptr) ::munmap(stack_, stack_size_);
  stack_ = nullptr;
}

}  // namespace gbtrox
