// The .sym file that Game Boy assemblers, emulators and debuggers share:
// one "BB:AAAA Name" a line.
//
// Read:
// - Lines end in LF or CR LF; a UTF-8 byte order mark at the start is skipped. ";" starts a comment that runs to the line's
//   end, on a line of its own or after an entry. Blank lines, and blanks
//   (spaces, tabs) around and between the words, are allowed.
// - The first word is the place: BANK:ADDRESS or ADDRESS alone, both in
//   hexadecimal, either case. The bank has any number of digits (00, 1FF,
//   0001); the address has one to four. "BOOT:" names the boot ROM, not the
//   cartridge, and such lines are skipped.
// - The second word is the name: letters, digits and _ @ # $ ., not starting
//   with a digit, at most kLongestName characters. Words after the name are
//   left for other tools and ignored.
// - A name that starts with "." is local: it belongs to the last name above
//   it in the file that does not start with "." (its part before any "."),
//   and is kept as "Global.local", the way assemblers write locals.
// - The block marks .code:LENGTH, .data:LENGTH, .text:LENGTH and
//   .image:LENGTH[:...] (LENGTH in hexadecimal bytes) say what the bytes from
//   that place on are. A name that stands inside a .data, .text or .image
//   block is data; every other name may be code.
// - Anything else is an error that names the file and the line.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gbtrox {

inline constexpr std::size_t kLongestName = 255;
inline constexpr std::uint32_t kLargestBank = 0xFFFF;
inline constexpr std::uint32_t kRomBankSize = 0x4000;
// Far more than the names of a real ROM take; a file beyond it (or a stream
// that never ends) is refused rather than read on, and a run writes no .sym
// larger, so that what it writes it can read.
inline constexpr std::size_t kLargestSymFile = std::size_t{64} << 20;
// Words of a line quoted in an error are cut to this many characters.
inline constexpr std::size_t kLongestQuotedWord = 80;

// A place as a .sym line gives it: a CPU address, in a bank when the line
// has one.
struct SymPlace {
  std::optional<std::uint32_t> bank;
  std::uint16_t address = 0;

  // The bank to write: the one read, or for a place read without a bank the
  // one the CPU sees there with no bank switched (00, and 01 at 4000-7FFF).
  std::uint32_t WrittenBank() const;

  // The 0-based offset in the ROM file of a place in cartridge ROM
  // (0000-7FFF): bank 00 at 0000-3FFF, bank n at 4000-7FFF (bank 00 or none
  // at 4000-7FFF is bank 01, as in a ROM without bank switching). None for
  // RAM and registers, and for a bank above 00 at 0000-3FFF.
  std::optional<std::int64_t> RomOffset() const;

  // The place of a ROM file offset: bank 00 below 4000, else its bank at
  // 4000-7FFF.
  static SymPlace OfRomOffset(std::int64_t offset);

  friend bool operator==(const SymPlace&, const SymPlace&) = default;
};

struct SymName {
  SymPlace place;
  std::string name;  // locals joined to their global
  int line = 0;      // 1-based line of the file it was read from; 0 if made
};

enum class SymBlockKind { Code, Data, Text, Image };

struct SymBlock {
  SymPlace place;
  SymBlockKind kind = SymBlockKind::Code;
  std::uint32_t length = 0;
  std::string mark;  // as written (".data:200"), to be written back unchanged
  int line = 0;

  bool IsData() const { return kind != SymBlockKind::Code; }
};

struct SymFile {
  std::vector<SymName> names;  // in the order of the file
  std::vector<SymBlock> blocks;

  // Whether the name stands inside a .data, .text or .image block.
  bool IsData(const SymName& name) const;
};

// A .sym file that cannot be used; what() is "FILE:LINE: reason".
class SymError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by ParseSymFile once its stop flag turns true.
struct SymReadStopped {};

// Reads the text of a .sym file; file_name only names it in errors. When
// stop is given, it is looked at every few thousand lines.
SymFile ParseSymFile(std::string_view text, std::string_view file_name,
                     const std::atomic<bool>* stop = nullptr);

// One line of the written form: "BB:AAAA Name" with the bank as two
// hexadecimal digits below 100 and four from 100, the address as four, and
// LF alone at its end (emulators keep a CR as part of the name).
std::string FormatSymLine(const SymPlace& place, std::string_view name);

// The same line put at the end of text.
void AppendSymLine(std::string& text, const SymPlace& place, std::string_view name);

}  // namespace gbtrox
