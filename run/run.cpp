#include "run/run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/output_writer.h"
#include "base/path_text.h"
#include "decoder/decoder.h"
#include "run/named_walk.h"
#include "run/other_outputs.h"
#include "run/rom_reader.h"
#include "run/run_files.h"
#include "run/whole_file.h"
#include "run/window_walk.h"
#include "symbols/sym_file.h"
#include "symbols/symbol_table.h"

namespace gbtrox {

namespace {

// Returns the position of the first byte not listed: past the end of the
// ROM, or where the walk stopped on request.
std::int64_t WalkRom(RomReader& rom, std::int64_t rom_length, const ListingOptions& options,
                     OutputWriter& out, ProgressReceiver* progress,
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

// Everything the listing needs is taken (the read window, the output
// buffers, the writer thread, the written .sym's new file) before the
// listing is emptied.
RunResult WriteListing(const RunRequest& request, RomFile& rom, ListingFile& listing,
                       const SymFile& symbols, ProgressReceiver* progress) {
  RomReader reader(rom.fd, rom.length, request.rom_path);
  OutputWriter out(listing.fd(), listing.name());
  CheckOutputCanBeMade(request, rom.length);  // before anything of the listing's is emptied
  CheckSymbolFiles(request, rom, listing);
  const bool write_sym = !request.write_sym_path.empty();
  std::optional<WholeFileOutput> sym_output;
  if (write_sym) sym_output.emplace(request.write_sym_path, "the symbols");
  const SymbolTable names(symbols, request.hardware_names, rom.length);
  std::vector<MadeLabel> made_labels;
  listing.Start();
  if (progress != nullptr) progress->SetRange(0, 100);

  const bool plain_listing = IsPlainListing(request);
  if (plain_listing) WriteListingHeader(out, request.rom_path, request.options);
  std::int64_t end = 0;
  RunResult result;
  try {
    std::vector<MadeLabel>* made = write_sym ? &made_labels : nullptr;
    if (!plain_listing) {
      end = WriteOtherOutput(request, reader, rom.length, out, progress, names, made, result,
                             request.stop);
    } else if (names.HasNames() || write_sym) {
      end = WalkRomWithNames(reader, rom.length, request.options, out, progress, names, made, 0,
                             request.stop);
    } else {
      end = WalkRom(reader, rom.length, request.options, out, progress, request.stop);
    }
  } catch (const RunFailure&) {
    out.FlushQuietly();
    throw;
  }
  out.Flush();
  if (const int error = listing.Close(); error != 0) {
    ThrowSystemFailure("Cannot close the listing", listing.name(), error);
  }
  rom.owned.Close();
  // A stopped run writes no .sym: its labels would be those of part of the ROM.
  if (sym_output && end > rom.length) sym_output->Commit(names.WriteSym(made_labels));
  if (end <= rom.length) {
    return {RunStatus::Stopped,
            "The listing " + QuotedName(listing.name()) + " is incomplete: stopped at ROM offset " +
                std::to_string(end - 1) + " of " + std::to_string(rom.length),
            end - 1};
  }
  return result;
}

}  // namespace

RunResult RunDisassembly(const RunRequest& request, ProgressReceiver* progress) {
  try {
    RomFile rom = OpenRom(request);
    const SymFile symbols = ReadSymbols(request.sym_path);  // a bad one fails before the listing
    ListingFile listing = OpenListing(request.listing_path, request.listing_fd, rom.info);
    return WriteListing(request, rom, listing, symbols, progress);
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
