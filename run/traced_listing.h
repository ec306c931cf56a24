// The listing of a traced ROM: every instruction a path of the program
// reaches on the line the linear listing gives it, and the bytes between
// them as data lines.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/output_writer.h"
#include "run/listing.h"
#include "trace/trace.h"

namespace gbtrox {

class ProgressReceiver;

// How many bytes the data line at offset carries: up to kDataLineBytes,
// ending before the next instruction or at the next offset divisible by
// kDataLineBytes, whichever comes first.
int TracedDataLineLength(const std::vector<ByteRole>& code_map, std::int64_t offset);

// rom holds the ROM's rom_length bytes and code_map its trace, whose
// instructions all end within the file, so nothing past it is read. A data
// line carries up to kDataLineBytes bytes and ends where the next
// instruction begins or at the next offset divisible by kDataLineBytes, so
// that the data lines of a long run start at aligned offsets. Once
// stop_requested turns true the listing ends early, after whole lines;
// returns the 1-based position reached, past rom_length when it is whole.
std::int64_t WriteTracedListing(std::span<const std::uint8_t> rom, std::int64_t rom_length,
                                const std::vector<ByteRole>& code_map, std::string_view rom_path,
                                const ListingOptions& options, bool bank_address,
                                OutputWriter& out, ProgressReceiver* progress,
                                const std::atomic<bool>* stop_requested = nullptr);

}  // namespace gbtrox
