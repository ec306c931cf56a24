// The disassembly run: one engine behind every front end.
#pragma once

#include <cstdint>
#include <string>

#include "run/listing.h"
#include "run/run_status.h"

namespace gbtrox {

// Receives the progress of a run. Values start at 0 and grow by one at a
// time; for ROMs of 5,250 bytes or less they can pass the maximum of 100,
// and how to show that is the receiver's choice.
class ProgressReceiver {
 public:
  virtual ~ProgressReceiver() = default;
  virtual void SetRange(int minimum, int maximum) = 0;
  virtual void SetValue(int value) = 0;
};

// What a run writes: the listing, an assembler source that rebuilds the
// ROM, or the cartridge header in words.
enum class OutputKind : std::uint8_t { Listing, GasSource, SdasSource, HeaderReport };

struct RunRequest {
  std::string rom_path;      // opened as given; written into the header as given
  std::string listing_path;  // created as given, relative to the working folder
  // When not negative, the listing goes to this descriptor instead, which
  // the caller keeps open; listing_path then only names it in messages.
  int listing_fd = -1;
  ListingOptions options;
  OutputKind output = OutputKind::Listing;
  // Addresses as bank:address, and jump targets as the CPU address they
  // reach (listing and sources).
  bool bank_address = false;
  // Decode only what the program can reach from its entry points and show
  // the rest as data (listing and sources); the run's result then carries
  // the trace's warnings and summary.
  bool trace = false;
  // Names: a .sym file to read (none when empty), the hardware registers'
  // names, and a .sym file to write with the names read and the labels the
  // walk made (none when empty; "-" for standard output).
  std::string sym_path = {};
  bool hardware_names = false;
  std::string write_sym_path = {};
};

// A ROM must be shorter than this; offsets and positions then fit 32 bits.
inline constexpr std::int64_t kRomLengthLimit = std::int64_t{1} << 31;

// RomLength / 100, rounded to the nearest whole number, a half going to the
// even neighbour.
std::int32_t ProgressStepFor(std::int64_t rom_length);

// Opens the ROM, then the listing, writes the whole listing and closes both,
// the listing first. Every way out closes what the run had opened. The
// run holds the caller's thread until it is over and reports progress on it;
// only the writes of the listing go out from a thread of the run's own.
RunResult RunDisassembly(const RunRequest& request, ProgressReceiver* progress);

}  // namespace gbtrox
