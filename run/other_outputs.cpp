#include "run/other_outputs.h"

#include <cstring>
#include <vector>

#include "cartridge/header_fields.h"
#include "cartridge/header_report.h"
#include "run/bank_listing.h"
#include "run/traced_listing.h"
#include "run/named_walk.h"
#include "run/path_text.h"
#include "run/run_status.h"
#include "source/source_names.h"
#include "source/source_writer.h"

namespace gbtrox {

namespace {

// The outputs that look at the ROM as a whole read it once, through the
// same reader and with the same failures as the listing's walk.
std::vector<std::uint8_t> ReadWholeRom(RomReader& rom, std::int64_t rom_length) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rom_length));
  for (std::int64_t position = 1; position <= rom_length;) {
    const RomWindow window = rom.WindowAt(position);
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
  const std::vector<std::uint32_t> entries = names.CodeEntryOffsets();
  TraceResult trace = TraceCode(bytes, entries);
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
    std::int64_t end = first + 1;
    while (end < length && code_map[static_cast<std::size_t>(end)] == ByteRole::Data) ++end;
    map.MarkData(first, end);
    first = end;
  }
}

bool IsSource(const RunRequest& request) {
  return request.output == OutputKind::GasSource || request.output == OutputKind::SdasSource;
}

// The source's map, labels and constants: its first pass.
void PrepareSource(const RunRequest& request, const SymbolTable& symbols,
                   PreparedOutput& prepared) {
  const auto rom_length = static_cast<std::int64_t>(prepared.bytes.size());
  CodeMap& map = prepared.source_map.emplace(rom_length);
  MarkHeaderAsData(map);
  if (prepared.trace) MarkUnreachedAsData(prepared.trace->code_map, map);
  FindLabels(prepared.bytes, map);
  LabelNames& names = prepared.source_labels.emplace(BankDigits(rom_length));
  if (symbols.HasNames()) {
    NameSourceLabels(symbols, map, names);
    prepared.source_constants = SourceConstants(symbols, map);
  }
  if (!request.write_sym_path.empty()) {
    prepared.source_made_labels = SourceMadeLabels(symbols, map, names);
  }
}

std::int64_t WriteTracedListingOutput(const RunRequest& request, const PreparedOutput& prepared,
                                      std::int64_t rom_length, ListingWriter& out,
                                      ProgressReceiver* progress, const SymbolTable& names,
                                      MadeLabelMarks* marks, const std::atomic<bool>* stop) {
  const std::vector<ByteRole>& code_map = prepared.trace->code_map;
  if (names.HasNames() || marks != nullptr) {
    const int bank_digits = request.bank_address ? BankDigits(rom_length) : 0;
    if (request.bank_address) {
      out.Append(BankAddressListingHeader(request.rom_path, request.options, bank_digits));
    } else {
      WriteListingHeader(out, request.rom_path, request.options);
    }
    return WalkTracedRomWithNames(prepared.bytes, code_map, request.options, out, progress,
                                  names, marks, bank_digits, stop);
  }
  return WriteTracedListing(prepared.bytes, rom_length, code_map, request.rom_path,
                            request.options, request.bank_address, out, progress, stop);
}

std::int64_t WriteSourceOutput(const RunRequest& request, const PreparedOutput& prepared,
                               ListingWriter& out, ProgressReceiver* progress,
                               const SymbolTable& symbols, const std::atomic<bool>* stop) {
  SourceOptions options;
  options.dialect = request.output == OutputKind::SdasSource ? &kSdasDialect : &kGasDialect;
  options.rom_name = request.rom_path;
  options.source_name = request.listing_fd >= 0 ? "OUT.s" : request.listing_path;
  options.address_comments = request.bank_address;
  if (symbols.HasNames()) {
    options.symbols = &symbols;
    options.constants = prepared.source_constants;
  }
  return WriteSource(prepared.bytes, *prepared.source_map, *prepared.source_labels, options, out,
                     progress, stop) +
         1;
}

}  // namespace

void CheckOutputCanBeMade(const RunRequest& request, std::int64_t rom_length) {
  if (const char* reason = WhyOutputCannotBeMade(request, rom_length)) {
    ThrowFailure(request.output == OutputKind::HeaderReport ? "Cannot read the cartridge header of"
                                                            : "Cannot write a source of",
                 request.rom_path, reason);
  }
}

const char* WhyOutputCannotBeMade(const RunRequest& request, std::int64_t rom_length) {
  if (request.output == OutputKind::HeaderReport && rom_length < kHeaderEnd) {
    return "the file is shorter than the cartridge header (0100-014F, 336 bytes)";
  }
  if (request.output == OutputKind::SdasSource && rom_length > kSdasRomLimit) {
    return "sdldgb numbers banks with 8 bits, so an sdasgb source rebuilds ROMs of up to "
           "4 MiB; use --syntax gas";
  }
  return nullptr;
}

std::string OutputName(const RunRequest& request) {
  const char* noun = IsSource(request)                               ? "the source "
                     : request.output == OutputKind::HeaderReport ? "the header report on "
                                                                  : "the listing ";
  return noun + QuotedName(request.listing_path);
}

void ThrowIfStoppedBeforeStart(const RunRequest& request,
                               const std::atomic<bool>* stop_requested) {
  if (stop_requested != nullptr && stop_requested->load(std::memory_order_relaxed)) {
    throw RunFailure{RunStatus::Stopped, "Stopped before writing " + OutputName(request)};
  }
}

bool ReadsWholeRom(const RunRequest& request) {
  return request.trace || request.output != OutputKind::Listing;
}

PreparedOutput PrepareOtherOutput(const RunRequest& request, RomReader& rom,
                                  std::int64_t rom_length, const SymbolTable& names,
                                  RunResult& report, const std::atomic<bool>* stop_requested) {
  CheckOutputCanBeMade(request, rom_length);
  PreparedOutput prepared;
  if (!ReadsWholeRom(request)) return prepared;
  prepared.bytes = ReadWholeRom(rom, rom_length);
  ThrowIfStoppedBeforeStart(request, stop_requested);
  if (request.output == OutputKind::HeaderReport) {
    prepared.header_report = HeaderReport(prepared.bytes);
    return prepared;
  }
  if (request.trace) prepared.trace = TraceAndReport(prepared.bytes, names, report);
  ThrowIfStoppedBeforeStart(request, stop_requested);
  if (IsSource(request)) PrepareSource(request, names, prepared);
  return prepared;
}

std::int64_t WriteOtherOutput(const RunRequest& request, const PreparedOutput& prepared,
                              RomReader& rom, std::int64_t rom_length, ListingWriter& out,
                              ProgressReceiver* progress, const SymbolTable& names,
                              MadeLabelMarks* marks, const std::atomic<bool>* stop_requested) {
  switch (request.output) {
    case OutputKind::Listing:
      if (request.trace) {
        return WriteTracedListingOutput(request, prepared, rom_length, out, progress, names,
                                        marks, stop_requested);
      }
      if (names.HasNames() || marks != nullptr) {
        const int bank_digits = BankDigits(rom_length);
        out.Append(BankAddressListingHeader(request.rom_path, request.options, bank_digits));
        return WalkRomWithNames(rom, rom_length, request.options, out, progress, names, marks,
                                bank_digits, stop_requested);
      }
      return WriteBankAddressListing(rom, rom_length, request.rom_path, request.options, out,
                                     progress, stop_requested);
    case OutputKind::GasSource:
    case OutputKind::SdasSource:
      return WriteSourceOutput(request, prepared, out, progress, names, stop_requested);
    case OutputKind::HeaderReport:
      out.Append(prepared.header_report);
      break;
  }
  return rom_length + 1;
}

}  // namespace gbtrox
