#include "base/parts_in_order.h"

#include <new>
#include <system_error>

namespace gbtrox {

namespace {

// The helpers only format lines into memory.
constexpr std::size_t kHelperStack = 256 * 1024;

void PutOutPart(OutputWriter& out, const MemoryOutput& buffer) {
  const std::string_view text = buffer.Text();
  std::size_t from = 0;
  for (const std::size_t target_start : buffer.TargetStarts()) {
    out.AppendLines(text.substr(from, target_start - from));
    out.NextTarget();
    from = target_start;
  }
  out.AppendLines(text.substr(from));
}

}  // namespace

PartsInOrder::PartsInOrder(unsigned helpers, std::size_t part_room) {
  // Two buffers more than helpers: a helper that finished a part goes on
  // with the next while the caller puts the one before out.
  try {
    const std::size_t slots = helpers == 0 ? 0 : helpers + 2;
    slots_.reserve(slots);
    for (std::size_t i = 0; i < slots; ++i) {
      slots_.push_back(std::make_unique<Slot>(part_room));
      slots_.back()->part = i;
    }
    threads_.reserve(helpers);
    for (unsigned maker = 1; maker <= helpers; ++maker) {
      threads_.push_back(
          std::make_unique<SizedThread>(kHelperStack, [this, maker] { Help(maker); }));
    }
  } catch (const std::system_error&) {
    // No thread to be had: the ones there are make the parts.
  } catch (const std::bad_alloc&) {
    // No memory for a helper's buffers or stack: as few helpers.
  }
  if (threads_.empty()) slots_.clear();
}

PartsInOrder::~PartsInOrder() {
  End();
  threads_.clear();  // joins
}

void PartsInOrder::End() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

// A helper's loop: once there is work, the next part not taken, into its
// slot once the part that held the slot before is out.
void PartsInOrder::Help(unsigned maker) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return ended_ || make_ != nullptr; });
  while (!ended_ && next_ < count_) {
    const std::size_t part = next_++;
    Slot& slot = *slots_[part % slots_.size()];
    changed_.wait(lock, [&] { return ended_ || (slot.part == part && !slot.ready); });
    if (ended_) return;
    lock.unlock();
    MakeInSlot(part, maker, slot);
    lock.lock();
    slot.ready = true;
    changed_.notify_all();
  }
}

void PartsInOrder::MakeInSlot(std::size_t part, unsigned maker, Slot& slot) {
  slot.buffer.Clear();
  slot.too_long = false;
  slot.failure = nullptr;
  try {
    (*make_)(part, maker, slot.buffer);
  } catch (const MemoryOutput::Full&) {
    slot.too_long = true;
  } catch (...) {
    slot.failure = std::current_exception();
  }
}

std::size_t PartsInOrder::PutOut(OutputWriter& out, std::size_t count, const Make& make,
                                 const AfterPart& after, const std::atomic<bool>* stop) {
  // Whatever way this is left, the helpers take no more parts and are
  // joined: the one making a part when a failure comes out finishes it
  // before make, and what it writes with, goes.
  struct EndAtExit {
    PartsInOrder& parts;
    ~EndAtExit() {
      parts.End();
      parts.threads_.clear();
    }
  } end_at_exit{*this};
  const bool helped = !threads_.empty();
  if (helped) {
    std::lock_guard lock(mutex_);
    make_ = &make;
    count_ = count;
  }
  changed_.notify_all();
  for (std::size_t part = 0; part < count; ++part) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return part;
    if (!helped) {
      make(part, 0, out);
    } else {
      Slot& slot = *slots_[part % slots_.size()];
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return slot.ready; });
      }
      if (slot.failure) std::rethrow_exception(slot.failure);
      if (slot.too_long) {
        make(part, 0, out);
      } else {
        PutOutPart(out, slot.buffer);
      }
      {
        std::lock_guard lock(mutex_);
        slot.part = part + slots_.size();
        slot.ready = false;
      }
      changed_.notify_all();
    }
    if (after) after(part);
  }
  return count;
}

}  // namespace gbtrox
