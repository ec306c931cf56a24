// The outputs of a run besides the plain listing: the listing with bank
// addresses, the traced listing, the assembler sources and the header
// report. The run opens the files and handles failures for all of them
// alike; each output is prepared (the ROM read, the memory taken) before
// the listing is emptied, then written.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/listing_writer.h"
#include "run/named_walk.h"
#include "run/rom_reader.h"
#include "run/run.h"
#include "source/code_map.h"
#include "source/label_names.h"
#include "symbols/symbol_table.h"
#include "trace/trace.h"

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

// The output as messages name it: the listing "x.txt", the source "x.s".
std::string OutputName(const RunRequest& request);

// Throws the failure of a run stopped before it wrote anything, once
// stop_requested is true.
void ThrowIfStoppedBeforeStart(const RunRequest& request, const std::atomic<bool>* stop_requested);

// Whether the output reads the ROM whole rather than through read windows.
bool ReadsWholeRom(const RunRequest& request);

// What an output reads and works out before anything is written: the ROM
// held whole, the trace, the source's map, labels and constants, the
// header report.
struct PreparedOutput {
  std::vector<std::uint8_t> bytes;
  std::optional<TraceResult> trace;
  std::optional<CodeMap> source_map;
  std::optional<LabelNames> source_labels;
  std::string source_constants;
  std::vector<MadeLabel> source_made_labels;  // the labels a source makes, for a written .sym
  std::string header_report;
};

// Prepares the output the request asks for; with a trace, the names not
// marked as data are entry points too, and the trace's warnings and summary
// go into report. Throws a RunFailure when the ROM cannot be read, a
// std::bad_alloc when memory runs out, and a stopped RunFailure when
// stop_requested turns true meanwhile.
PreparedOutput PrepareOtherOutput(const RunRequest& request, RomReader& rom,
                                  std::int64_t rom_length, const SymbolTable& names,
                                  RunResult& report, const std::atomic<bool>* stop_requested);

// Writes the prepared output with the names of `names`; when marks are
// given, the listings mark the labels they make in them. Once stop_requested
// turns true the output ends early, after whole lines; returns the 1-based
// position reached, past rom_length when the output is whole.
std::int64_t WriteOtherOutput(const RunRequest& request, const PreparedOutput& prepared,
                              RomReader& rom, std::int64_t rom_length, ListingWriter& out,
                              ProgressReceiver* progress, const SymbolTable& names,
                              MadeLabelMarks* marks,
                              const std::atomic<bool>* stop_requested = nullptr);

}  // namespace gbtrox
