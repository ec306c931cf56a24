// gbtrox-cli: the listing engine for scripts and batch work.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/cli_output_options.h"
#include "app/version.h"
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
    "Usage: gbtrox-cli [--no-hex] [--no-dec] [--no-opcodes] [--no-instructions] [--bank-address] "
    "[--trace] [--quiet] [--sym FILE] [--hw-names] [--write-sym FILE] ROM LISTING\n"
    "       gbtrox-cli --syntax gas|sdas [--bank-address] [--trace] [--quiet] [--sym FILE] "
    "[--hw-names] [--write-sym FILE] ROM SOURCE\n"
    "       gbtrox-cli --header ROM";

// The names options that make no sense with the rest of the request.
const char* SymbolOptionMisuse(const gbtrox::RunRequest& request) {
  const bool names =
      !request.sym_path.empty() || request.hardware_names || !request.write_sym_path.empty();
  if (request.output == gbtrox::OutputKind::HeaderReport && names) {
    return "--header goes with neither --sym, --hw-names nor --write-sym";
  }
  if (request.rom_path == "-" && request.sym_path == "-") {
    return "the ROM and the symbols cannot both come from standard input";
  }
  if (request.listing_path == "-" && request.write_sym_path == "-") {
    return "the listing and the written symbols cannot both go to standard output";
  }
  return nullptr;
}

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr std::size_t kWarningsShown = 100;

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
  app.add_flag("-q,--quiet", quiet, "show no progress bar, and no warnings or summary of --trace");
  app.add_option("--sym", request.sym_path,
                 "read names from this .sym file (- for standard input): label lines and named "
                 "operands")
      ->type_name("FILE");
  app.add_flag("--hw-names", request.hardware_names,
               "name the hardware registers (LCDC, LY, ...) in operands");
  app.add_option("--write-sym", request.write_sym_path,
                 "write a .sym file of the names read and the labels made, - for standard output")
      ->type_name("FILE");
  app.add_option("ROM", request.rom_path, "the ROM file to list")->required();
  app.add_option("LISTING", request.listing_path,
                 "the listing (or source) file to write, - for standard output");
  gbtrox::cli::OutputChoice output_choice;
  gbtrox::cli::AddOutputOptions(app, output_choice);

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

  if (const auto misuse = gbtrox::cli::ApplyOutputChoice(output_choice, request)) {
    std::fprintf(stderr, "gbtrox-cli: %s\n%s\nTry 'gbtrox-cli --help' for more.\n",
                 misuse->c_str(), kUsage);
    return kExitUsage;
  }
  request.options = {.Hex = !no_hex, .Dec = !no_dec, .Opc = !no_opcodes, .Ins = !no_instructions};
  if (const char* misuse = SymbolOptionMisuse(request)) {
    std::fprintf(stderr, "gbtrox-cli: %s\n%s\nTry 'gbtrox-cli --help' for more.\n", misuse,
                 kUsage);
    return kExitUsage;
  }
  if (request.listing_path == "-") {
    request.listing_fd = STDOUT_FILENO;
    request.listing_path = "standard output";
  }

  if (const auto refusal = gbtrox::cli::CheckBeforeRun(request)) {
    std::fprintf(stderr, "gbtrox-cli: %s\n", refusal->c_str());
    return kExitFailed;
  }

  TerminalProgress bar;
  const bool show_bar =
      !quiet && ::isatty(STDERR_FILENO) == 1 && gbtrox::cli::ShowsProgress(request);
  const gbtrox::RunResult result = gbtrox::RunDisassembly(request, show_bar ? &bar : nullptr);
  if (show_bar) bar.Finish();
  if (!result.ok()) {
    std::fprintf(stderr, "gbtrox-cli: %s\n", result.message.c_str());
    return kExitFailed;
  }
  if (!quiet) {
    // A ROM of little code can give a warning every few bytes; past the
    // first ones they would only bury the summary.
    const std::size_t shown = std::min(result.warnings.size(), kWarningsShown);
    for (std::size_t i = 0; i < shown; ++i) {
      std::fprintf(stderr, "gbtrox-cli: warning: %s\n", result.warnings[i].c_str());
    }
    if (result.warnings.size() > shown) {
      std::fprintf(stderr, "gbtrox-cli: %zu more warnings not shown\n",
                   result.warnings.size() - shown);
    }
    if (!result.summary.empty()) std::fprintf(stderr, "gbtrox-cli: %s\n", result.summary.c_str());
  }
  return 0;
}
