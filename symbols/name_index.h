// Which of a list's names is a given one, for the tens of thousands of
// names a .sym may hold: the list's own strings, found through one flat
// table of their positions, with no node or copy of a name per entry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace gbtrox {

// A Names (a small value, copied) gives the i-th name of the list for
// names(i); the index holds positions only, so the list may grow (and move
// its strings) between calls.
template <class Names>
class NameIndex {
 public:
  explicit NameIndex(Names names) : names_(names) {}

  // Room for this many names without growing.
  void Reserve(std::size_t count) {
    if (count * 2 > slots_.size()) Rehash(count * 2);
  }

  // The hash Find and Add take, for a name looked for and then added.
  static std::size_t Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

  // The position of `name` in the list, or -1.
  std::int64_t Find(std::string_view name) const { return Find(name, Hash(name)); }
  std::int64_t Find(std::string_view name, std::size_t hash) const {
    if (slots_.empty()) return -1;
    const std::uint32_t check = Check(hash);
    for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
      const std::uint64_t held = slots_[slot];
      if (held == 0) return -1;
      const auto position = static_cast<std::uint32_t>(held) - 1;
      if (held >> 32 == check && names_(position) == name) return position;
    }
  }

  // Adds the name at `position` of the list, not yet in the index (hash:
  // its Hash).
  void Add(std::size_t position) { Add(position, Hash(names_(position))); }
  void Add(std::size_t position, std::size_t hash) {
    if ((count_ + 1) * 2 > slots_.size()) Rehash(std::max<std::size_t>(64, slots_.size() * 2));
    Place(hash, std::uint64_t{Check(hash)} << 32 | (position + 1));
    ++count_;
  }

 private:
  // Bits of the hash beside the position, so that a name is compared (and
  // its string read) only where they agree.
  static std::uint32_t Check(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

  void Place(std::size_t hash, std::uint64_t held) {
    std::size_t slot = hash & mask_;
    while (slots_[slot] != 0) slot = (slot + 1) & mask_;
    slots_[slot] = held;
  }

  void Rehash(std::size_t least) {
    std::size_t size = 64;
    while (size < least) size *= 2;
    std::vector<std::uint64_t> old(size, 0);
    old.swap(slots_);
    mask_ = size - 1;
    for (const std::uint64_t held : old) {
      if (held != 0) Place(Hash(names_(static_cast<std::uint32_t>(held) - 1)), held);
    }
  }

  Names names_;
  // A position + 1 in the low half, the hash's check in the high; 0 for none.
  std::vector<std::uint64_t> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

}  // namespace gbtrox
