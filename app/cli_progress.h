// The progress bar on standard error.
#pragma once

#include "run/run.h"

namespace gbtrox::cli {

// Follows the run's progress values on a terminal; every redraw starts with
// a carriage return and overwrites the one before.
class TerminalProgress final : public ProgressReceiver {
 public:
  void SetRange(int minimum, int maximum) override;
  void SetValue(int value) override;

  // Ends the bar's line; a complete run shows 100 % first.
  void Finish(bool complete);

 private:
  void Draw(int value);

  int minimum_ = 0;
  int maximum_ = 100;
  int shown_ = -1;
};

}  // namespace gbtrox::cli
