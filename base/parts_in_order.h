// An output made in parts on several threads at once and put out in the
// parts' order, as if one thread had written it: each helper makes the next
// part not yet taken into a buffer in memory, and the caller's thread puts
// the buffers out one after the other. Helpers are a help, never a need:
// where the system has no thread or memory for them, and for a part longer
// than a helper's buffer, the caller's thread makes the part straight into
// the output, as it would without helpers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/memory_output.h"
#include "base/output_writer.h"
#include "base/sized_thread.h"

namespace gbtrox {

class PartsInOrder {
 public:
  // Makes a part into a buffer, on the thread of maker `maker`: 0 is the
  // caller's, 1 to helpers() the helpers'. A maker makes one part at a
  // time. What it throws is thrown by PutOut once the parts before it are
  // out.
  using Make = std::function<void(std::size_t part, unsigned maker, OutputBuffer& buffer)>;
  // On the caller's thread, once a part is out (the progress).
  using AfterPart = std::function<void(std::size_t part)>;

  // Starts up to `helpers` threads, each with buffers of part_room bytes;
  // fewer, or none, where the system has no more threads or memory to give.
  PartsInOrder(unsigned helpers, std::size_t part_room);
  ~PartsInOrder();
  PartsInOrder(const PartsInOrder&) = delete;
  PartsInOrder& operator=(const PartsInOrder&) = delete;

  unsigned helpers() const { return static_cast<unsigned>(threads_.size()); }

  // Puts the parts 0 to count - 1 out in order and returns how many went
  // out: all, or fewer once *stop turned true (looked at before each part).
  // Without helpers the caller's thread makes each part straight into out.
  // Once only.
  std::size_t PutOut(OutputWriter& out, std::size_t count, const Make& make,
                     const AfterPart& after, const std::atomic<bool>* stop);

 private:
  // A buffer and the part it holds, or how that part ended.
  struct Slot {
    explicit Slot(std::size_t room) : buffer(room) {}
    MemoryOutput buffer;
    std::size_t part = 0;
    bool ready = false;
    bool too_long = false;
    std::exception_ptr failure;
  };

  void Help(unsigned maker);
  void MakeInSlot(std::size_t part, unsigned maker, Slot& slot);
  void End();

  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::unique_ptr<SizedThread>> threads_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // The work, once PutOut gives it.
  const Make* make_ = nullptr;
  std::size_t count_ = 0;
  std::size_t next_ = 0;  // the first part no helper has taken
  bool ended_ = false;
};

}  // namespace gbtrox
