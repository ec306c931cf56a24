#include "symbols/symbol_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <utility>

#include "decoder/bank_address.h"
#include "decoder/hex_text.h"
#include "symbols/hardware_registers.h"
#include "symbols/name_index.h"

namespace gbtrox {

namespace {

// Register and condition names of the CPU that an assembler reads as such
// and not as a name (sdasgb refuses every one of these as a symbol, GNU as
// refuses a).
constexpr std::string_view kReservedNames[] = {
    "a", "b", "c", "d", "e", "h", "l", "af", "bc", "de", "hl", "sp", "nz", "z", "nc", "hli", "hld",
};

bool SameWhateverTheCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool IsAnyOf(std::string_view name, std::span<const std::string_view> words) {
  for (const std::string_view word : words) {
    if (SameWhateverTheCase(name, word)) return true;
  }
  return false;
}

// The longest of kReservedNames: most names are longer, and need no look.
constexpr std::size_t kLongestReservedName = 3;
static_assert(std::ranges::all_of(kReservedNames, [](std::string_view name) {
  return name.size() <= kLongestReservedName;
}));

bool IsReserved(std::string_view name, const NameRules& rules) {
  return (name.size() <= kLongestReservedName && IsAnyOf(name, kReservedNames)) ||
         IsAnyOf(name, rules.keywords);
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsHexDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// The names the sources make themselves: labels B01_4A2F and the bank
// symbols BANK01.
bool IsMadeName(std::string_view name) {
  if (name.starts_with("BANK")) return IsHexDigits(name.substr(4));
  const std::size_t underscore = name.find('_');
  return name.starts_with('B') && underscore != std::string_view::npos &&
         IsHexDigits(name.substr(1, underscore - 1)) && name.size() - underscore == 5 &&
         IsHexDigits(name.substr(underscore + 1));
}

bool IsPortableCharacter(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// A name of the file by the ROM offset it names (below 2^30: bank FFFF's
// end), and its index in the file.
struct NameAtOffset {
  std::uint32_t offset;
  std::uint32_t index;
};

// Sorts by offset, the file's order kept among names of one offset: a
// byte of the offsets at a time, as far as the largest reaches, in two
// passes over the names each, where sorting by comparisons took longer
// than reading the file.
void SortByOffset(std::vector<NameAtOffset>& names) {
  std::uint32_t largest = 0;
  for (const NameAtOffset& name : names) largest = std::max(largest, name.offset);
  std::vector<NameAtOffset> sorted(names.size());
  for (int shift = 0; shift < 32 && (largest >> shift) != 0; shift += 8) {
    std::array<std::size_t, 256> starts{};
    for (const NameAtOffset& name : names) ++starts[(name.offset >> shift) & 0xFF];
    std::size_t start = 0;
    for (std::size_t& count : starts) start += std::exchange(count, start);
    for (const NameAtOffset& name : names) sorted[starts[(name.offset >> shift) & 0xFF]++] = name;
    names.swap(sorted);
  }
}

std::string HexText(std::uint64_t value, int digits) {
  char text[20];
  return std::string(text, WriteHex(value, digits, text));
}

}  // namespace

std::string PortableName(std::string_view name, const NameRules& rules) {
  std::string portable;
  if (name.empty() || !IsLetter(name.front())) portable.push_back('L');
  const std::size_t first = portable.size();
  portable.append(name.substr(0, kLongestPortableName - first));
  for (std::size_t i = first; i < portable.size(); ++i) {
    if (!IsPortableCharacter(portable[i])) portable[i] = '_';
  }
  std::size_t dot = portable.find('.');
  if (rules.scoped_dots && dot != std::string::npos) {
    std::replace(portable.begin() + static_cast<std::ptrdiff_t>(dot) + 1, portable.end(), '.', '_');
    if (portable.back() == '.') {
      portable.back() = '_';
      dot = std::string::npos;
    }
  }
  if (IsReserved(portable, rules) || IsMadeName(portable)) {
    portable += '_';
  } else if (rules.scoped_dots && dot != std::string::npos &&
             IsReserved(std::string_view(portable).substr(0, dot), rules)) {
    portable.insert(dot, 1, '_');  // the global part of ld.x is ld_
  }
  return portable;
}

SymbolTable::SymbolTable(const SymFile& file, bool hardware_names, std::int64_t rom_length,
                         const NameRules& rules)
    : blocks_(file.blocks), rom_length_(rom_length) {
  // The names given so far, each entry's.
  struct NameOfEntry {
    const std::vector<Entry>* entries;
    std::string_view operator()(std::size_t i) const { return (*entries)[i].name; }
  };
  // The file's names differ from each other, and so do those a portable
  // form keeps as they are: only a name it changes can meet another. The
  // names are indexed from the first such one on, and most files, with
  // none, are never hashed.
  NameIndex<NameOfEntry> taken(NameOfEntry{&names_});
  bool indexed = false;
  const auto index_names_so_far = [&] {
    taken.Reserve(file.names.size());
    for (std::size_t i = 0; i < names_.size(); ++i) taken.Add(i);
    indexed = true;
  };
  names_.reserve(file.names.size());
  for (const SymName& name : file.names) {
    Entry entry{name.place, PortableName(name.name, rules), -1, file.IsData(name)};
    if (const std::optional<std::int64_t> offset = name.place.RomOffset()) entry.rom_offset = *offset;
    if (!indexed && entry.name == name.name) {
      names_.push_back(std::move(entry));
      continue;
    }
    if (!indexed) index_names_so_far();
    // Two names of the file can meet in one portable form ("a@b", "a#b").
    // The one further down gets its place behind, within the longest name.
    std::size_t hash = taken.Hash(entry.name);
    if (taken.Find(entry.name, hash) >= 0) {
      const std::string base = entry.name;
      std::string place(1, '_');
      place += HexText(name.place.WrittenBank(), 2);
      place += '_';
      place += HexText(name.place.address, 4);
      for (int n = 1;; ++n) {
        const std::string suffix = n == 1 ? place : place + "_" + std::to_string(n);
        entry.name = base.substr(0, kLongestPortableName - suffix.size()) + suffix;
        hash = taken.Hash(entry.name);
        if (taken.Find(entry.name, hash) < 0) break;
      }
    }
    names_.push_back(std::move(entry));
    taken.Add(names_.size() - 1, hash);
  }
  if (hardware_names && !indexed) index_names_so_far();
  std::vector<NameAtOffset> offsets;
  offsets.reserve(names_.size());
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].rom_offset >= 0) {
      offsets.push_back({static_cast<std::uint32_t>(names_[i].rom_offset),
                         static_cast<std::uint32_t>(i)});
    } else if (names_[i].place.address >= 0x8000) {
      by_memory_.push_back(i);
    }
  }
  SortByOffset(offsets);
  by_offset_.reserve(offsets.size());
  for (const NameAtOffset& name : offsets) by_offset_.push_back(name.index);
  std::stable_sort(by_memory_.begin(), by_memory_.end(), [this](std::size_t a, std::size_t b) {
    const SymPlace& pa = names_[a].place;
    const SymPlace& pb = names_[b].place;
    if (pa.address != pb.address) return pa.address < pb.address;
    return pa.WrittenBank() < pb.WrittenBank();
  });
  if (!by_offset_.empty()) named_offsets_ = SparseByteBits(rom_length);
  for (const std::size_t index : by_offset_) {
    const std::int64_t offset = names_[index].rom_offset;
    if (offset >= rom_length) break;  // and so are the rest
    named_offsets_.SetInOrder(offset);
  }
  for (const std::size_t index : by_memory_) {
    named_memory_.Set(names_[index].place.address - kMemoryFirst);
  }
  if (hardware_names) {
    for (const HardwareRegister& reg : kHardwareRegisters) {
      std::string portable = PortableName(reg.name, rules);  // DIV is a keyword of rgbasm's
      if (taken.Find(portable) >= 0 || !NameAtMemory(reg.address).empty()) continue;
      registers_.push_back({reg.address, std::move(portable)});
      named_memory_.Set(reg.address - kMemoryFirst);
    }
  }
}

std::vector<std::uint32_t> SymbolTable::CodeEntryOffsets() const {
  std::vector<std::uint32_t> offsets;
  for (const std::size_t index : by_offset_) {
    const Entry& entry = names_[index];
    if (entry.data || entry.rom_offset >= rom_length_) continue;
    const auto offset = static_cast<std::uint32_t>(entry.rom_offset);
    if (offsets.empty() || offsets.back() != offset) offsets.push_back(offset);
  }
  return offsets;
}

std::vector<std::pair<std::int64_t, std::int64_t>> SymbolTable::DataBlockRanges() const {
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  for (const SymBlock& block : blocks_) {
    const std::optional<std::int64_t> first = block.place.RomOffset();
    if (!block.IsData() || !first || *first >= rom_length_) continue;
    ranges.emplace_back(*first, std::min(*first + block.length, rom_length_));
  }
  return ranges;
}

std::string_view SymbolTable::FindNameAtRomOffset(std::int64_t offset) const {
  const auto it = std::lower_bound(
      by_offset_.begin(), by_offset_.end(), offset,
      [this](std::size_t index, std::int64_t value) { return names_[index].rom_offset < value; });
  if (it == by_offset_.end() || names_[*it].rom_offset != offset) return {};
  return names_[*it].name;
}

std::string_view SymbolTable::FindNameAtMemory(std::uint32_t address) const {
  const auto it = std::lower_bound(
      by_memory_.begin(), by_memory_.end(), address,
      [this](std::size_t index, std::uint32_t value) { return names_[index].place.address < value; });
  if (it != by_memory_.end() && names_[*it].place.address == address) return names_[*it].name;
  const auto reg = std::lower_bound(
      registers_.begin(), registers_.end(), address,
      [](const RegisterName& r, std::uint32_t value) { return r.address < value; });
  if (reg != registers_.end() && reg->address == address) return reg->name;
  return {};
}

std::string SymbolTable::WriteSym(const ByteBits& starts, const ByteBits& targets,
                                  std::uint64_t vectors, std::span<const CodeInRam> in_ram) const {
  // The file's lines in their order, sorted by place; the made labels come
  // in file order, which is the order of their places, after the file's
  // lines of the same place. The made labels of code run in RAM stand
  // where it runs, outside that order: they are sorted in among the file's
  // lines, after those of their place.
  struct Line {
    std::uint32_t bank;
    std::uint16_t address;
    const SymPlace* place;
    std::string_view text;  // a name or a block's mark
  };
  const int bank_digits = BankDigits(rom_length_);
  const auto is_made_label = [&](std::int64_t offset) {
    return starts.Test(offset) &&
           (targets.Test(offset) || (offset < 64 && (vectors >> offset & 1) != 0)) &&
           NameAtRomOffset(offset).empty();
  };
  struct RamLabel {
    SymPlace place;
    std::string name;
  };
  std::vector<RamLabel> ram_labels;
  for (const CodeInRam& code : in_ram) {
    const std::int64_t end = std::min(code.end, starts.size());
    for (std::int64_t at = code.first < end ? starts.FindSet(code.first, end) : end; at < end;
         at = starts.FindSet(at + 1, end)) {
      if (!is_made_label(at)) continue;
      const auto address = static_cast<std::uint16_t>(code.ram_address + (at - code.first));
      char name[32];
      ram_labels.push_back({SymPlace{code.ram_bank, address},
                            std::string(name, WriteMadeLabelName(at, address, bank_digits, name))});
    }
  }
  std::vector<Line> lines;
  for (const Entry& entry : names_) {
    lines.push_back({entry.place.WrittenBank(), entry.place.address, &entry.place, entry.name});
  }
  for (const SymBlock& block : blocks_) {
    lines.push_back({block.place.WrittenBank(), block.place.address, &block.place, block.mark});
  }
  for (const RamLabel& label : ram_labels) {
    lines.push_back({label.place.WrittenBank(), label.place.address, &label.place, label.name});
  }
  const auto before = [](const Line& a, std::uint32_t bank, std::uint16_t address) {
    return a.bank != bank ? a.bank < bank : a.address < address;
  };
  std::stable_sort(lines.begin(), lines.end(), [&before](const Line& a, const Line& b) {
    return before(a, b.bank, b.address);
  });
  std::string text;
  std::size_t next = 0;
  const auto file_lines_up_to = [&](std::uint32_t bank, std::uint16_t address) {
    for (; next < lines.size() && !before({bank, address, nullptr, {}}, lines[next].bank,
                                          lines[next].address);
         ++next) {
      AppendSymLine(text, *lines[next].place, lines[next].text);
    }
  };
  // The labels come in file order: the code run in RAM they lie in, if
  // any, is the first of in_ram that does not end before them.
  std::size_t code_in_ram = 0;
  const auto made_label = [&](std::int64_t offset) {
    while (code_in_ram < in_ram.size() && in_ram[code_in_ram].end <= offset) ++code_in_ram;
    if (code_in_ram < in_ram.size() && in_ram[code_in_ram].Holds(offset)) return;
    if (!NameAtRomOffset(offset).empty()) return;
    const SymPlace place = SymPlace::OfRomOffset(offset);
    file_lines_up_to(place.WrittenBank(), place.address);
    char name[32];
    AppendSymLine(text, place, std::string_view(name, WriteMadeLabelName(offset, bank_digits, name)));
  };
  // The vectors lie in the first 64 offsets, the first word of the bits.
  const std::uint64_t first_starts = starts.words().empty() ? 0 : starts.words()[0];
  const std::uint64_t first_targets = targets.words().empty() ? 0 : targets.words()[0];
  for (std::uint64_t first = first_starts & (first_targets | vectors); first != 0;
       first &= first - 1) {
    made_label(std::countr_zero(first));
  }
  ForEachInBoth(starts, targets, [&](std::int64_t offset) {
    if (offset >= 64) made_label(offset);
  });
  file_lines_up_to(UINT32_MAX, UINT16_MAX);
  return text;
}

}  // namespace gbtrox
