// gbtrox-cli's choice of output: the listing (with bank addresses or not),
// an assembler source with --syntax, or the cartridge header with --header.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>
#include <string_view>

#include "run/run_request.h"

namespace gbtrox::cli {

struct OutputChoice {
  std::string syntax;  // empty, or the name of a dialect
  std::string split_folder;  // --split: empty, or the folder of a split source
  bool bank_address = false;
  bool header = false;
  bool trace = false;
};

void AddOutputOptions(CLI::App& app, OutputChoice& choice);

// The usage error of a choice that does not fit the operands (--header and
// --split take one ROM and nothing else), or an empty text.
std::string CheckOutputChoice(const OutputChoice& choice, std::size_t operand_count,
                              bool into_folder);

// Puts the choice into the request; --header writes to standard output.
void ApplyOutputChoice(const OutputChoice& choice, RunRequest& request);

// Whether a run of this request shows a progress bar: the header report is
// over before a bar would say anything.
inline bool ShowsProgress(const RunRequest& request) {
  return request.output != OutputKind::HeaderReport;
}

// The extension of the files --output-dir makes for this choice.
std::string_view OutputExtension(const OutputChoice& choice);

}  // namespace gbtrox::cli
