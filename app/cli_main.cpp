// gbtrox-cli: the listing engine for scripts and batch work.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "core/version.h"
#include "run/run.h"

namespace {

// A bar on standard error that follows the run's progress values.
class TerminalProgress final : public gbtrox::ProgressReceiver {
 public:
  void SetRange(int minimum, int maximum) override {
    minimum_ = minimum;
    maximum_ = maximum;
    Draw(minimum);
  }

  void SetValue(int value) override {
    if (value > maximum_) value = maximum_;  // small ROMs count past 100
    if (value != shown_) Draw(value);
  }

  void Finish() {
    if (shown_ >= 0) std::fputc('\n', stderr);
  }

 private:
  void Draw(int value) {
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

  int minimum_ = 0;
  int maximum_ = 100;
  int shown_ = -1;
};

constexpr char kUsage[] =
    "Usage: gbtrox-cli [--no-hex] [--no-dec] [--no-opcodes] [--no-instructions] [--quiet] ROM "
    "LISTING";

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Lists a Game Boy or Game Boy Color ROM as Game Boy CPU assembly, one line per "
               "instruction, walking the ROM linearly from its first byte to its last.",
               "gbtrox-cli"};
  app.set_version_flag("--version", std::string("gbtrox-cli ") + gbtrox::kVersion);

  gbtrox::RunRequest request;
  bool no_hex = false, no_dec = false, no_opcodes = false, no_instructions = false, quiet = false;
  app.add_flag("--no-hex", no_hex, "leave out the hexadecimal offset column");
  app.add_flag("--no-dec", no_dec, "leave out the decimal offset column");
  app.add_flag("--no-opcodes", no_opcodes, "leave out the opcode bytes column");
  app.add_flag("--no-instructions", no_instructions, "leave out the instruction column");
  app.add_flag("-q,--quiet", quiet, "show no progress bar");
  app.add_option("ROM", request.rom_path, "the ROM file to list")->required();
  app.add_option("LISTING", request.listing_path, "the listing file to write, - for standard output")
      ->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::printf("gbtrox-cli %s\n", gbtrox::kVersion);
    return 0;
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "gbtrox-cli: %s\n%s\nTry 'gbtrox-cli --help' for more.\n", error.what(),
                 kUsage);
    return kExitUsage;
  }

  request.options = {.Hex = !no_hex, .Dec = !no_dec, .Opc = !no_opcodes, .Ins = !no_instructions};
  if (request.listing_path == "-") {
    request.listing_fd = STDOUT_FILENO;
    request.listing_path = "standard output";
  }

  TerminalProgress bar;
  const bool show_bar = !quiet && ::isatty(STDERR_FILENO) == 1;
  const gbtrox::RunResult result = gbtrox::RunDisassembly(request, show_bar ? &bar : nullptr);
  if (show_bar) bar.Finish();
  if (!result.ok()) {
    std::fprintf(stderr, "gbtrox-cli: %s\n", result.message.c_str());
    return kExitFailed;
  }
  return 0;
}
