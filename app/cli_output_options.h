// gbtrox-cli's choice of output: the listing (with bank addresses or not),
// an assembler source with --syntax, or the cartridge header with --header.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "run/run.h"

namespace gbtrox::cli {

struct OutputChoice {
  std::string syntax;  // "", "gas" or "sdas"
  bool bank_address = false;
  bool header = false;
};

void AddOutputOptions(CLI::App& app, OutputChoice& choice);

// Puts the choice into the request, whose paths are parsed already. A
// message for bad usage (exit 2) when the choice does not fit the arguments.
std::optional<std::string> ApplyOutputChoice(const OutputChoice& choice, RunRequest& request);

// Whether a run of this request shows a progress bar: the header report is
// over before a bar would say anything.
inline bool ShowsProgress(const RunRequest& request) {
  return request.output != OutputKind::HeaderReport;
}

// A reason the run cannot make what was asked for this ROM, found before
// anything is opened for writing, or nothing (the run then reports the rest).
std::optional<std::string> CheckBeforeRun(const RunRequest& request);

}  // namespace gbtrox::cli
