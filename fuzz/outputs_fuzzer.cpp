// Feeds arbitrary bytes as a ROM through every output of a run besides the
// plain listing: the trace, bank addresses, names (a .sym read, the
// hardware registers, a .sym written) and every assembler source. Every
// run must end well; asking for a written .sym must leave the output as it
// is; every line must be printable; the written .sym must read back.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "run/run.h"
#include "symbols/sym_file.h"

namespace {

void Require(bool condition, const char* what, const std::string& detail = {}) {
  if (!condition) {
    std::fprintf(stderr, "outputs fuzzer: %s %s\n", what, detail.c_str());
    std::abort();
  }
}

int MemoryFile(std::string_view text) {
  const int fd = memfd_create("fuzz", MFD_CLOEXEC);
  Require(fd >= 0, "no memory file");
  Require(text.empty() || write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()),
          "not written");
  lseek(fd, 0, SEEK_SET);
  return fd;
}

std::string ReadBack(int fd) {
  std::string text(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
  Require(pread(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()), "not read");
  close(fd);
  return text;
}

// Names at places the input picks: every 16th byte gives one, in the ROM,
// in RAM and at the registers, with a block mark now and then.
std::string SymOf(const std::uint8_t* data, std::size_t size) {
  std::string sym;
  char line[64];
  for (std::size_t i = 1; i + 1 < size; i += 16) {
    const unsigned address = data[i] | data[i + 1] << 8;
    std::snprintf(line, sizeof line, "%02X:%04X Name%zu\n", data[i] & 3, address, i);
    sym += line;
    if ((data[i] & 0xF0) == 0xF0) {
      std::snprintf(line, sizeof line, "00:%04X .data:%X\n", address & 0x7FFF, data[i + 1] + 1);
      sym += line;
    }
  }
  return sym;
}

struct Outputs {
  std::string listing;
  std::string written_sym;
};

Outputs Run(const gbtrox::RunRequest& base, std::string_view rom, const std::string* sym,
            bool write_sym) {
  gbtrox::RunRequest request = base;
  const int rom_fd = MemoryFile(rom);
  request.rom_path = "/proc/self/fd/" + std::to_string(rom_fd);
  request.listing_path = "out.s";
  request.listing_fd = MemoryFile({});
  if (sym != nullptr) {
    request.sym_path = "in.sym";
    request.sym_fd = MemoryFile(*sym);
  }
  if (write_sym) {
    request.write_sym_path = "out.sym";
    request.write_sym_fd = MemoryFile({});
  }
  const gbtrox::RunResult result = gbtrox::RunDisassembly(request, nullptr);
  Require(result.ok(), "the run failed:", result.message);
  close(rom_fd);
  if (request.sym_fd >= 0) close(request.sym_fd);
  Outputs outputs{ReadBack(request.listing_fd), {}};
  if (write_sym) outputs.written_sym = ReadBack(request.write_sym_fd);
  return outputs;
}

void RequirePrintableLines(std::string_view text, std::string_view line_end) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find(line_end, at);
    Require(end != std::string_view::npos, "a line without its line end");
    for (std::size_t i = at; i < end; ++i) {
      const char c = text[i];
      Require((c >= 0x20 && c < 0x7F) || c == '\t', "a character that is not printable");
    }
    at = end + line_end.size();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gbtrox;
  // The first byte picks the output and is the ROM's first byte too.
  const std::uint8_t flags = size > 0 ? data[0] : 0;
  RunRequest request;
  const unsigned kind = flags & 3;
  request.output = kind == 1 || kind == 2 ? OutputKind::Source : OutputKind::Listing;
  // The top bit makes the gas source an RGBDS one.
  request.syntax = kind == 2 ? &kSdasDialect : (flags & 0x80) != 0 ? &kRgbdsDialect : &kGasDialect;
  request.trace = (flags & 4) != 0;
  request.bank_address = (flags & 8) != 0 || kind == 3;
  const bool source = request.output != OutputKind::Listing;
  const std::string_view rom(reinterpret_cast<const char*>(data), size);

  // Without names, a written .sym changes nothing in the output: the walk
  // with names and the walk without give the same lines.
  const Outputs alone = Run(request, rom, nullptr, false);
  const Outputs with_sym = Run(request, rom, nullptr, true);
  Require(alone.listing == with_sym.listing, "a written .sym changed the output");
  RequirePrintableLines(alone.listing, source ? "\n" : "\r\n");

  // With names of every kind.
  request.hardware_names = (flags & 0x20) == 0;
  const std::string sym = (flags & 0x10) != 0 ? SymOf(data, size) : std::string();
  const Outputs named = Run(request, rom, sym.empty() ? nullptr : &sym, (flags & 0x40) != 0);
  RequirePrintableLines(named.listing, source ? "\n" : "\r\n");
  if ((flags & 0x40) != 0) {
    try {
      ParseSymFile(named.written_sym, "out.sym");
    } catch (const SymError& error) {
      Require(false, "the written .sym does not read back:", error.what());
    }
  }
  return 0;
}
