#include "app/cli_output_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include "run/other_outputs.h"

namespace gbtrox::cli {

void AddOutputOptions(CLI::App& app, OutputChoice& choice) {
  app.add_option("--syntax", choice.syntax,
                 "write assembler source that rebuilds the ROM byte for byte: gas (GNU as, "
                 "gbz80) or sdas (sdasgb)")
      ->check(CLI::IsMember({"gas", "sdas"}));
  app.add_flag("--bank-address", choice.bank_address,
               "addresses as bank:address, jump targets as the CPU address they reach");
  app.add_flag("--header", choice.header,
               "print the cartridge header of ROM and exit without a listing");
}

std::optional<std::string> ApplyOutputChoice(const OutputChoice& choice, RunRequest& request) {
  request.bank_address = choice.bank_address;
  if (choice.header) {
    if (!request.listing_path.empty()) return "--header takes a ROM and no LISTING";
    if (!choice.syntax.empty() || choice.bank_address) {
      return "--header goes with neither --syntax nor --bank-address";
    }
    request.output = OutputKind::HeaderReport;
    request.listing_fd = STDOUT_FILENO;
    request.listing_path = "standard output";
    return std::nullopt;
  }
  if (request.listing_path.empty()) return "LISTING is required";
  if (choice.syntax == "gas") request.output = OutputKind::GasSource;
  if (choice.syntax == "sdas") request.output = OutputKind::SdasSource;
  return std::nullopt;
}

std::optional<std::string> CheckBeforeRun(const RunRequest& request) {
  struct stat info;
  if (request.output != OutputKind::SdasSource || ::stat(request.rom_path.c_str(), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  if (const char* reason = WhyOutputCannotBeMade(request, info.st_size)) {
    return "Cannot write a source of \"" + request.rom_path + "\": " + reason;
  }
  return std::nullopt;
}

}  // namespace gbtrox::cli
