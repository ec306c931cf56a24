// gbtrox-cli: the listing engine for scripts and batch work.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <string>

#include "app/cli_messages.h"
#include "app/cli_options.h"
#include "app/cli_progress.h"
#include "app/version.h"
#include "run/run.h"

using namespace gbtrox::cli;

namespace {

int ListOneRom(const CliOptions& options) {
  gbtrox::RunRequest request;
  request.options = options.columns;
  request.rom_path = options.operands[0];
  request.listing_path = options.operands[1];
  if (request.listing_path == "-") {
    request.listing_fd = STDOUT_FILENO;
    request.listing_path = "standard output";
  }

  TerminalProgress bar;
  const bool show_bar = !options.quiet && ::isatty(STDERR_FILENO) == 1;
  const gbtrox::RunResult result = gbtrox::RunDisassembly(request, show_bar ? &bar : nullptr);
  if (show_bar) bar.Finish(result.ok());
  if (!result.ok()) {
    PrintRunFailure(result, request.listing_path);
    return kExitFailed;
  }
  return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Lists a Game Boy or Game Boy Color ROM as Game Boy CPU assembly, one line per "
               "instruction, walking the ROM linearly from its first byte to its last.",
               "gbtrox-cli"};
  app.set_version_flag("--version", std::string("gbtrox-cli ") + gbtrox::kVersion);
  CliOptions options;
  RegisterOptions(app, options);

  std::string usage_error;
  try {
    app.parse(argc, argv);
    usage_error = CheckOperands(options);
  } catch (const CLI::CallForHelp&) {
    return PrintToStandardOutput(app.help(), "the help");
  } catch (const CLI::CallForVersion&) {
    return PrintToStandardOutput(std::string("gbtrox-cli ") + gbtrox::kVersion + "\n",
                                 "the version");
  } catch (const CLI::ParseError& error) {
    usage_error = error.what();
  }
  if (!usage_error.empty()) {
    PrintUsageError(usage_error, UsageText(app));
    return kExitUsage;
  }
  if (!options.output_dir.empty()) {
    PrintError("--output-dir is not available yet");
    return kExitFailed;
  }
  return ListOneRom(options);
}
