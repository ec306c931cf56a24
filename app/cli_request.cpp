#include "app/cli_request.h"

#include <unistd.h>

#include <charconv>

#include "app/cli_signals.h"

namespace gbtrox::cli {

int DescriptorNamed(const std::string& name) {
  if (name == "-" || name == "/dev/stdin") return STDIN_FILENO;
  constexpr std::string_view kPrefix = "/dev/fd/";
  if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) return -1;
  int fd = -1;
  const char* first = name.data() + kPrefix.size();
  const char* last = name.data() + name.size();
  const auto [end, error] = std::from_chars(first, last, fd);
  return error == std::errc{} && end == last ? fd : -1;
}

RunRequest MakeRunRequest(const CliOptions& options, const std::string& rom,
                          const std::string& listing) {
  RunRequest request;
  request.options = options.columns;
  request.rom_path = rom;
  request.rom_fd = DescriptorNamed(rom);
  request.listing_path = listing;
  if (listing == "-") {
    request.listing_fd = STDOUT_FILENO;
    request.listing_path = "standard output";
  }
  request.stop = &StopRequested();
  request.sym_path = options.sym_path;
  if (!options.sym_path.empty()) request.sym_fd = DescriptorNamed(options.sym_path);
  if (options.sym_path == "-") request.sym_path = "standard input";
  request.hardware_names = options.hardware_names;
  request.write_sym_path = options.write_sym_path;
  if (options.write_sym_path == "-") {
    request.write_sym_fd = STDOUT_FILENO;
    request.write_sym_path = "standard output";
  }
  ApplyOutputChoice(options.output, request);
  return request;
}

}  // namespace gbtrox::cli
