// The progress bar on standard error.
#pragma once

#include "run/run.h"

namespace gbtrox::cli {

// Whether a bar belongs on standard error: it is a terminal, and the
// listing does not go to that same terminal. Standard output being a
// terminal or not does not matter.
bool WantsProgressBar(const RunRequest& request);

// Follows the run's progress values on the terminal of standard error, in
// one line fitted to its width as it is at each redraw; every redraw begins
// with a carriage return and overwrites the one before.
class TerminalProgress final : public ProgressReceiver {
 public:
  TerminalProgress();

  void SetRange(int minimum, int maximum) override;
  void SetValue(int value) override;

  // Ends the bar's line; a complete run shows 100 % first.
  void Finish(bool complete);

 private:
  void Draw(int value);

  int minimum_ = 0;
  int maximum_ = 100;
  int shown_ = -1;
  int drawn_ = 0;  // the length of the piece on the screen
};

}  // namespace gbtrox::cli
