// gbtrox-cli: the listing engine for scripts and batch work.
#include <malloc.h>

#include <CLI/CLI.hpp>
#include <string>

#include "app/cli_batch.h"
#include "app/cli_help.h"
#include "app/cli_messages.h"
#include "app/cli_options.h"
#include "app/cli_progress.h"
#include "app/cli_request.h"
#include "app/cli_signals.h"
#include "base/version.h"
#include "run/run.h"

using namespace gbtrox::cli;

namespace {

int ListOneRom(const CliOptions& options) {
  const std::string listing = options.operands.size() > 1 ? options.operands[1] : "";
  const gbtrox::RunRequest request = MakeRunRequest(options, options.operands[0], listing);
  TerminalProgress bar;
  const bool show_bar = !options.quiet && WantsProgressBar(request) && ShowsProgress(request);
  const gbtrox::RunResult result = gbtrox::RunDisassembly(request, show_bar ? &bar : nullptr);
  if (show_bar) bar.Finish(result.ok());
  if (result.ok() && !options.quiet) PrintAnalysis(result);
  return ReportRunResult(result, request.listing_path);
}

}  // namespace

int main(int argc, char** argv) {
  InstallSignalHandlers();
  // A run's buffers, and the ROM a trace holds, go back to the system as
  // soon as the run is over, rather than into a heap that grows with the
  // largest ever freed: runs one after the other, or many at once under a
  // memory limit, each find what the first one found.
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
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
    return PrintToStandardOutput(HelpText(), "the help");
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
  return options.output_dir.empty() ? ListOneRom(options) : ListIntoFolder(options);
}
