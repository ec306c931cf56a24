#include "app/cli_output_options.h"

#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "source/dialect.h"

namespace gbtrox::cli {

namespace {

// "gas|sdas": the names --syntax takes, as its value's type name shows them.
std::string SyntaxNames() {
  std::string names;
  for (const Dialect* dialect : Dialects()) {
    if (!names.empty()) names += '|';
    names += dialect->name;
  }
  return names;
}

// "gas (GNU as, gbz80) or sdas (sdasgb)".
std::string SyntaxChoices() {
  std::string text;
  const auto dialects = Dialects();
  for (std::size_t i = 0; i < dialects.size(); ++i) {
    if (i > 0) text += i + 1 == dialects.size() ? " or " : ", ";
    text += std::string(dialects[i]->name) + " (" + std::string(dialects[i]->help) + ")";
  }
  return text;
}

}  // namespace

std::string SourceExtensions() {
  std::vector<std::pair<std::string_view, std::string>> groups;  // extension, syntaxes
  for (const Dialect* dialect : Dialects()) {
    auto group = std::find_if(groups.begin(), groups.end(),
                              [dialect](const auto& g) { return g.first == dialect->file_extension; });
    if (group == groups.end()) {
      groups.emplace_back(dialect->file_extension, std::string(dialect->name));
    } else {
      group->second += "|" + std::string(dialect->name);
    }
  }
  if (groups.size() == 1) return std::string(groups.front().first) + " with --syntax";
  std::string text;
  for (const auto& [extension, syntaxes] : groups) {
    if (!text.empty()) text += ", ";
    text += std::string(extension) + " with --syntax " + syntaxes;
  }
  return text;
}

std::string SourceOperandForm() { return "--syntax " + SyntaxNames() + " ROM SOURCE"; }

std::string_view OutputExtension(const OutputChoice& choice) {
  const Dialect* dialect = FindDialect(choice.syntax);
  return dialect != nullptr ? dialect->file_extension : ".txt";
}

void AddOutputOptions(CLI::App& app, OutputChoice& choice) {
  std::vector<std::string> names;
  for (const Dialect* dialect : Dialects()) names.emplace_back(dialect->name);
  app.add_option("--syntax", choice.syntax,
                 "write assembler source that rebuilds the ROM byte for byte: " + SyntaxChoices())
      ->check(CLI::IsMember(names))
      ->type_name(SyntaxNames());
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
  if (!choice.header) return {};
  if (into_folder) return "--header works without --output-dir";
  if (!choice.syntax.empty() || choice.bank_address || choice.trace) {
    return "--header goes with none of --syntax, --bank-address and --trace";
  }
  if (operand_count == 0) return "the ROM is missing";
  if (operand_count != 1) return "--header takes one ROM and no LISTING";
  return {};
}

void ApplyOutputChoice(const OutputChoice& choice, RunRequest& request) {
  request.bank_address = choice.bank_address;
  request.trace = choice.trace;
  if (const Dialect* dialect = FindDialect(choice.syntax)) {
    request.output = OutputKind::Source;
    request.syntax = dialect;
  }
  if (choice.header) {
    request.output = OutputKind::HeaderReport;
    request.listing_fd = STDOUT_FILENO;
    request.listing_path = "standard output";
  }
}

}  // namespace gbtrox::cli
