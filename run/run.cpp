#include "run/run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "decoder/decoder.h"
#include "run/listing_writer.h"
#include "run/path_text.h"
#include "run/rom_reader.h"
#include "run/run_files.h"

namespace gbtrox {

namespace {

// Returns the position of the first byte not listed: past the end of the
// ROM, or where the walk stopped on request.
std::int64_t WalkRom(RomReader& rom, std::int64_t rom_length, const ListingOptions& options,
                     ListingWriter& out, ProgressReceiver* progress,
                     const std::atomic<bool>* stop_requested) {
  const std::int32_t step = ProgressStepFor(rom_length);
  std::int64_t threshold = 0;
  std::uint8_t count = 0;  // never above 149, see ProgressStepFor
  ListingLineFormatter formatter(options);
  const OneByteInstructionColumns one_byte(options);
  std::int64_t position = 1;
  while (position <= rom_length) {
    // Once a window: the lines so far are whole, and the test costs nothing.
    if (stop_requested != nullptr && stop_requested->load(std::memory_order_relaxed)) {
      return position;
    }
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
  return position;
}

// Everything the listing needs is taken (the read window, the output
// buffers, the writer thread) before the listing is emptied.
RunResult WriteListing(const RunRequest& request, RomFile& rom, ListingFile& listing,
                       ProgressReceiver* progress) {
  RomReader reader(rom.fd, rom.length, request.rom_path);
  ListingWriter out(listing.fd(), listing.name());
  listing.Start();
  if (progress != nullptr) progress->SetRange(0, 100);

  WriteListingHeader(out, request.rom_path, request.options);
  std::int64_t end = 0;
  try {
    end = WalkRom(reader, rom.length, request.options, out, progress, request.stop);
  } catch (const RunFailure&) {
    out.FlushQuietly();
    throw;
  }
  out.Flush();
  if (const int error = listing.Close(); error != 0) {
    ThrowSystemFailure("Cannot close the listing", listing.name(), error);
  }
  rom.owned.Close();
  if (end <= rom.length) {
    return {RunStatus::Stopped,
            "The listing " + QuotedName(listing.name()) + " is incomplete: stopped at ROM offset " +
                std::to_string(end - 1) + " of " + std::to_string(rom.length),
            end - 1};
  }
  return {};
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
    RomFile rom = OpenRom(request);
    ListingFile listing = OpenListing(request.listing_path, request.listing_fd, rom.info);
    return WriteListing(request, rom, listing, progress);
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
