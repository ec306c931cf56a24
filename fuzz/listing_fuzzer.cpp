// Feeds arbitrary bytes as a ROM through the decoder and the listing format
// and checks what every listing must hold, whatever the ROM.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "run/listing.h"
#include "run/run.h"
#include "walk/rom_windows.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "listing fuzzer: %s\n", what);
    std::abort();
  }
}

// The input placed at an offset of a larger ROM, so that the offset columns
// are tried where they gain a digit.
class PlacedRom {
 public:
  PlacedRom(std::span<const std::uint8_t> bytes, std::int64_t first_offset)
      : bytes_(bytes), first_offset_(first_offset) {}
  std::uint8_t ReadRomByte(std::int64_t position) const {
    const auto index = static_cast<std::uint64_t>(position - 1 - first_offset_);
    return index < bytes_.size() ? bytes_[index] : 0;
  }
  std::int64_t FirstPosition() const { return first_offset_ + 1; }
  std::int64_t LastPosition() const {
    return first_offset_ + static_cast<std::int64_t>(bytes_.size());
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::int64_t first_offset_;
};

constexpr std::array<std::int64_t, 8> kFirstOffsets = {
    0, 0, 999'990, 0xFFFF0, 1'048'570, 9'999'990, 0xFFFFF0, (std::int64_t{1} << 31) - 4096};

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool IsByteField(gbtrox::ByteField field, bool may_be_blank) {
  if (may_be_blank && field[0] == ' ' && field[1] == ' ') return true;
  return IsHexDigit(field[0]) && IsHexDigit(field[1]);
}

// The listing the whole engine writes for the bytes as a ROM file, read
// back from memory files.
std::string ListingOfTheRun(const std::uint8_t* data, std::size_t size,
                            const gbtrox::ListingOptions& options, std::string& rom_path) {
  const int rom = memfd_create("rom", MFD_CLOEXEC);
  const int listing = memfd_create("listing", MFD_CLOEXEC);
  Require(rom >= 0 && listing >= 0, "no memory file");
  Require(size == 0 || write(rom, data, size) == static_cast<ssize_t>(size), "ROM not written");
  rom_path = "/proc/self/fd/" + std::to_string(rom);
  const gbtrox::RunResult result = gbtrox::RunDisassembly(
      {.rom_path = rom_path, .listing_path = "listing", .listing_fd = listing, .options = options},
      nullptr);
  Require(result.ok(), "the run failed");
  std::string text(static_cast<std::size_t>(lseek(listing, 0, SEEK_END)), '\0');
  Require(pread(listing, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()),
          "listing not read back");
  close(rom);
  close(listing);
  return text;
}

// The run of one-byte instructions that a quarter of the inputs follow, so
// that they begin within a few bytes of the end of the first read window.
// Not 00, so that a byte left over from the first window shows.
constexpr std::uint8_t kPadOpcode = 0x40;  // ld   b,b
constexpr std::size_t kPadBefore = gbtrox::kWindowSize - 4;
constexpr std::size_t kLongestPad = kPadBefore + 3;

// The lines of the longest pad, made line by line once for each choice of
// columns; all have the same length, so a shorter pad is a prefix.
const std::string& PadLines(unsigned columns, const gbtrox::ListingOptions& options) {
  static std::array<std::string, 16> made;
  std::string& lines = made[columns];
  if (lines.empty()) {
    const std::vector<std::uint8_t> pad(kLongestPad, kPadOpcode);
    const PlacedRom rom(pad, 0);
    char line[gbtrox::kListingLineRoom];
    for (std::int64_t position = 1; position <= rom.LastPosition(); ++position) {
      const gbtrox::DecodedInstruction instruction = gbtrox::DecodeInstruction(rom, position);
      lines.append(line, gbtrox::FormatListingLine(position, instruction, options, line));
      lines += "\r\n";
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gbtrox;
  // The first byte, when there is one, picks the columns, so every mix is
  // tried, and where in a ROM the bytes stand.
  const std::uint8_t flags = size > 0 ? data[0] : 0xFF;
  const PlacedRom rom(std::span<const std::uint8_t>(data, size), kFirstOffsets[(flags >> 4) & 7]);
  const ListingOptions options{.Hex = (flags & 1) != 0, .Dec = (flags & 2) != 0,
                               .Opc = (flags & 4) != 0, .Ins = (flags & 8) != 0};
  ListingLineFormatter formatter(options);
  char line[kListingLineRoom];
  char single[kListingLineRoom];
  std::size_t instructions = 0, lines = 0;
  for (std::int64_t position = rom.FirstPosition(); position <= rom.LastPosition();) {
    const DecodedInstruction instruction = DecodeInstruction(rom, position);
    ++instructions;
    Require(instruction.Length >= 1 && instruction.Length <= 3, "length outside 1 to 3");
    Require(IsByteField(instruction.Byte1, false), "Byte1 is not two hexadecimal digits");
    Require(IsByteField(instruction.Byte2, true), "Byte2 is neither two digits nor two blanks");
    Require(IsByteField(instruction.Byte3, true), "Byte3 is neither two digits nor two blanks");
    Require(instruction.Text.size() > 0, "empty instruction text");

    const char* end = formatter.Format(position, instruction, line);
    const auto length = static_cast<std::size_t>(end - line);
    Require(length < kListingLineRoom, "line longer than its room");
    for (const char* at = line; at < end; ++at) {
      Require(*at >= 0x20 && *at < 0x7F, "character that is not printable ASCII");
    }
    // The walk's formatter, which updates its offsets as the walk goes, must
    // write what a formatter that starts afresh writes.
    const char* single_end = FormatListingLine(position, instruction, options, single);
    Require(static_cast<std::size_t>(single_end - single) == length &&
                std::equal(static_cast<const char*>(line), end, static_cast<const char*>(single)),
            "the walk's line differs from the line made on its own");
    ++lines;
    position += instruction.Length;
  }
  Require(lines == instructions, "one line per instruction");

  // The engine, with its read window and its lines made once per opcode,
  // writes what the decoder and the formatter make line by line; for a
  // quarter of the inputs (the first byte's top two bits set), after a pad
  // that puts the input across the end of the first read window, so that
  // the file also ends in a later window.
  std::vector<std::uint8_t> file_bytes;
  if ((flags & 0xC0) == 0xC0) file_bytes.assign(kPadBefore + ((flags >> 4) & 3), kPadOpcode);
  const std::size_t pad = file_bytes.size();
  file_bytes.insert(file_bytes.end(), data, data + size);
  std::string rom_path;
  const std::string run_listing =
      ListingOfTheRun(file_bytes.data(), file_bytes.size(), options, rom_path);
  std::string expected = ListingHeader(rom_path, options);
  expected.reserve(run_listing.size());
  const std::string& pad_lines = PadLines(flags & 0x0F, options);
  expected.append(pad_lines, 0, pad_lines.size() / kLongestPad * pad);
  const PlacedRom file(file_bytes, 0);
  for (auto position = static_cast<std::int64_t>(pad) + 1; position <= file.LastPosition();) {
    const DecodedInstruction instruction = DecodeInstruction(file, position);
    expected.append(line, FormatListingLine(position, instruction, options, line));
    expected += "\r\n";
    position += instruction.Length;
  }
  Require(run_listing == expected, "the run's listing differs from the one made line by line");
  return 0;
}
