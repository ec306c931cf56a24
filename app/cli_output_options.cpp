#include "app/cli_output_options.h"

#include <unistd.h>

#include <vector>

#include "app/cli_help.h"
#include "source/dialect.h"
#include "source/source_writer.h"

namespace gbtrox::cli {

void AddOutputOptions(CLI::App& app, OutputChoice& choice) {
  std::vector<std::string> syntaxes;
  for (const Dialect* dialect : kDialects) syntaxes.emplace_back(dialect->name);
  app.add_option("--syntax", choice.syntax,
                 "write assembler source that rebuilds the ROM byte for byte")
      ->check(CLI::IsMember(syntaxes))
      ->type_name(SyntaxChoices());
  app.add_option("--split", choice.split_folder,
                 "with --syntax, write the source into DIR: a main file that includes a file "
                 "per bank")
      ->type_name("DIR")
      ->check(CLI::Validator(
          [](const std::string& value) {
            return value.empty() ? std::string("the folder name is empty") : std::string();
          },
          ""));
  app.add_flag_callback("--bank-address", [&choice] { choice.bank_address = true; },
                        "addresses as bank:address, jump targets as the CPU address they reach")
      ->disable_flag_override();
  app.add_flag_callback("--trace", [&choice] { choice.trace = true; },
                        "decode only what the program can reach from its entry points, the rest "
                        "as data; warnings and a summary on standard error")
      ->disable_flag_override();
  app.add_flag_callback("--header", [&choice] { choice.header = true; },
                        "print the cartridge header of ROM and write no listing")
      ->disable_flag_override();
}

std::string CheckOutputChoice(const OutputChoice& choice, std::size_t operand_count,
                              bool into_folder) {
  if (!choice.split_folder.empty()) {
    if (choice.syntax.empty()) return "--split splits the source of --syntax";
    if (choice.header) return "--header goes without --split";
    if (into_folder) return "--split writes the source of one ROM, not an output folder";
    if (operand_count == 0) return "the ROM is missing";
    if (operand_count != 1) return "--split takes one ROM and no SOURCE: its files go into the folder";
    return {};
  }
  if (!choice.header) return {};
  if (into_folder) return "--header works without --output-dir";
  if (!choice.syntax.empty() || choice.bank_address || choice.trace) {
    return "--header goes with none of --syntax, --bank-address and --trace";
  }
  if (operand_count == 0) return "the ROM is missing";
  if (operand_count != 1) return "--header takes one ROM and no LISTING";
  return {};
}

std::string_view OutputExtension(const OutputChoice& choice) {
  const Dialect* dialect = FindDialect(choice.syntax);
  return dialect != nullptr ? dialect->file_extension : ".txt";
}

void ApplyOutputChoice(const OutputChoice& choice, RunRequest& request) {
  request.bank_address = choice.bank_address;
  request.trace = choice.trace;
  if (const Dialect* dialect = FindDialect(choice.syntax)) {
    request.output = OutputKind::Source;
    request.syntax = dialect;
    if (!choice.split_folder.empty()) {
      request.split_folder = choice.split_folder;
      request.listing_path = SplitMainPath(choice.split_folder, *dialect);
      request.listing_fd = -1;
    }
  }
  if (choice.header) {
    request.output = OutputKind::HeaderReport;
    request.listing_fd = STDOUT_FILENO;
    request.listing_path = "standard output";
  }
}

}  // namespace gbtrox::cli
