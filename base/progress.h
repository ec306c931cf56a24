// The progress of a run: what a front end receives, and the one rule by
// which every walk of the ROM moves it.
#pragma once

#include <cstdint>

namespace gbtrox {

// Receives the progress of a run. Values start at 0 and grow by one at a
// time; for ROMs of 5,250 bytes or less they can pass the maximum of 100,
// and how to show that is the receiver's choice.
class ProgressReceiver {
 public:
  virtual ~ProgressReceiver() = default;
  virtual void SetRange(int minimum, int maximum) = 0;
  virtual void SetValue(int value) = 0;
};

// RomLength / 100, rounded to the nearest whole number, a half going to the
// even neighbour.
std::int32_t ProgressStepFor(std::int64_t rom_length);

// The progress rule: after each line, if the position has reached the
// threshold, the threshold moves on by one step and the receiver gets the
// next count; at most once a line, however far the line went past the
// threshold.
class ProgressSteps {
 public:
  ProgressSteps(std::int64_t rom_length, ProgressReceiver* receiver)
      : step_(ProgressStepFor(rom_length)), receiver_(receiver) {}

  // position: the 1-based position after the line.
  void AfterLine(std::int64_t position) {
    if (position >= threshold_) [[unlikely]] {
      threshold_ += step_;
      if (receiver_ != nullptr) receiver_->SetValue(count_);
      ++count_;
    }
  }

  // After a part of many lines that ends before `position`: the counts the
  // part's lines would have given, had each moved the position by at most
  // one step.
  void AfterLines(std::int64_t position) {
    while (position >= threshold_ && count_ < kMostCounts) AfterLine(position);
  }

 private:
  // The most counts a walk gives, see ProgressStepFor.
  static constexpr std::uint8_t kMostCounts = 149;

  std::int32_t step_;
  ProgressReceiver* receiver_;
  std::int64_t threshold_ = 0;
  std::uint8_t count_ = 0;  // never above kMostCounts
};

}  // namespace gbtrox
