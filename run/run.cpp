#include "run/run.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "base/output_writer.h"
#include "base/path_text.h"
#include "run/outputs.h"
#include "run/run_files.h"
#include "run/whole_file.h"
#include "symbols/sym_file.h"
#include "symbols/symbol_table.h"
#include "walk/rom_windows.h"

namespace gbtrox {

namespace {

SymFile ReadSymbols(const std::string& path) {
  if (path.empty()) return {};
  try {
    return ReadSymFile(path);
  } catch (const SymError& error) {
    throw RunFailure{RunStatus::Failed, error.what()};
  }
}

bool SameFileAsPath(const std::string& path, const struct stat& info) {
  struct stat other;
  return !path.empty() && path != "-" && ::stat(path.c_str(), &other) == 0 &&
         other.st_dev == info.st_dev && other.st_ino == info.st_ino;
}

// The .sym file read must not be emptied as the listing, and the one
// written must not take the place of the ROM or of the listing.
void CheckSymbolFiles(const RunRequest& request, const RomFile& rom, const ListingFile& listing) {
  if (SameFileAsPath(request.write_sym_path, rom.info)) {
    throw RunFailure{RunStatus::SameFile, std::string(kSameFileMessage)};
  }
  struct stat listing_info;
  if (::fstat(listing.fd(), &listing_info) != 0) return;
  if (SameFileAsPath(request.write_sym_path, listing_info)) {
    ThrowFailure("Cannot write the symbols", request.write_sym_path, "it is the listing");
  }
  if (SameFileAsPath(request.sym_path, listing_info)) {
    ThrowFailure("Cannot create the listing", listing.name(), "it is the symbol file being read");
  }
}

// Everything the output needs is read and taken (the read window, what
// the output prepares, the output buffers, the writer thread, the written
// .sym's file) before the listing is emptied.
RunResult WriteOutput(const RunRequest& request, RomFile& rom, ListingFile& listing,
                      const SymFile& symbols, ProgressReceiver* progress) {
  FileWindows windows(rom.fd, rom.length, request.rom_path);
  CheckOutputCanBeMade(request, rom.length);
  CheckSymbolFiles(request, rom, listing);
  std::optional<WholeFileOutput> sym_output;
  if (!request.write_sym_path.empty()) sym_output.emplace(request.write_sym_path, "the symbols");
  const SymbolTable names(symbols, request.hardware_names, rom.length);
  RunResult result;
  const std::unique_ptr<Output> output = MakeOutput({request, windows, names});
  output->Prepare(result);
  OutputWriter out(listing.fd(), listing.name());
  listing.Start();
  if (progress != nullptr) progress->SetRange(0, 100);

  std::int64_t reached = 0;
  try {
    reached = output->Write(out, progress, request.stop);
  } catch (const RunFailure&) {
    out.FlushQuietly();
    throw;
  }
  out.Flush();
  if (const int error = listing.Close(); error != 0) {
    ThrowSystemFailure("Cannot close the listing", listing.name(), error);
  }
  rom.owned.Close();
  if (reached < rom.length) {
    // A stopped run writes no .sym: its labels would be those of part of the ROM.
    return {RunStatus::Stopped,
            "The listing " + QuotedName(listing.name()) + " is incomplete: stopped at ROM offset " +
                std::to_string(reached) + " of " + std::to_string(rom.length),
            reached};
  }
  if (sym_output) sym_output->Commit(output->SymText());
  return result;
}

}  // namespace

RunResult RunDisassembly(const RunRequest& request, ProgressReceiver* progress) {
  try {
    RomFile rom = OpenRom(request);
    const SymFile symbols = ReadSymbols(request.sym_path);  // a bad one fails before the listing
    ListingFile listing = OpenListing(request.listing_path, request.listing_fd, rom.info);
    return WriteOutput(request, rom, listing, symbols, progress);
  } catch (const RunFailure& failure) {
    return {failure.status, failure.message, failure.stopped_at};
  } catch (const std::bad_alloc&) {
    return {RunStatus::Failed, "Not enough memory to list the ROM " + QuotedName(request.rom_path)};
  } catch (const std::exception& error) {
    // Whatever else the library may throw (a lock, a thread) ends the run
    // like any failure, never the program.
    return {RunStatus::Failed,
            "Cannot list the ROM " + QuotedName(request.rom_path) + ": " + error.what()};
  }
}

}  // namespace gbtrox
