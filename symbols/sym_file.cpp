#include "symbols/sym_file.h"

#include <algorithm>
#include <array>

#include "base/path_text.h"
#include "decoder/hex_text.h"
#include "symbols/name_index.h"

namespace gbtrox {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A word of the file, quoted for an error: a line of megabytes is no message.
std::string Quoted(std::string_view word) {
  if (word.size() <= kLongestQuotedWord) return QuotedName(word);
  std::string cut(word.substr(0, kLongestQuotedWord));
  // Not inside a UTF-8 letter: its continuation bytes would be escaped.
  while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
  if (!cut.empty() && static_cast<unsigned char>(cut.back()) >= 0xC0) cut.pop_back();
  return QuotedName(cut) + "... (" + std::to_string(word.size()) + " characters)";
}

// What each byte is to the reader, looked up rather than compared, since
// a .sym can hold hundreds of thousands of names: its hexadecimal value
// (or -1), and whether it may stand in a name.
struct ByteClass {
  std::int8_t hex = -1;
  bool in_name = false;
};

consteval std::array<ByteClass, 256> MakeByteClasses() {
  std::array<ByteClass, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    ByteClass& byte = classes[static_cast<std::size_t>(c)];
    if (c >= '0' && c <= '9') byte.hex = static_cast<std::int8_t>(c - '0');
    if (c >= 'A' && c <= 'F') byte.hex = static_cast<std::int8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') byte.hex = static_cast<std::int8_t>(c - 'a' + 10);
    byte.in_name = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '@' || c == '#' || c == '$' || c == '.';
  }
  return classes;
}

constexpr std::array<ByteClass, 256> kByteClasses = MakeByteClasses();

int HexValue(char c) { return kByteClasses[static_cast<unsigned char>(c)].hex; }

// The value of a word of hexadecimal digits, or none if it has any other
// character or is larger than `largest`.
std::optional<std::uint32_t> ParseHex(std::string_view word, std::uint32_t largest) {
  if (word.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : word) {
    const int digit = HexValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    if (value > largest) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

bool IsNameCharacter(char c) { return kByteClasses[static_cast<unsigned char>(c)].in_name; }

// The first two words of a line before any comment (a place and a name;
// what follows them is left alone), without a list of its own for every
// line.
struct LeadingWords {
  std::string_view words[2];
  int count = 0;
};

LeadingWords FirstTwoWords(std::string_view line) {
  LeadingWords leading;
  std::size_t i = 0;
  const auto ends_word = [&line](std::size_t at) { return IsBlank(line[at]) || line[at] == ';'; };
  while (i < line.size() && leading.count < 2) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !ends_word(i)) ++i;
    if (i > start) leading.words[leading.count++] = line.substr(start, i - start);
    if (i < line.size() && line[i] == ';') break;
  }
  return leading;
}

bool IsBoot(std::string_view bank) {
  if (bank.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if ((bank[i] & ~0x20) != "BOOT"[i]) return false;
  }
  return true;
}

struct BlockMark {
  std::string_view prefix;
  SymBlockKind kind;
};

constexpr BlockMark kBlockMarks[] = {
    {".code:", SymBlockKind::Code},
    {".data:", SymBlockKind::Data},
    {".text:", SymBlockKind::Text},
    {".image:", SymBlockKind::Image},
};

// The lines of text, counted in a loop the compiler makes a vector one:
// a search per line costs a call per line.
std::size_t LinesIn(std::string_view text) {
  std::size_t breaks = 0;
  for (const char c : text) breaks += c == '\n' ? 1 : 0;
  return breaks + 1;
}

class Parser {
 public:
  explicit Parser(std::string_view file_name) : file_name_(file_name) {}

  // Room for this many names, taken at once.
  void Expect(std::size_t lines) {
    file_.names.reserve(lines);
    lines_.Reserve(lines);
  }

  void Line(std::string_view line, int number) {
    number_ = number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const LeadingWords leading = FirstTwoWords(line);
    if (leading.count == 0) return;
    const std::string_view place_word = leading.words[0];
    if (leading.count == 1) {
      Fail("no name after " + Quoted(place_word) + "; a line is \"BB:AAAA Name\"");
    }
    std::optional<SymPlace> place = ParsePlace(place_word);
    if (!place) return;  // the boot ROM's
    const std::string_view name = leading.words[1];
    for (const BlockMark& mark : kBlockMarks) {
      if (name.starts_with(mark.prefix)) {
        AddBlock(*place, mark.kind, name, name.substr(mark.prefix.size()));
        return;
      }
    }
    AddName(*place, name);
  }

  SymFile Take() { return std::move(file_); }

 private:
  [[noreturn]] void Fail(const std::string& reason) const {
    throw SymError(EscapeControlBytes(file_name_) + ":" + std::to_string(number_) + ": " + reason);
  }

  std::optional<SymPlace> ParsePlace(std::string_view word) const {
    SymPlace place;
    std::string_view address = word;
    if (const std::size_t colon = word.find(':'); colon != std::string_view::npos) {
      const std::string_view bank = word.substr(0, colon);
      address = word.substr(colon + 1);
      if (IsBoot(bank)) {
        CheckAddress(address, word);
        return std::nullopt;
      }
      place.bank = ParseHex(bank, kLargestBank);
      if (!place.bank) {
        Fail("the bank " + Quoted(bank) + " is not hexadecimal from 0 to FFFF");
      }
    }
    place.address = CheckAddress(address, word);
    return place;
  }

  std::uint16_t CheckAddress(std::string_view address, std::string_view word) const {
    const std::optional<std::uint32_t> value =
        address.size() <= 4 ? ParseHex(address, 0xFFFF) : std::nullopt;
    if (!value) {
      Fail(Quoted(word) +
           " is not a place; a line starts with BB:AAAA or AAAA in hexadecimal");
    }
    return static_cast<std::uint16_t>(*value);
  }

  void AddBlock(const SymPlace& place, SymBlockKind kind, std::string_view mark,
                std::string_view rest) {
    for (const char c : mark) {
      const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == ':' || c == ',' || c == '.';
      if (!ok) {
        Fail("the block " + Quoted(mark) +
             " has a character other than letters, digits and : , .");
      }
    }
    const std::string_view length = rest.substr(0, rest.find(':'));
    const std::optional<std::uint32_t> value = ParseHex(length, 0x7FFFFFFF);
    if (!value || *value == 0) {
      Fail("the block " + Quoted(mark) + " has no length in hexadecimal bytes");
    }
    file_.blocks.push_back({place, kind, *value, std::string(mark), number_});
  }

  void AddName(const SymPlace& place, std::string_view name) {
    const std::size_t dot = CheckName(name);
    std::string full;
    if (name.front() == '.') {
      if (scope_.empty()) {
        Fail("the local name " + Quoted(name) + " has no global name above it");
      }
      full.reserve(scope_.size() + name.size());
      full.append(scope_).append(name);
    } else {
      scope_ = name.substr(0, dot);
      full = name;
    }
    if (full.size() > kLongestName) {
      Fail("the name " + Quoted(full) + " is longer than " + std::to_string(kLongestName) +
           " characters");
    }
    const std::size_t hash = lines_.Hash(full);
    if (const std::int64_t seen = lines_.Find(full, hash); seen >= 0) {
      const SymName& first = file_.names[static_cast<std::size_t>(seen)];
      if (first.place == place) return;  // the same entry twice
      Fail("the name " + Quoted(full) + " was already given another place on line " +
           std::to_string(first.line));
    }
    file_.names.push_back({place, std::move(full), number_});
    lines_.Add(file_.names.size() - 1, hash);
  }

  // Returns where the name's first "." is, or npos.
  std::size_t CheckName(std::string_view name) const {
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (!IsNameCharacter(name[i])) {
        Fail("the name " + Quoted(name) +
             " has a character other than letters, digits and _ @ # $ .");
      }
      if (name[i] == '.' && dot == std::string_view::npos) dot = i;
    }
    if (name.front() >= '0' && name.front() <= '9') {
      Fail("the name " + Quoted(name) + " starts with a digit");
    }
    if (name == ".") Fail("the name \".\" has nothing after its \".\"");
    return dot;
  }

  std::string_view file_name_;
  int number_ = 0;
  SymFile file_;
  std::string_view scope_;  // in the text read, which outlives the parser
  struct NameOfLine {
    const std::vector<SymName>* names;
    std::string_view operator()(std::size_t i) const { return (*names)[i].name; }
  };
  NameIndex<NameOfLine> lines_{NameOfLine{&file_.names}};  // the names of file_.names
};

}  // namespace

std::uint32_t SymPlace::WrittenBank() const {
  if (bank) return *bank;
  return address >= 0x4000 && address < 0x8000 ? 1 : 0;
}

std::optional<std::int64_t> SymPlace::RomOffset() const {
  if (address >= 0x8000) return std::nullopt;
  const std::uint32_t b = bank.value_or(0);
  if (address < 0x4000) {
    if (b != 0) return std::nullopt;
    return address;
  }
  if (b <= 1) return address;
  return std::int64_t{b} * kRomBankSize + (address - 0x4000);
}

SymPlace SymPlace::OfRomOffset(std::int64_t offset) {
  if (offset < kRomBankSize) return {0, static_cast<std::uint16_t>(offset)};
  return {static_cast<std::uint32_t>(offset / kRomBankSize),
          static_cast<std::uint16_t>(0x4000 + offset % kRomBankSize)};
}

bool SymFile::IsData(const SymName& name) const {
  const std::optional<std::int64_t> offset = name.place.RomOffset();
  for (const SymBlock& block : blocks) {
    if (!block.IsData()) continue;
    if (offset) {
      const std::optional<std::int64_t> start = block.place.RomOffset();
      if (start && *offset >= *start && *offset < *start + block.length) return true;
    } else if (block.place.WrittenBank() == name.place.WrittenBank() &&
               name.place.address >= block.place.address &&
               std::uint32_t{name.place.address} - block.place.address < block.length) {
      return true;
    }
  }
  return false;
}

SymFile ParseSymFile(std::string_view text, std::string_view file_name,
                     const std::atomic<bool>* stop) {
  Parser parser(file_name);
  // Editors on some systems begin a text file with a UTF-8 byte order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Room for the names of the lines there are, up to a bound: a file of
  // blank lines reserves nothing it does not use.
  constexpr std::size_t kNamesReservedAtMost = std::size_t{1} << 16;
  parser.Expect(std::min(kNamesReservedAtMost, LinesIn(text)));
  int number = 0;
  while (!text.empty()) {
    if (stop != nullptr && number % 4096 == 0 && stop->load(std::memory_order_relaxed)) {
      throw SymReadStopped{};
    }
    const std::size_t end = text.find('\n');
    parser.Line(text.substr(0, end), ++number);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parser.Take();
}

std::string FormatSymLine(const SymPlace& place, std::string_view name) {
  std::string line;
  AppendSymLine(line, place, name);
  return line;
}

void AppendSymLine(std::string& text, const SymPlace& place, std::string_view name) {
  char digits[16];
  const std::uint32_t bank = place.WrittenBank();
  char* end = WriteHex(bank, bank < 0x100 ? 2 : 4, digits);
  *end++ = ':';
  end = WriteHex4(place.address, end);
  *end++ = ' ';
  text.append(digits, end);
  text += name;
  text += '\n';
}

}  // namespace gbtrox
