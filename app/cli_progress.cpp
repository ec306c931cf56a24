#include "app/cli_progress.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace gbtrox::cli {

namespace {

constexpr int kLongestBar = 50;
// "\r[" and "] 100%", and the last column left free, where a terminal that
// wraps at once would start a new line.
constexpr int kAroundBar = 2 + 6 + 1;
constexpr int kDefaultColumns = 80;

int TerminalColumns() {
  struct winsize size {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS"); columns != nullptr) {
    const int value = std::atoi(columns);
    if (value > 0) return value;
  }
  return kDefaultColumns;
}

// Whether the listing goes to the terminal of standard error: the same
// device, or /dev/tty, which is the terminal that controls the process,
// when that is the one of standard error.
bool SameTerminal(const struct stat& terminal, const struct stat& listing) {
  if (!S_ISCHR(terminal.st_mode) || !S_ISCHR(listing.st_mode)) return false;
  if (terminal.st_rdev == listing.st_rdev) return true;
  const bool controlling_terminal = major(listing.st_rdev) == 5 && minor(listing.st_rdev) == 0;
  return controlling_terminal && ::tcgetsid(STDERR_FILENO) == ::getsid(0);
}

}  // namespace

bool WantsProgressBar(const RunRequest& request) {
  if (::isatty(STDERR_FILENO) != 1) return false;
  struct stat terminal, listing;
  if (::fstat(STDERR_FILENO, &terminal) != 0) return false;
  const bool listing_known = request.listing_fd >= 0
                                 ? ::fstat(request.listing_fd, &listing) == 0
                                 : ::stat(request.listing_path.c_str(), &listing) == 0;
  return !(listing_known && SameTerminal(terminal, listing));
}

TerminalProgress::TerminalProgress() = default;

void TerminalProgress::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  Draw(minimum);
}

void TerminalProgress::SetValue(int value) {
  // Small ROMs count past the maximum; the bar stops there.
  value = std::clamp(value, minimum_, maximum_);
  if (value != shown_) Draw(value);
}

void TerminalProgress::Finish(bool complete) {
  if (complete && shown_ != maximum_) Draw(maximum_);
  if (shown_ >= 0) std::fputc('\n', stderr);
}

void TerminalProgress::Draw(int value) {
  // The width at each redraw: a terminal made narrower meanwhile would wrap
  // every piece of a bar fitted to the old one.
  const int columns = TerminalColumns();
  const int bar_width = std::clamp(columns - kAroundBar, 0, kLongestBar);
  const int span = maximum_ > minimum_ ? maximum_ - minimum_ : 1;
  const int percent = (value - minimum_) * 100 / span;
  std::string line = "\r";
  if (bar_width > 0) {
    const int filled = (value - minimum_) * bar_width / span;
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(bar_width - filled), '.');
    line += "] ";
  }
  char number[8];
  std::snprintf(number, sizeof number, "%3d%%", percent);
  line += number;
  // Blanks over what is left of a longer piece drawn before, as far as
  // the line still holds it.
  const auto drawn = static_cast<int>(line.size()) - 1;
  const int room = std::max(columns - 1, drawn);
  if (drawn < drawn_) line.append(static_cast<std::size_t>(std::min(drawn_, room) - drawn), ' ');
  drawn_ = drawn;
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  shown_ = value;
}

}  // namespace gbtrox::cli
