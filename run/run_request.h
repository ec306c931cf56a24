// What a front end asks of a run.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "run/listing.h"
#include "source/dialect.h"

namespace gbtrox {

// What a run writes: the listing, an assembler source that rebuilds the
// ROM, or the cartridge header in words.
enum class OutputKind : std::uint8_t { Listing, Source, HeaderReport };

struct RunRequest {
  std::string rom_path;      // opened as given; written into the header as given
  std::string listing_path;  // created as given, relative to the working folder
  // When not negative, the ROM is read from this descriptor instead, which
  // the caller keeps open: a regular file is read in place from its first
  // byte, a stream (pipe, terminal, socket) is read to its end first.
  // rom_path still goes into the header and names the ROM in messages.
  int rom_fd = -1;
  // When not negative, the listing goes to this descriptor instead, which
  // the caller keeps open; listing_path then only names it in messages.
  int listing_fd = -1;
  ListingOptions options;
  // When set, the run looks at it once per read window of the ROM and, once
  // it is true, ends after the whole lines made so far (RunStatus::Stopped).
  const std::atomic<bool>* stop = nullptr;
  OutputKind output = OutputKind::Listing;
  // The syntax of a source (Source only; GNU as's when none is set).
  const Dialect* syntax = nullptr;
  // Not empty: the source is split into files in this folder (Source
  // only), listing_path being its main file (SplitMainPath) and every bank
  // having a file of its own there (SplitBankPath).
  std::string split_folder = {};
  // Addresses as bank:address, and jump targets as the CPU address they
  // reach (listing and sources).
  bool bank_address = false;
  // Decode only what the program can reach from its entry points and show
  // the rest as data (listing and sources); the run's result then carries
  // the trace's warnings and summary.
  bool trace = false;
  // Names: a .sym file to read (none when empty), the hardware registers'
  // names, and a .sym file to write with the names read and the labels made
  // (none when empty).
  std::string sym_path = {};
  bool hardware_names = false;
  std::string write_sym_path = {};
  // When not negative, the .sym file is read from this descriptor (a stream
  // is read to its end, looking at the stop flag) or written to it, which
  // the caller keeps open; the paths then only name them in messages.
  int sym_fd = -1;
  int write_sym_fd = -1;
};

// A ROM must be shorter than this; offsets and positions then fit 32 bits.
inline constexpr std::int64_t kRomLengthLimit = std::int64_t{1} << 31;

}  // namespace gbtrox
