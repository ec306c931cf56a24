// The outputs of a run besides the plain listing: the listing with bank
// addresses, the assembler sources and the header report. The run opens
// the files and handles failures for all of them alike.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/output_writer.h"
#include "run/rom_reader.h"
#include "run/run.h"
#include "symbols/symbol_table.h"

namespace gbtrox {

inline bool IsPlainListing(const RunRequest& request) {
  return request.output == OutputKind::Listing && !request.bank_address && !request.trace;
}

// The largest ROM an sdasgb source rebuilds: sdldgb numbers the banks of
// its output with 8 bits.
inline constexpr std::int64_t kSdasRomLimit = std::int64_t{256} * 0x4000;

// Whether the request can be met for a ROM of this length; when not, the
// reason, for the front ends to check before they open anything.
const char* WhyOutputCannotBeMade(const RunRequest& request, std::int64_t rom_length);

// Throws the failure WhyOutputCannotBeMade gives, if any, naming the ROM.
void CheckOutputCanBeMade(const RunRequest& request, std::int64_t rom_length);

// Writes the output the request asks for, the sources and the listing with
// the names of `names`; when made_labels is given, it receives the labels
// made that `names` does not name. With a trace, the names not marked as
// data are entry points too, and the trace's warnings and summary go into
// report. Once stop_requested turns true the output
// ends early, after whole lines; returns the 1-based position reached, past
// rom_length when the output is whole.
std::int64_t WriteOtherOutput(const RunRequest& request, RomReader& rom, std::int64_t rom_length,
                              OutputWriter& out, ProgressReceiver* progress,
                              const SymbolTable& names, std::vector<MadeLabel>* made_labels,
                              RunResult& report, const std::atomic<bool>* stop_requested = nullptr);

}  // namespace gbtrox
