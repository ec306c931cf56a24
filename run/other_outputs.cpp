/*
 * Writes the traced and bank-address listings, the assembler sources and the cartridge header
 * report. WriteOtherOutput picks the path from the output kind, the trace flag and the names. The
 * traced, source and header paths first copy the ROM into memory; a trace then yields a code map
 * that steers the listing walk or marks data in the source's map. Reader positions and returned
 * values are 1-based, while code maps and byte vectors count from 0. The stop flag goes only to
 * the writing steps, not to the read or the trace.
 */
#include "run/other_outputs.h"

#include <cstring>
#include <vector>

#include "cartridge/header_fields.h"
#include "cartridge/header_report.h"
#include "run/bank_listing.h"
#include "run/traced_listing.h"
#include "run/named_walk.h"
#include "run/run_status.h"
#include "source/code_map.h"
#include "source/label_names.h"
#include "source/source_names.h"
#include "source/source_writer.h"
#include "trace/trace.h"

namespace gbtrox {

namespace {

// The source writers look at the ROM as a whole; it is read once, through
// the same reader and with the same failures as the listing's walk.
std::vector<std::uint8_t> ReadWholeRom(RomReader& rom, std::int64_t rom_length) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rom_length));
  for (std::int64_t position = 1; position <= rom_length;) {
    const RomWindow window = rom.WindowAt(position);
    // The reader's last window runs on past the ROM into zero padding, so its end is cut to one
    // past the last byte. A 10-byte ROM held in one window has end 11 after the cut, and exactly
    // 10 bytes are copied.
    const std::int64_t end = std::min(window.end, rom_length + 1);
    std::memcpy(bytes.data() + (position - 1), window.bytes,
                static_cast<std::size_t>(end - position));
    position = end;
  }
  return bytes;
}

// Traces the ROM, putting what the trace found into report.
TraceResult TraceAndReport(std::span<const std::uint8_t> bytes, const SymbolTable& names,
                           RunResult& report) {
  // The symbols guide the trace: code names serve as entry points, data blocks as marked ranges.
  const std::vector<std::uint32_t> entries = names.CodeEntryOffsets();
  std::vector<TraceRange> marked;
  for (const auto& [first, end] : names.DataBlockRanges()) {
    marked.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end)});
  }
  TraceResult trace = TraceCode(bytes, TraceOptions{entries, marked});
  for (const TraceFinding& finding : trace.findings) {
    report.warnings.push_back(DescribeFinding(finding, bytes));
  }
  report.summary = DescribeTraceSummary(trace);
  return trace;
}

// Every byte no path reaches becomes data in the source's map.
void MarkUnreachedAsData(const std::vector<ByteRole>& code_map, CodeMap& map) {
  const auto length = static_cast<std::int64_t>(code_map.size());
  for (std::int64_t first = 0; first < length;) {
    if (code_map[static_cast<std::size_t>(first)] != ByteRole::Data) {
      ++first;
      continue;
    }
    // Neighbouring data bytes go into one half-open range. If only bytes 1 and 2 of four are Data,
    // the result is a single MarkData(1, 3), and the scan goes on at 3.
    std::int64_t end = first + 1;
    while (end < length && code_map[static_cast<std::size_t>(end)] == ByteRole::Data) ++end;
    map.MarkData(first, end);
    first = end;
  }
}

std::int64_t WriteTracedListingOutput(const RunRequest& request, RomReader& rom,
                                      std::int64_t rom_length, ListingWriter& out,
                                      ProgressReceiver* progress, const SymbolTable& names,
                                      std::vector<MadeLabel>* made_labels,
                                      const std::atomic<bool>* stop, RunResult& report) {
  // ReadWholeRom throws when the ROM cannot be read; running it first means nothing has been
  // appended by then.
  const std::vector<std::uint8_t> bytes = ReadWholeRom(rom, rom_length);
  const TraceResult trace = TraceAndReport(bytes, names, report);
  // A request for made labels is enough to come here even without names, since WriteTracedListing
  // has no parameter to collect them in.
  if (names.HasNames() || made_labels != nullptr) {
    // The header and the walk share this value, 0 when no bank addresses were asked for, so both
    // must get the same one.
    const int bank_digits = request.bank_address ? BankDigits(rom_length) : 0;
    if (request.bank_address) {
      out.Append(BankAddressListingHeader(request.rom_path, request.options, bank_digits));
    } else {
      WriteListingHeader(out, request.rom_path, request.options);
    }
    return WalkTracedRomWithNames(bytes, trace.code_map, request.options, out, progress, names,
                                  made_labels, bank_digits, stop);
  }
  return WriteTracedListing(bytes, rom_length, trace.code_map, request.rom_path, request.options,
                            request.bank_address, out, progress, stop);
}

std::int64_t WriteSourceOutput(const RunRequest& request, RomReader& rom,
                               std::int64_t rom_length, ListingWriter& out,
                               ProgressReceiver* progress, const SymbolTable& symbols,
                               std::vector<MadeLabel>* made_labels, const std::atomic<bool>* stop,
                               RunResult& report) {
  const std::vector<std::uint8_t> bytes = ReadWholeRom(rom, rom_length);
  CodeMap map(rom_length);
  // The order counts: the header and any unreached bytes are marked as data before FindLabels gets
  // the map, and the symbols' names are applied before SourceMadeLabels takes the labels for the
  // caller.
  MarkHeaderAsData(map);
  if (request.trace) MarkUnreachedAsData(TraceAndReport(bytes, symbols, report).code_map, map);
  FindLabels(bytes, map);
  LabelNames names(BankDigits(rom_length));
  if (symbols.HasNames()) NameSourceLabels(symbols, map, names);
  if (made_labels != nullptr) *made_labels = SourceMadeLabels(symbols, map, names);
  SourceOptions options;
  // Only the two source kinds get here, so what is not sdas is gas.
  options.dialect = request.output == OutputKind::SdasSource ? &kSdasDialect : &kGasDialect;
  options.rom_name = request.rom_path;
  options.source_name = request.listing_fd >= 0 ? "OUT.s" : request.listing_path;
  options.address_comments = request.bank_address;
  if (symbols.HasNames()) options.symbols = &symbols;
  // The added one fits the result to the 1-based position the other outputs return, where
  // rom_length + 1 means the whole ROM was done.
  return WriteSource(bytes, map, names, options, out, progress, stop) + 1;
}

// Relies on the caller's length check, so that bytes reaches at least kHeaderEnd.
void WriteHeaderOutput(RomReader& rom, std::int64_t rom_length, ListingWriter& out) {
  const std::vector<std::uint8_t> bytes = ReadWholeRom(rom, rom_length);
  out.Append(HeaderReport(bytes));
}

}  // namespace

void CheckOutputCanBeMade(const RunRequest& request, std::int64_t rom_length) {
  if (const char* reason = WhyOutputCannotBeMade(request, rom_length)) {
    // Listings never have a reason, so any kind but the header report is a source here.
    ThrowFailure(request.output == OutputKind::HeaderReport ? "Cannot read the cartridge header of"
                                                            : "Cannot write a source of",
                 request.rom_path, reason);
  }
}

const char* WhyOutputCannotBeMade(const RunRequest& request, std::int64_t rom_length) {
  if (request.output == OutputKind::HeaderReport && rom_length < kHeaderEnd) {
    return "the file is shorter than the cartridge header (0100-014F, 336 bytes)";
  }
  // The limit itself is allowed: 256 banks of 0x4000 bytes make 4,194,304, and one byte more is
  // refused.
  if (request.output == OutputKind::SdasSource && rom_length > kSdasRomLimit) {
    return "sdldgb numbers banks with 8 bits, so an sdasgb source rebuilds ROMs of up to "
           "4 MiB; use --syntax gas";
  }
  return nullptr;
}

std::int64_t WriteOtherOutput(const RunRequest& request, RomReader& rom, std::int64_t rom_length,
                              ListingWriter& out, ProgressReceiver* progress,
                              const SymbolTable& names, std::vector<MadeLabel>* made_labels,
                              RunResult& report, const std::atomic<bool>* stop_requested) {
  switch (request.output) {
    case OutputKind::Listing:
      // Tested before the names, because the traced writer deals with names and made labels
      // itself.
      if (request.trace) {
        return WriteTracedListingOutput(request, rom, rom_length, out, progress, names,
                                        made_labels, stop_requested, report);
      }
      if (names.HasNames() || made_labels != nullptr) {
        // Bank digits are taken without asking request.bank_address, so a request that
        // IsPlainListing accepts does not belong here.
        const int bank_digits = BankDigits(rom_length);
        out.Append(BankAddressListingHeader(request.rom_path, request.options, bank_digits));
        return WalkRomWithNames(rom, rom_length, request.options, out, progress, names,
                                made_labels, bank_digits, stop_requested);
      }
      return WriteBankAddressListing(rom, rom_length, request.rom_path, request.options, out,
                                     progress, stop_requested);
    case OutputKind::GasSource:
    case OutputKind::SdasSource:
      // Throws before the ROM is read or anything is appended.
      CheckOutputCanBeMade(request, rom_length);
      return WriteSourceOutput(request, rom, rom_length, out, progress, names, made_labels,
                               stop_requested, report);
    case OutputKind::HeaderReport:
      CheckOutputCanBeMade(request, rom_length);
      WriteHeaderOutput(rom, rom_length, out);
      break;
  }
  // Reached after the header report, which is written in one piece and so counts as whole.
  return rom_length + 1;
}

}  // namespace gbtrox
