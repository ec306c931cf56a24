#include "run/run.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/output_writer.h"
#include "base/path_text.h"
#include "run/outputs.h"
#include "run/run_files.h"
#include "source/source_writer.h"
#include "symbols/sym_file.h"
#include "symbols/symbol_table.h"
#include "walk/rom_windows.h"

namespace gbtrox {

namespace {

// What a run holds from its preparation to its end.
struct Run {
  RomFile rom;
  std::optional<ListingFile> listing;
  // A split source's files of the banks, after the listing (its main file).
  std::vector<ListingFile> bank_files;
  std::optional<ListingFile> sym_output;
  std::optional<FileWindows> windows;
  std::optional<OutputWriter> out;
  SymbolTable names;
  std::unique_ptr<Output> output;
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

// The files of a split source's banks, each checked as the listing is
// against the ROM, the .sym read and the files opened before it.
void OpenBankFiles(const RunRequest& request, Run& run, const struct stat* sym_info) {
  const std::uint32_t banks = BankCount(run.rom.length);
  run.bank_files.reserve(banks);
  std::vector<OtherFile> others{{&run.rom.info, {}},
                                {sym_info, "it is the symbol file being read"},
                                {&run.listing->info(), "it is the main file of the source"}};
  for (std::uint32_t bank = 0; bank < banks; ++bank) {
    const std::string path =
        SplitBankPath(request.split_folder, *request.syntax, bank, run.rom.length);
    const ListingFile& file =
        run.bank_files.emplace_back(OpenOutputFile(path, -1, kListingNaming, others));
    others.push_back({&file.info(), "it is the file of another bank"});
  }
}

// Every file a written .sym may not be.
std::vector<OtherFile> FilesBeforeTheSym(const Run& run, const struct stat* sym_info) {
  std::vector<OtherFile> others{{&run.rom.info, "it is the ROM"},
                                {&run.listing->info(), "it is the listing"},
                                {sym_info, "it is the symbol file being read"}};
  for (const ListingFile& file : run.bank_files) {
    others.push_back({&file.info(), "it is the file of a bank of the source"});
  }
  return others;
}

// The first phase: every file opened and checked, the .sym read, the
// output prepared (its first read window, a trace, a source's label pass,
// the header), the output buffers and the writer thread taken, and nothing
// a user had changed yet. A failure or a stop here leaves every output as
// it was (and removes one the run created).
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
  if (!request.split_folder.empty()) OpenBankFiles(request, run, read_sym ? &sym_info : nullptr);
  if (!request.write_sym_path.empty()) {
    run.sym_output.emplace(OpenOutputFile(request.write_sym_path, request.write_sym_fd,
                                          kSymOutputNaming,
                                          FilesBeforeTheSym(run, read_sym ? &sym_info : nullptr)));
  }
  run.windows.emplace(run.rom.fd, run.rom.length, request.rom_path);
  // A source's names keep the rules of its assembler.
  const NameRules rules = request.output == OutputKind::Source && request.syntax != nullptr
                              ? request.syntax->name_rules
                              : NameRules{};
  run.names = SymbolTable(symbols, request.hardware_names, run.rom.length, rules);
  symbols = {};
  ThrowIfStoppedBeforeStart(request);
  run.output = MakeOutput({request, *run.windows, run.names});
  run.output->Prepare(run.result);
  ThrowIfStoppedBeforeStart(request);
  // Taken once what the output prepared is let go: a trace holds the ROM.
  std::vector<OutputWriter::Target> targets{{listing.fd(), listing.name()}};
  for (const ListingFile& file : run.bank_files) targets.push_back({file.fd(), file.name()});
  run.out.emplace(std::move(targets));
}

// The second phase: the listing emptied and written. Returns the offset
// reached, the ROM's length when the output is whole.
std::int64_t Write(const RunRequest& request, Run& run, ProgressReceiver* progress) {
  run.listing->Start();
  OutputWriter& out = *run.out;
  if (run.listing->replaced_content()) out.WriteBackAsItGoes();
  for (std::size_t i = 0; i < run.bank_files.size(); ++i) {
    run.bank_files[i].Start();
    if (run.bank_files[i].replaced_content()) out.WriteBackAsItGoes(i + 1);
  }
  if (progress != nullptr) progress->SetRange(0, 100);
  try {
    return run.output->Write(out, progress, request.stop);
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
    text = run.output->SymText();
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
  const std::int64_t reached = Write(request, run, progress);
  run.out->Flush();
  run.out.reset();  // the writer's thread and buffers, before the .sym is made
  if (const int error = run.listing->Close(); error != 0) {
    ThrowSystemFailure("Cannot close the listing", run.listing->name(), error);
  }
  for (ListingFile& file : run.bank_files) {
    if (const int error = file.Close(); error != 0) {
      ThrowSystemFailure("Cannot close the listing", file.name(), error);
    }
  }
  run.rom.owned.Close();
  if (reached < run.rom.length) {
    // A stopped run writes no .sym: its labels would be those of part of the ROM.
    std::string output = OutputName(request);
    output[0] = 'T';
    return {RunStatus::Stopped,
            output + " is incomplete: stopped at ROM offset " + std::to_string(reached) + " of " +
                std::to_string(run.rom.length),
            reached};
  }
  if (run.sym_output) WriteSymbols(request, run);
  return std::move(run.result);
}

}  // namespace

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
