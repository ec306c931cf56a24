// The command line's options: what a user can ask for, and the one place
// that tells the parser about it.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "app/cli_output_options.h"
#include "run/listing.h"

namespace gbtrox::cli {

struct CliOptions {
  ListingOptions columns;
  OutputChoice output;  // --syntax, --bank-address, --header
  std::string sym_path;        // --sym
  bool hardware_names = false;  // --hw-names
  std::string write_sym_path;  // --write-sym
  bool quiet = false;
  std::string output_dir;  // set: every operand is a ROM, listed into this folder
  unsigned jobs = 0;       // runs at once with output_dir; 0 means one per processor
  std::vector<std::string> operands;
};

// Registers every option and operand with the parser and makes the parser's
// usage line (in --help and after a usage error) from them. A new option is
// a field above and one call in RegisterOptions.
void RegisterOptions(CLI::App& app, CliOptions& options);

// The usage lines: every option the parser holds, then the operands of each
// form of the command.
std::string UsageText(const CLI::App& app);

// Checks what the parser cannot: the operands each form takes. Returns the
// usage error, or an empty text.
std::string CheckOperands(const CliOptions& options);

}  // namespace gbtrox::cli
