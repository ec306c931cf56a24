#include "app/cli_options.h"

#include "app/cli_help.h"

#include <memory>
#include <string>
#include <vector>

#include "app/cli_request.h"
#include "base/path_text.h"

namespace gbtrox::cli {

namespace {

// A flag that sets `target` to false. "--no-hex=false" and the like are
// refused rather than read.
void AddOffFlag(CLI::App& app, const std::string& name, bool& target, const std::string& help) {
  app.add_flag_callback(name, [&target] { target = false; }, help)->disable_flag_override();
}

std::string OptionUsage(const CLI::Option& option) {
  std::string names;
  for (const std::string& name : option.get_snames()) names += (names.empty() ? "-" : "|-") + name;
  for (const std::string& name : option.get_lnames()) names += (names.empty() ? "--" : "|--") + name;
  // The type name, without what a check adds to it after a colon.
  const std::string type = option.get_type_name().substr(0, option.get_type_name().find(':'));
  if (option.get_type_size() > 0 && !type.empty()) names += " " + type;
  return "[" + names + "]";
}

// A value that may not be empty: an empty name is a slip, not "none".
CLI::Validator NotEmpty(const char* what) {
  return CLI::Validator(
      [what](std::string& value) {
        return value.empty() ? std::string("the ") + what + " name is empty" : std::string();
      },
      "");
}

// The number of jobs, said in words when it is not one.
CLI::Validator JobCount() {
  return CLI::Validator(
      [](std::string& value) {
        const bool digits = !value.empty() && value.size() <= 4 &&
                            value.find_first_not_of("0123456789") == std::string::npos;
        const int count = digits ? std::stoi(value) : 0;
        if (count >= 1 && count <= 1024) return std::string();
        return EscapeControlBytes(value) + " is not a number from 1 to 1024";
      },
      "UINT in [1 - 1024]");
}

class UsageFormatter final : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string) const override {
    return UsageText(*app) + "\n";
  }
};

}  // namespace

void RegisterOptions(CLI::App& app, CliOptions& options) {
  AddOffFlag(app, "--no-hex", options.columns.Hex, "leave out the hexadecimal offset column");
  AddOffFlag(app, "--no-dec", options.columns.Dec, "leave out the decimal offset column");
  AddOffFlag(app, "--no-opcodes", options.columns.Opc, "leave out the opcode bytes column");
  AddOffFlag(app, "--no-instructions", options.columns.Ins, "leave out the instruction column");
  app.add_flag_callback("-q,--quiet", [&options] { options.quiet = true; },
                        "show no progress bar, and no warnings or summary of --trace")
      ->disable_flag_override();
  AddOutputOptions(app, options.output);
  app.add_option("--sym", options.sym_path,
                 "read names from FILE (- for standard input): label lines, and names in the "
                 "operands that use them")
      ->type_name("FILE")
      ->check(NotEmpty("FILE"));
  app.add_flag_callback("--hw-names", [&options] { options.hardware_names = true; },
                        "name the hardware registers (LCDC, LY, ...) in operands")
      ->disable_flag_override();
  app.add_option("--write-sym", options.write_sym_path,
                 "write a .sym FILE of the names read and the labels made (- for standard output)")
      ->type_name("FILE")
      ->check(NotEmpty("FILE"));
  app.add_option("--output-dir", options.output_dir,
                 "list every ROM operand into DIR/<ROM's name without its extension>.txt (.s with "
                 "--syntax)")
      ->type_name("DIR")
      ->check(NotEmpty("folder"));
  app.add_option("-j,--jobs", options.jobs,
                 "with --output-dir, list N ROMs at once (default: one per processor)")
      ->type_name("N")
      ->check(JobCount());
  app.add_option("OPERAND", options.operands,
                 "ROM LISTING, or with --output-dir one or more ROMs; - as ROM reads standard "
                 "input, - as LISTING writes standard output")
      ->type_name("");
  app.formatter(std::make_shared<UsageFormatter>());
}

std::string UsageText(const CLI::App& app) {
  std::string options;
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_positional()) continue;
    if (option->get_name() == "--help" || option->get_name() == "--version") continue;
    options += " " + OptionUsage(*option);
  }
  return UsageLines(app.get_name()) + "\nOptions:" + options;
}

namespace {

// What the names options cannot go with.
std::string CheckNameOptions(const CliOptions& options) {
  const bool names =
      !options.sym_path.empty() || options.hardware_names || !options.write_sym_path.empty();
  if (options.output.header && names) {
    return "--header goes with neither --sym, --hw-names nor --write-sym";
  }
  if (!options.output_dir.empty() && (!options.sym_path.empty() || !options.write_sym_path.empty())) {
    return "--sym and --write-sym name the symbols of one ROM, not of an output folder";
  }
  const std::string rom = options.operands.empty() ? "" : options.operands[0];
  const int sym_fd = options.sym_path.empty() ? -1 : DescriptorNamed(options.sym_path);
  if (sym_fd >= 0 && sym_fd == DescriptorNamed(rom)) {
    return sym_fd == 0 ? "the ROM and the symbols cannot both come from standard input"
                       : "the ROM and the symbols cannot both be read from " + options.sym_path;
  }
  if (options.write_sym_path == "-" && options.operands.size() > 1 && options.operands[1] == "-") {
    return "the listing and the written symbols cannot both go to standard output";
  }
  return {};
}

}  // namespace

std::string CheckOperands(const CliOptions& options) {
  if (std::string misuse = CheckNameOptions(options); !misuse.empty()) return misuse;
  const std::size_t count = options.operands.size();
  if (options.output.header || !options.output.split_folder.empty()) {
    if (options.jobs != 0) return "--jobs works with --output-dir only";
    return CheckOutputChoice(options.output, count, !options.output_dir.empty());
  }
  if (options.output_dir.empty()) {
    if (options.jobs != 0) return "--jobs works with --output-dir only";
    if (count < 2) return count == 0 ? "the ROM and the LISTING are missing" : "the LISTING is missing";
    if (count > 2) return "only one ROM and one LISTING are taken without --output-dir";
    return {};
  }
  if (count == 0) return "no ROM to list into the output folder";
  for (const std::string& rom : options.operands) {
    if (rom == "-") return "- (standard input) cannot be listed into an output folder";
  }
  return {};
}

}  // namespace gbtrox::cli
