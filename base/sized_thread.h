// A thread with a stack of a chosen size. The listing's writer and the
// batch's workers need little of one; eight MiB each (the default) is what
// a memory limit (ulimit -v) runs out of first when many runs go at once.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace gbtrox {

class SizedThread {
 public:
  // Starts body on a new thread; throws std::system_error when the system
  // has no thread (or no memory for its stack) to give.
  SizedThread(std::size_t stack_size, std::function<void()> body);
  ~SizedThread() { Join(); }
  SizedThread(const SizedThread&) = delete;
  SizedThread& operator=(const SizedThread&) = delete;

  void Join();

 private:
  std::function<void()> body_;
  void* stack_ = nullptr;
  std::size_t stack_size_ = 0;
  pthread_t thread_{};
  bool joinable_ = false;
};

}  // namespace gbtrox
