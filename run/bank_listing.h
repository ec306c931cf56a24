// The listing with addresses as the CPU sees them: the hexadecimal offset
// column becomes bank:address, and the targets of jr, jp and call read as
// the CPU address they reach, in their bank where it is known.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/output_writer.h"
#include "decoder/opcode_entry.h"
#include "run/listing.h"
#include "run/rom_reader.h"

namespace gbtrox {

class ProgressReceiver;

// The four header lines; the title of the first column is ADDRESS.
std::string BankAddressListingHeader(std::string_view rom_path, const ListingOptions& options,
                                     int bank_digits);

// Writes "BB:AAAA" for a file offset and returns its end.
char* WriteBankAddress(std::int64_t offset, int bank_digits, char* out);

// Rewrites the target of a jr, jp or call at a file offset (other
// instructions stay as they are): "BB:AAAA" where the bank it reaches is
// known, the bare CPU address otherwise.
void UseBankAddressTarget(std::int64_t offset, std::uint8_t opcode, std::uint16_t operand,
                          int bank_digits, InstructionText& text);

// Writes the listing; once stop_requested turns true it ends before the next
// read window. Returns the 1-based position reached: past rom_length when whole.
std::int64_t WriteBankAddressListing(RomReader& rom, std::int64_t rom_length,
                                     std::string_view rom_path, const ListingOptions& options,
                                     OutputWriter& out, ProgressReceiver* progress,
                                     const std::atomic<bool>* stop_requested = nullptr);

}  // namespace gbtrox
