#include "app/cli_progress.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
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

bool SameTerminal(const struct stat& a, const struct stat& b) {
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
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

TerminalProgress::TerminalProgress()
    : bar_width_(std::clamp(TerminalColumns() - kAroundBar, 0, kLongestBar)) {}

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
  const int span = maximum_ > minimum_ ? maximum_ - minimum_ : 1;
  const int percent = (value - minimum_) * 100 / span;
  std::string line = "\r";
  if (bar_width_ > 0) {
    const int filled = (value - minimum_) * bar_width_ / span;
    line += '[';
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(bar_width_ - filled), '.');
    line += "] ";
  }
  char number[8];
  std::snprintf(number, sizeof number, "%3d%%", percent);
  line += number;
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  shown_ = value;
}

}  // namespace gbtrox::cli
