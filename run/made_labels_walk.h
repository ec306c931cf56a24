// The labels a written .sym takes, found by a walk of their own on a thread
// of their own: they change nothing in the listing, so the listing's walk
// need not stop at every instruction to note them, and both walks go on
// side by side.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

#include "base/sized_thread.h"
#include "run/listing_lines.h"
#include "walk/rom_walk.h"

namespace gbtrox {

class MadeLabelsWalk {
 public:
  MadeLabelsWalk() = default;
  MadeLabelsWalk(const MadeLabelsWalk&) = delete;
  MadeLabelsWalk& operator=(const MadeLabelsWalk&) = delete;
  ~MadeLabelsWalk() {
    abandon_.store(true, std::memory_order_relaxed);
    thread_.reset();  // joins
  }

  // Starts walking the ROM of `windows` by the listing's rules and map into
  // made, which neither may touch until Finish. False where the system
  // gives no thread (or no memory for its windows): the listing's walk
  // then collects the labels itself.
  template <class Map>
  bool Start(const FileWindows& windows, const Map& map, MadeLabels& made) {
    try {
      windows_.emplace(windows.Another());
      thread_ = std::make_unique<SizedThread>(kStack, [this, map, &made] {
        try {
          Collector collector{made};
          NoLabels labels;
          WalkRom<kListingWalk>(*windows_, map, labels, collector, nullptr, &abandon_);
        } catch (...) {
          failure_ = std::current_exception();
        }
      });
      return true;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    windows_.reset();
    return false;
  }

  // Waits until every label is found; what the walk failed with (the ROM
  // read) is thrown here.
  void Finish() {
    thread_.reset();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  // The walk reads no more than a listing's does.
  static constexpr std::size_t kStack = 128 * 1024;

  // The walk's writer: every instruction and data run to the labels.
  struct Collector {
    MadeLabels& made;
    void Label(const LabelRecord&, std::int64_t) {}
    void Instruction(const InstructionRecord& instruction) { made.Instruction(instruction); }
    void Data(const DataRecord& data) { made.Data(data); }
    void WindowEnd() {}
  };

  std::optional<FileWindows> windows_;
  std::atomic<bool> abandon_{false};
  std::exception_ptr failure_;
  std::unique_ptr<SizedThread> thread_;
};

}  // namespace gbtrox
