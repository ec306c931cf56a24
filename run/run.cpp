#include "run/run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "decoder/decoder.h"
#include "run/listing_writer.h"
#include "run/named_walk.h"
#include "run/other_outputs.h"
#include "run/path_text.h"
#include "run/rom_reader.h"
#include "run/run_files.h"
#include "run/window_walk.h"
#include "symbols/sym_file.h"
#include "symbols/symbol_table.h"

namespace gbtrox {

namespace {

// Returns the position of the first byte not listed: past the end of the
// ROM, or where the walk stopped on request.
std::int64_t WalkRom(RomReader& rom, std::int64_t rom_length, const ListingOptions& options,
                     ListingWriter& out, ProgressReceiver* progress,
                     const std::atomic<bool>* stop_requested) {
  ListingLineFormatter formatter(options);
  const OneByteInstructionColumns one_byte(options);
  return WalkByWindows(rom, rom_length, out, progress, stop_requested,
                       [&](const RomWindow& window, std::int64_t& position, char* cursor) {
                         cursor = formatter.WriteOffsetColumns(position, cursor);
                         const std::uint8_t opcode = window.ReadRomByte(position);
                         if (one_byte.Has(opcode)) {
                           position += 1;
                           return one_byte.Write(opcode, cursor);
                         }
                         const DecodedInstruction instruction = DecodeInstruction(window, position);
                         position += instruction.Length;
                         return formatter.WriteInstructionColumns(instruction, cursor);
                       });
}

// What a run holds from its preparation to its end.
struct Run {
  RomFile rom;
  std::optional<ListingFile> listing;
  std::optional<ListingFile> sym_output;
  std::optional<RomReader> reader;
  std::optional<ListingWriter> out;
  SymbolTable names;
  PreparedOutput output;
  std::optional<MadeLabelMarks> marks;
  RunResult result;  // what the analysis of an output found
};

// The names of the .sym file read, if any; its text is let go once read.
SymFile ReadSymbols(const RunRequest& request, const RomFile& rom, struct stat& sym_info) {
  const std::string text = [&] {
    SymText sym = ReadSymText(request, rom);
    sym_info = sym.info;
    return std::move(sym.text);
  }();
  try {
    return ParseSymFile(text, request.sym_path, request.stop);
  } catch (const SymError& error) {
    throw RunFailure{RunStatus::Failed, error.what()};
  } catch (const SymReadStopped&) {
    throw RunFailure{RunStatus::Stopped,
                     "Stopped while reading the symbol file " + QuotedName(request.sym_path)};
  }
}

// The first phase: every file opened and checked, the .sym read, the
// output's reading and memory taken, the first read window read, and
// nothing a user had changed yet. A failure or a stop here leaves every
// output as it was (and removes one the run created).
void Prepare(const RunRequest& request, Run& run) {
  run.rom = OpenRom(request);
  CheckOutputCanBeMade(request, run.rom.length);
  SymFile symbols;
  struct stat sym_info {};
  const bool read_sym = !request.sym_path.empty();
  if (read_sym) symbols = ReadSymbols(request, run.rom, sym_info);
  const ListingFile& listing =
      run.listing.emplace(OpenListing(request.listing_path, request.listing_fd, run.rom.info));
  if (read_sym && listing.info().st_dev == sym_info.st_dev &&
      listing.info().st_ino == sym_info.st_ino) {
    ThrowFailure("Cannot create the listing", listing.name(), "it is the symbol file being read");
  }
  if (!request.write_sym_path.empty()) {
    run.sym_output.emplace(OpenOutputFile(
        request.write_sym_path, request.write_sym_fd, kSymOutputNaming,
        {{&run.rom.info, "it is the ROM"},
         {&listing.info(), "it is the listing"},
         {read_sym ? &sym_info : nullptr, "it is the symbol file being read"}}));
  }
  run.reader.emplace(run.rom.fd, run.rom.length, request.rom_path);
  if (!ReadsWholeRom(request) && run.rom.length > 0) run.reader->WindowAt(1);
  run.out.emplace(listing.fd(), listing.name());
  run.names = SymbolTable(symbols, request.hardware_names, run.rom.length);
  symbols = {};
  ThrowIfStoppedBeforeStart(request, request.stop);
  if (!IsPlainListing(request)) {
    run.output = PrepareOtherOutput(request, *run.reader, run.rom.length, run.names, run.result,
                                    request.stop);
  }
  const bool source = request.output == OutputKind::GasSource ||
                      request.output == OutputKind::SdasSource;
  if (run.sym_output && !source) run.marks.emplace(run.rom.length);
  ThrowIfStoppedBeforeStart(request, request.stop);
}

// The second phase: the listing emptied and written. Returns the position
// reached, past the ROM's end when the output is whole.
std::int64_t Write(const RunRequest& request, Run& run, ProgressReceiver* progress) {
  run.listing->Start();
  ListingWriter& out = *run.out;
  if (run.listing->replaced_content()) out.WriteBackAsItGoes();
  if (progress != nullptr) progress->SetRange(0, 100);
  MadeLabelMarks* marks = run.marks ? &*run.marks : nullptr;
  try {
    if (!IsPlainListing(request)) {
      return WriteOtherOutput(request, run.output, *run.reader, run.rom.length, out, progress,
                              run.names, marks, request.stop);
    }
    WriteListingHeader(out, request.rom_path, request.options);
    if (run.names.HasNames() || marks != nullptr) {
      return WalkRomWithNames(*run.reader, run.rom.length, request.options, out, progress,
                              run.names, marks, 0, request.stop);
    }
    return WalkRom(*run.reader, run.rom.length, request.options, out, progress, request.stop);
  } catch (const RunFailure&) {
    out.FlushQuietly();
    throw;
  } catch (const std::bad_alloc&) {
    // Nothing of the walks asks for memory; should anything, the lines made stay whole.
    out.FlushQuietly();
    throw RunFailure{RunStatus::Failed,
                     "Not enough memory to list the ROM " + QuotedName(request.rom_path) + "; " +
                         OutputName(request) + " ends in whole lines",
                     -1, true};
  }
}

// The written .sym, once the listing is whole and closed: a failure here
// says so, and leaves the .sym as it was.
void WriteSymbols(const RunRequest& request, Run& run) {
  const std::string& name = run.sym_output->name();
  const std::string complete = "; " + OutputName(request) + " is complete";
  std::string text;
  try {
    text = run.names.WriteSym(run.marks ? run.marks->Labels() : run.output.source_made_labels);
  } catch (const std::bad_alloc&) {
    ThrowFailure(kSymOutputNaming.write, name, std::system_category().message(ENOMEM) + complete);
  }
  if (text.size() > kLargestSymFile) {
    ThrowFailure(kSymOutputNaming.write, name,
                 "its " + std::to_string(text.size() >> 20) + " MiB would be more than the " +
                     std::to_string(kLargestSymFile >> 20) + " MiB a .sym file may hold" +
                     complete);
  }
  try {
    run.sym_output->WriteWhole(text);
    if (const int error = run.sym_output->Close(); error != 0) {
      ThrowFailure(kSymOutputNaming.write, name, std::system_category().message(error));
    }
  } catch (RunFailure& failure) {
    failure.message += complete;
    throw;
  }
}

RunResult RunOnce(const RunRequest& request, ProgressReceiver* progress) {
  Run run;
  Prepare(request, run);
  const std::int64_t end = Write(request, run, progress);
  run.out->Flush();
  run.out.reset();  // the writer's thread and buffers, before the .sym is made
  if (const int error = run.listing->Close(); error != 0) {
    ThrowSystemFailure("Cannot close the listing", run.listing->name(), error);
  }
  run.rom.owned.Close();
  if (end <= run.rom.length) {
    // A stopped run writes no .sym: its labels would be those of part of the ROM.
    std::string output = OutputName(request);
    output[0] = 'T';
    return {RunStatus::Stopped,
            output + " is incomplete: stopped at ROM offset " + std::to_string(end - 1) + " of " +
                std::to_string(run.rom.length),
            end - 1};
  }
  if (run.sym_output) WriteSymbols(request, run);
  return std::move(run.result);
}

}  // namespace

std::int32_t ProgressStepFor(std::int64_t rom_length) {
  std::int64_t step = rom_length / 100;
  const std::int64_t rest = rom_length % 100;
  if (rest > 50 || (rest == 50 && step % 2 != 0)) ++step;
  return static_cast<std::int32_t>(step);
}

RunResult RunDisassembly(const RunRequest& request, ProgressReceiver* progress) {
  try {
    return RunOnce(request, progress);
  } catch (const RunFailure& failure) {
    RunResult result{failure.status, failure.message, failure.stopped_at};
    result.lack_of_resources = failure.lack_of_resources;
    return result;
  } catch (const std::bad_alloc&) {
    RunResult result{RunStatus::Failed,
                     "Not enough memory to list the ROM " + QuotedName(request.rom_path)};
    result.lack_of_resources = true;
    return result;
  } catch (const std::exception& error) {
    // Whatever else the library may throw (a lock, a thread) ends the run
    // like any failure, never the program.
    return {RunStatus::Failed,
            "Cannot list the ROM " + QuotedName(request.rom_path) + ": " + error.what()};
  }
}

}  // namespace gbtrox
