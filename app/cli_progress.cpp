#include "app/cli_progress.h"

#include <cstdio>

namespace gbtrox::cli {

void TerminalProgress::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  Draw(minimum);
}

void TerminalProgress::SetValue(int value) {
  if (value > maximum_) value = maximum_;  // small ROMs count past 100
  if (value != shown_) Draw(value);
}

void TerminalProgress::Finish(bool complete) {
  if (complete && shown_ != maximum_) Draw(maximum_);
  if (shown_ >= 0) std::fputc('\n', stderr);
}

void TerminalProgress::Draw(int value) {
  constexpr int kWidth = 50;
  const int span = maximum_ > minimum_ ? maximum_ - minimum_ : 1;
  const int filled = (value - minimum_) * kWidth / span;
  char bar[kWidth + 1];
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kWidth] = '\0';
  std::fprintf(stderr, "\r[%s] %3d%%", bar, value);
  std::fflush(stderr);
  shown_ = value;
}

}  // namespace gbtrox::cli
