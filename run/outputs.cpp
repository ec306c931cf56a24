#include "run/outputs.h"

#include <optional>
#include <type_traits>
#include <vector>

#include "base/path_text.h"
#include "cartridge/header_fields.h"
#include "cartridge/header_report.h"
#include "run/listing_columns.h"
#include "run/listing_lines.h"
#include "run/listing_text.h"
#include "run/made_labels_walk.h"
#include "source/source_writer.h"
#include "trace/trace.h"
#include "walk/rom_walk.h"

namespace gbtrox {

namespace {

// The facets of a request that choose its writers.
enum class Addresses : std::uint8_t { FileOffsets, BankAddresses };  // --bank-address
enum class Code : std::uint8_t { Linear, Traced };                    // --trace
enum class Names : std::uint8_t { None, Shown };                      // --sym, --hw-names
enum class MadeSym : std::uint8_t { No, Yes };                        // --write-sym

// What the outputs show of the trace's findings beyond code and data.
TracedPlaces PlacesOf(const TraceResult& trace) {
  TracedPlaces places;
  for (const CopiedRegion& copy : trace.copies) {
    if (!copy.runs) continue;
    places.Add({copy.rom_offset, std::int64_t{copy.rom_offset} + copy.length,
                PlaceKind::RunsInRam, copy.ram_address});
  }
  for (const JumpTable& table : trace.jump_tables) {
    if (table.of_jumps) continue;
    for (std::size_t entry = 0; entry < table.entries.size(); ++entry) {
      const std::int64_t first = table.offset + std::int64_t{table.stride} * std::int64_t(entry);
      if (trace.code_map.IsCode(static_cast<std::uint32_t>(first)) ||
          trace.code_map.IsCode(static_cast<std::uint32_t>(first + 1))) {
        continue;
      }
      places.Add({first, first + 2, PlaceKind::Words});
    }
  }
  for (const InlineData& data : trace.inline_data) {
    places.Add({data.offset, std::int64_t{data.offset} + data.length, PlaceKind::AfterCall});
  }
  places.Finish();
  return places;
}

// Where the written .sym places the labels of the trace's code copied to
// RAM: the code a source can assemble at its RAM address, at that address,
// in the bank rgblink gives it (a block in D000-DFFF, switched work RAM,
// gets its first bank, 01).
std::vector<CodeInRam> CodeInRamOf(const TracedPlaces* places) {
  std::vector<CodeInRam> in_ram;
  if (places == nullptr) return in_ram;
  for (const TracedPlace& place : places->all()) {
    if (!place.alone_in_ram) continue;
    const std::uint32_t bank = place.ram_address >= 0xD000 && place.ram_address < 0xE000 ? 1 : 0;
    in_ram.push_back({place.first, place.end, place.ram_address, bank});
  }
  return in_ram;
}

// Traces the ROM, held in memory for as long as the trace takes, puts what
// the trace found into report and keeps the code bits and places for the walk.
ByteBits TraceAndReport(FileWindows& windows, const SymbolTable& names, RunResult& report,
                        TracedPlaces& places) {
  const RomInMemory rom(windows);
  const std::vector<std::uint32_t> entries = names.CodeEntryOffsets();
  std::vector<TraceRange> marked;
  for (const auto& [first, end] : names.DataBlockRanges()) {
    marked.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end)});
  }
  TraceResult trace = TraceCode(rom.bytes(), TraceOptions{entries, marked});
  for (const TraceFinding& finding : trace.findings) {
    report.warnings.push_back(DescribeFinding(finding, rom.bytes()));
  }
  rom.CheckStillWhole();
  report.summary = DescribeTraceSummary(trace);
  places = PlacesOf(trace);
  return std::move(trace.code_map).TakeCode();
}

// The bits of a ROM's code: every byte, or the trace's.
template <Code kCode>
class CodeOf {
 public:
  void Prepare(FileWindows& windows, const SymbolTable& names, RunResult& report) {
    if constexpr (kCode == Code::Traced) {
      code_ = TraceAndReport(windows, names, report, places_);
    } else if (windows.length() > 0) {
      windows.At(0);  // a ROM that cannot be read fails before the listing is emptied
    }
  }

  // Calls walk(map) with the walk's map of the code.
  template <class Walk>
  std::int64_t With(Walk&& walk) const {
    if constexpr (kCode == Code::Traced) {
      return walk(TracedCode(code_, places_));
    } else {
      return walk(EveryByteIsCode{});
    }
  }

  const ByteBits* bits() const { return kCode == Code::Traced ? &code_ : nullptr; }
  const TracedPlaces* places() const { return kCode == Code::Traced ? &places_ : nullptr; }

 private:
  ByteBits code_;
  TracedPlaces places_;
};

// The listing: Columns before the bytes, Text for the instruction, the
// code of kCode, and with kMadeSym the labels a written .sym takes.
template <class Columns, class Text, Code kCode, MadeSym kMadeSym>
class ListingOutput final : public Output {
 public:
  using Lines = ListingLines<Columns, Text>;

  explicit ListingOutput(const OutputContext& context)
      : request_(context.request),
        windows_(context.windows),
        names_(context.names),
        made_(kMadeSym == MadeSym::Yes ? windows_.length() : 0) {}

  void Prepare(RunResult& report) override {
    code_.Prepare(windows_, names_, report);
    if constexpr (kMadeSym == MadeSym::Yes) made_.RunInRam(code_.places());
  }

  std::int64_t Write(OutputWriter& out, ProgressReceiver* progress,
                     const std::atomic<bool>* stop) override {
    Lines lines(out, request_.options, windows_.length(), names_);
    lines.WriteHeader(request_.rom_path);
    return code_.With([&](const auto& map) {
      if constexpr (kMadeSym == MadeSym::Yes) {
        // Here, after the run's writer thread is had: the labels' walk is a
        // help, and without a thread for it the listing's walk finds them.
        if (!made_walk_.Start(windows_, map, made_)) {
          CollectingLabels<Lines> writer(lines, made_);
          return WalkWithLabels(map, writer, progress, stop);
        }
        const std::int64_t reached = WalkWithLabels(map, lines, progress, stop);
        if (reached == windows_.length()) made_walk_.Finish();
        return reached;
      } else {
        return WalkWithLabels(map, lines, progress, stop);
      }
    });
  }

  std::string SymText() const override {
    return names_.WriteSym(made_.map().starts(), made_.map().targets(),
                           made_.map().vector_targets(), CodeInRamOf(code_.places()));
  }

 private:
  template <class Map, class Writer>
  std::int64_t WalkWithLabels(const Map& map, Writer& writer, ProgressReceiver* progress,
                              const std::atomic<bool>* stop) {
    if constexpr (Lines::kNamed) {
      SymbolLabels labels(names_);
      return WalkRom<kListingWalk>(windows_, map, labels, writer, progress, stop);
    } else {
      NoLabels labels;
      return WalkRom<kListingWalk>(windows_, map, labels, writer, progress, stop);
    }
  }

  const RunRequest& request_;
  FileWindows& windows_;
  const SymbolTable& names_;
  CodeOf<kCode> code_;
  MadeLabels made_;
  // With kMadeSym, made_ is filled by a walk of its own where a thread can
  // be had; it goes first, being joined.
  MadeLabelsWalk made_walk_;
};

// An assembler source in the request's syntax.
template <Code kCode>
class SourceOutputOf final : public Output {
 public:
  explicit SourceOutputOf(const OutputContext& context)
      : windows_(context.windows), names_(context.names) {
    const RunRequest& request = context.request;
    options_.dialect = request.syntax != nullptr ? request.syntax : &kGasDialect;
    options_.rom_name = request.rom_path;
    options_.source_name = request.listing_fd >= 0
                               ? "OUT" + std::string(options_.dialect->file_extension)
                               : request.listing_path;
    options_.address_comments = request.bank_address;
    options_.split_folder = request.split_folder;
    if (names_.HasNames()) options_.symbols = &names_;
  }

  void Prepare(RunResult& report) override {
    code_.Prepare(windows_, names_, report);
    source_.emplace(options_, windows_, code_.bits(), code_.places());
    source_->Prepare();
  }

  std::int64_t Write(OutputWriter& out, ProgressReceiver* progress,
                     const std::atomic<bool>* stop) override {
    return source_->Write(out, progress, stop);
  }

  std::string SymText() const override {
    return names_.WriteSym(source_->labels().starts(), source_->SymTargets(),
                           source_->labels().vector_targets(), CodeInRamOf(code_.places()));
  }

 private:
  FileWindows& windows_;
  const SymbolTable& names_;
  SourceOptions options_;
  CodeOf<kCode> code_;
  std::optional<SourceOutput> source_;
};

// The cartridge header in words.
class HeaderReportOutput final : public Output {
 public:
  explicit HeaderReportOutput(const OutputContext& context) : windows_(context.windows) {}

  void Prepare(RunResult&) override {
    for (std::int64_t offset = 0; offset < windows_.length(); offset += kWindowSize) {
      const RomWindow window = windows_.At(offset);
      header_.Read({window.bytes, static_cast<std::size_t>(
                                      std::min(kWindowSize, windows_.length() - offset))});
    }
  }

  std::int64_t Write(OutputWriter& out, ProgressReceiver*, const std::atomic<bool>*) override {
    out.Append(HeaderReport(header_));
    return windows_.length();
  }

  std::string SymText() const override { return {}; }

 private:
  FileWindows& windows_;
  CartridgeHeader header_;
};

struct OutputRow {
  OutputKind kind;
  Addresses addresses;
  Code code;
  Names names;
  MadeSym sym;
  std::unique_ptr<Output> (*make)(const OutputContext&);
};

template <class Made>
std::unique_ptr<Output> Make(const OutputContext& context) {
  return std::make_unique<Made>(context);
}

template <Addresses kAddresses, Code kCode, Names kNames, MadeSym kMadeSym>
constexpr OutputRow ListingRow() {
  constexpr bool kBank = kAddresses == Addresses::BankAddresses;
  using Columns = std::conditional_t<kBank, BankAddressColumns, FileOffsetColumns>;
  using Unnamed = std::conditional_t<kBank, CpuTargetText, DecodedText>;
  using Text = std::conditional_t<kNames == Names::Shown, NamedText<Unnamed>, Unnamed>;
  return {OutputKind::Listing, kAddresses, kCode, kNames, kMadeSym,
          &Make<ListingOutput<Columns, Text, kCode, kMadeSym>>};
}

using enum Addresses;
using enum Code;

// Every output a request can ask for and its writers. A source's syntax is
// its dialect record; its address comments and names are options of the
// source writer, which knows its labels whether or not a .sym is written.
constexpr OutputRow kOutputs[] = {
    ListingRow<FileOffsets, Linear, Names::None, MadeSym::No>(),
    ListingRow<FileOffsets, Linear, Names::None, MadeSym::Yes>(),
    ListingRow<FileOffsets, Linear, Names::Shown, MadeSym::No>(),
    ListingRow<FileOffsets, Linear, Names::Shown, MadeSym::Yes>(),
    ListingRow<FileOffsets, Traced, Names::None, MadeSym::No>(),
    ListingRow<FileOffsets, Traced, Names::None, MadeSym::Yes>(),
    ListingRow<FileOffsets, Traced, Names::Shown, MadeSym::No>(),
    ListingRow<FileOffsets, Traced, Names::Shown, MadeSym::Yes>(),
    ListingRow<BankAddresses, Linear, Names::None, MadeSym::No>(),
    ListingRow<BankAddresses, Linear, Names::None, MadeSym::Yes>(),
    ListingRow<BankAddresses, Linear, Names::Shown, MadeSym::No>(),
    ListingRow<BankAddresses, Linear, Names::Shown, MadeSym::Yes>(),
    ListingRow<BankAddresses, Traced, Names::None, MadeSym::No>(),
    ListingRow<BankAddresses, Traced, Names::None, MadeSym::Yes>(),
    ListingRow<BankAddresses, Traced, Names::Shown, MadeSym::No>(),
    ListingRow<BankAddresses, Traced, Names::Shown, MadeSym::Yes>(),
    {OutputKind::Source, FileOffsets, Linear, Names::None, MadeSym::No,
     &Make<SourceOutputOf<Linear>>},
    {OutputKind::Source, FileOffsets, Traced, Names::None, MadeSym::No,
     &Make<SourceOutputOf<Traced>>},
    {OutputKind::HeaderReport, FileOffsets, Linear, Names::None, MadeSym::No,
     &Make<HeaderReportOutput>},
};

}  // namespace

std::unique_ptr<Output> MakeOutput(const OutputContext& context) {
  const RunRequest& request = context.request;
  OutputRow wanted{request.output, request.bank_address ? BankAddresses : FileOffsets,
                   request.trace ? Traced : Linear,
                   context.names.HasNames() ? Names::Shown : Names::None,
                   request.write_sym_path.empty() ? MadeSym::No : MadeSym::Yes, nullptr};
  if (wanted.kind != OutputKind::Listing) {
    // Only the trace chooses among a source's writers; nothing among the report's.
    wanted = {wanted.kind, FileOffsets, wanted.kind == OutputKind::Source ? wanted.code : Linear,
              Names::None, MadeSym::No, nullptr};
  }
  for (const OutputRow& row : kOutputs) {
    if (row.kind == wanted.kind && row.addresses == wanted.addresses && row.code == wanted.code &&
        row.names == wanted.names && row.sym == wanted.sym) {
      return row.make(context);
    }
  }
  return nullptr;  // every request has its row
}

const char* WhyOutputCannotBeMade(const RunRequest& request, std::int64_t rom_length) {
  if (request.output == OutputKind::HeaderReport && rom_length < kHeaderEnd) {
    return "the file is shorter than the cartridge header (0100-014F, 336 bytes)";
  }
  if (request.output == OutputKind::Source) {
    if (const char* reason = WhySplitFolderCannotBeNamed(request.split_folder)) return reason;
    return WhyDialectCannotRebuild(request.syntax != nullptr ? *request.syntax : kGasDialect,
                                   rom_length);
  }
  return nullptr;
}

std::string OutputName(const RunRequest& request) {
  const char* noun = request.output == OutputKind::Source         ? "the source "
                     : request.output == OutputKind::HeaderReport ? "the header report on "
                                                                  : "the listing ";
  return noun + QuotedName(request.listing_path);
}

void ThrowIfStoppedBeforeStart(const RunRequest& request) {
  if (request.stop != nullptr && request.stop->load(std::memory_order_relaxed)) {
    throw RunFailure{RunStatus::Stopped, "Stopped before writing " + OutputName(request)};
  }
}

void CheckOutputCanBeMade(const RunRequest& request, std::int64_t rom_length) {
  if (const char* reason = WhyOutputCannotBeMade(request, rom_length)) {
    ThrowFailure(request.output == OutputKind::HeaderReport ? "Cannot read the cartridge header of"
                                                            : "Cannot write a source of",
                 request.rom_path, reason);
  }
}

}  // namespace gbtrox
