#include "run/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "decoder/decoder.h"
#include "run/file_handle.h"
#include "run/listing_writer.h"
#include "run/named_walk.h"
#include "run/other_outputs.h"
#include "run/rom_reader.h"
#include "run/whole_file.h"
#include "symbols/sym_file.h"
#include "symbols/symbol_table.h"

namespace gbtrox {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

[[noreturn]] void ThrowSameFile() {
  throw RunFailure{RunStatus::SameFile, std::string(kSameFileMessage)};
}

struct OpenRom {
  FileHandle handle;
  struct stat info;
};

OpenRom OpenRomForReading(const std::string& path) {
  OpenRom rom{FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)), {}};
  if (!rom.handle.is_open()) ThrowSystemFailure("Cannot open the ROM", path, errno);
  if (::fstat(rom.handle.get(), &rom.info) != 0) {
    ThrowSystemFailure("Cannot open the ROM", path, errno);
  }
  if (S_ISDIR(rom.info.st_mode)) ThrowSystemFailure("Cannot open the ROM", path, EISDIR);
  if (!S_ISREG(rom.info.st_mode)) ThrowFailure("Cannot open the ROM", path, "not a regular file");
  if (rom.info.st_size >= kRomLengthLimit) {
    ThrowFailure("Cannot list the ROM", path,
                 "the file is 2 GiB or larger; ROMs must be smaller than 2 GiB");
  }
  return rom;
}

// The identity check runs before the listing is opened for writing and again
// on the opened file, so that no name for the ROM (a link, another spelling
// of the path) can get it emptied.
FileHandle OpenListingForWriting(const std::string& path, const struct stat& rom_info) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && SameFile(info, rom_info)) ThrowSameFile();

  FileHandle listing(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
  if (!listing.is_open()) ThrowSystemFailure("Cannot create the listing", path, errno);
  if (::fstat(listing.get(), &info) != 0) {
    ThrowSystemFailure("Cannot create the listing", path, errno);
  }
  if (SameFile(info, rom_info)) ThrowSameFile();
  if (S_ISREG(info.st_mode) && info.st_size != 0 && ::ftruncate(listing.get(), 0) != 0) {
    ThrowSystemFailure("Cannot empty the listing", path, errno);
  }
  return listing;
}

void CheckListingDescriptor(int fd, const std::string& name, const struct stat& rom_info) {
  struct stat info;
  if (::fstat(fd, &info) != 0) ThrowSystemFailure("Cannot write the listing", name, errno);
  if (SameFile(info, rom_info)) ThrowSameFile();
}

void WalkRom(RomReader& rom, std::int64_t rom_length, const ListingOptions& options,
             ListingWriter& out, ProgressReceiver* progress) {
  const std::int32_t step = ProgressStepFor(rom_length);
  std::int64_t threshold = 0;
  std::uint8_t count = 0;  // never above 149, see ProgressStepFor
  ListingLineFormatter formatter(options);
  const OneByteInstructionColumns one_byte(options);
  std::int64_t position = 1;
  while (position <= rom_length) {
    const RomWindow window = rom.WindowAt(position);
    char* cursor = out.Reserve();
    char* last_line_start = out.LastLineStart();
    // Instructions that begin here have all their bytes in this window.
    const std::int64_t stop = std::min<std::int64_t>(
        rom_length + 1,
        window.end - static_cast<std::int64_t>(RomReader::kLongestInstruction) + 1);
    while (position < stop) {
      if (cursor > last_line_start) [[unlikely]] {
        out.Commit(cursor);
        cursor = out.Reserve();
        last_line_start = out.LastLineStart();
      }
      cursor = formatter.WriteOffsetColumns(position, cursor);
      const std::uint8_t opcode = window.ReadRomByte(position);
      if (one_byte.Has(opcode)) {
        cursor = one_byte.Write(opcode, cursor);
        position += 1;
      } else {
        const DecodedInstruction instruction = DecodeInstruction(window, position);
        cursor = formatter.WriteInstructionColumns(instruction, cursor);
        position += instruction.Length;
      }
      std::memcpy(cursor, kLineEnd.data(), kLineEnd.size());
      cursor += kLineEnd.size();
      if (position >= threshold) [[unlikely]] {
        // At most one step per line, however far the line went past it.
        threshold += step;
        if (progress != nullptr) progress->SetValue(count);
        ++count;
      }
    }
    out.Commit(cursor);  // before the next window's read, which may fail
  }
}

bool SameFileAsPath(const std::string& path, const struct stat& info) {
  struct stat other;
  return !path.empty() && path != "-" && ::stat(path.c_str(), &other) == 0 &&
         SameFile(other, info);
}

SymFile ReadSymbols(const std::string& path) {
  if (path.empty()) return {};
  try {
    return ReadSymFile(path);
  } catch (const SymError& error) {
    throw RunFailure{RunStatus::Failed, error.what()};
  }
}

// The symbol file read must not be emptied as the listing, and the one
// written must not replace the ROM or the listing.
void CheckSymbolFilesBeforeListing(const RunRequest& request, const struct stat& rom_info) {
  if (SameFileAsPath(request.write_sym_path, rom_info)) ThrowSameFile();
  struct stat listing_info;
  if (request.listing_fd < 0 && ::stat(request.listing_path.c_str(), &listing_info) == 0 &&
      SameFileAsPath(request.write_sym_path, listing_info)) {
    ThrowFailure("Cannot write the symbols", request.write_sym_path, "it is the listing");
  }
  struct stat sym_info;
  if (!request.sym_path.empty() && request.listing_fd < 0 &&
      ::stat(request.sym_path.c_str(), &sym_info) == 0 &&
      SameFileAsPath(request.listing_path, sym_info)) {
    ThrowFailure("Cannot create the listing", request.listing_path,
                 "it is the symbol file being read");
  }
}

void CheckSymbolFileAfterListing(const RunRequest& request, int listing_fd) {
  struct stat listing_info;
  if (!request.write_sym_path.empty() && ::fstat(listing_fd, &listing_info) == 0 &&
      SameFileAsPath(request.write_sym_path, listing_info)) {
    ThrowFailure("Cannot write the symbols", request.write_sym_path, "it is the listing");
  }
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
    OpenRom rom = OpenRomForReading(request.rom_path);
    const SymFile symbols = ReadSymbols(request.sym_path);
    CheckSymbolFilesBeforeListing(request, rom.info);
    std::optional<WholeFileOutput> sym_output;
    if (!request.write_sym_path.empty()) sym_output.emplace(request.write_sym_path, "the symbols");
    FileHandle listing;
    int listing_fd = request.listing_fd;
    if (listing_fd >= 0) {
      CheckListingDescriptor(listing_fd, request.listing_path, rom.info);
    } else {
      listing = OpenListingForWriting(request.listing_path, rom.info);
      listing_fd = listing.get();
    }
    CheckSymbolFileAfterListing(request, listing_fd);
    const std::int64_t rom_length = rom.info.st_size;
    const SymbolTable names(symbols, request.hardware_names, rom_length);
    const bool write_sym = !request.write_sym_path.empty();
    std::vector<MadeLabel> made_labels;
    if (progress != nullptr) progress->SetRange(0, 100);

    ListingWriter out(listing_fd, request.listing_path);
    RomReader reader(rom.handle.get(), rom_length, request.rom_path);
    const bool plain_listing = IsPlainListing(request);
    if (plain_listing) WriteListingHeader(out, request.rom_path, request.options);
    RunResult result;
    try {
      if (plain_listing && (names.HasNames() || write_sym)) {
        WalkRomWithNames(reader, rom_length, request.options, out, progress, names,
                         write_sym ? &made_labels : nullptr);
      } else if (plain_listing) {
        WalkRom(reader, rom_length, request.options, out, progress);
      } else {
        WriteOtherOutput(request, reader, rom_length, out, progress, names,
                         write_sym ? &made_labels : nullptr, result);
      }
    } catch (const RunFailure&) {
      out.FlushQuietly();
      throw;
    }
    out.Flush();
    if (const int error = listing.Close(); error != 0) {
      ThrowSystemFailure("Cannot close the listing", request.listing_path, error);
    }
    rom.handle.Close();
    if (sym_output) sym_output->Commit(names.WriteSym(made_labels));
    return result;
  } catch (const RunFailure& failure) {
    return {failure.status, failure.message, {}, {}};
  } catch (const std::bad_alloc&) {
    return {RunStatus::Failed, "Not enough memory to list the ROM \"" + request.rom_path + "\"",
            {}, {}};
  }
}

}  // namespace gbtrox
