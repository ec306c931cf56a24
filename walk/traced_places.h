// Places of the ROM that a trace found to be more than code or data, as
// the outputs show them: code the program copies to RAM and runs there,
// tables of words that are addresses, and the bytes after a call that the
// routine called reads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "decoder/bank_address.h"

namespace gbtrox {

enum class PlaceKind : std::uint8_t {
  Plain,      // nothing more than the trace's code and data
  RunsInRam,  // copied to RAM at ram_address, where it runs
  Words,      // little-endian words, each an address the program jumps to
  AfterCall,  // bytes after a call, read by the routine called, which returns past them
};

struct TracedPlace {
  std::int64_t first = 0;
  std::int64_t end = 0;  // exclusive
  PlaceKind kind = PlaceKind::Plain;
  std::uint16_t ram_address = 0;  // RunsInRam: where first runs
  // RunsInRam: no other copied place runs in its RAM, it lies in one bank
  // and in one area of RAM (C000-CFFF, D000-DFFF, FF80-FFFE), so a source
  // can assemble it at its RAM address.
  bool alone_in_ram = false;

  bool Holds(std::int64_t offset) const { return offset >= first && offset < end; }
  // The CPU address the byte at offset runs at.
  std::uint16_t RamAddressOf(std::int64_t offset) const {
    return static_cast<std::uint16_t>(ram_address + (offset - first));
  }
  // Whether a CPU address lies in the RAM this place runs in.
  bool RunsAt(std::uint32_t address) const {
    return kind == PlaceKind::RunsInRam && address >= ram_address &&
           address < ram_address + static_cast<std::uint32_t>(end - first);
  }
};

class TracedPlaces {
 public:
  // Adds a place; where places overlap, the one added first keeps its bytes.
  void Add(const TracedPlace& place) {
    if (place.end > place.first) places_.push_back(place);
  }

  // Once every place is added: sorted, overlaps cut away.
  void Finish() {
    std::stable_sort(places_.begin(), places_.end(),
                     [](const TracedPlace& a, const TracedPlace& b) { return a.first < b.first; });
    std::vector<TracedPlace> kept;
    for (const TracedPlace& place : places_) {
      if (!kept.empty() && place.first < kept.back().end) continue;
      kept.push_back(place);
    }
    places_ = std::move(kept);
    for (TracedPlace& place : places_) {
      if (place.kind == PlaceKind::RunsInRam) place.alone_in_ram = AloneInRam(place);
    }
  }

  bool empty() const { return places_.empty(); }
  const std::vector<TracedPlace>& all() const { return places_; }

  // The place that holds offset, up to limit; where none does, a plain
  // stretch up to the next place or limit.
  TracedPlace At(std::int64_t offset, std::int64_t limit) const {
    const auto next = std::upper_bound(
        places_.begin(), places_.end(), offset,
        [](std::int64_t value, const TracedPlace& place) { return value < place.first; });
    if (next != places_.begin() && std::prev(next)->Holds(offset)) {
      TracedPlace place = *std::prev(next);
      place.end = std::min(place.end, limit);
      return place;
    }
    const std::int64_t end = next == places_.end() ? limit : std::min(limit, next->first);
    return {offset, end, PlaceKind::Plain, 0, false};
  }

  // The code copied to RAM that a source assembles at its RAM address and
  // that runs at address, or nullptr.
  const TracedPlace* AloneInRamAt(std::uint32_t address) const {
    for (const TracedPlace& place : places_) {
      if (place.alone_in_ram && place.RunsAt(address)) return &place;
    }
    return nullptr;
  }

 private:
  bool AloneInRam(const TracedPlace& place) const {
    const std::int64_t length = place.end - place.first;
    const std::uint32_t last = place.ram_address + static_cast<std::uint32_t>(length) - 1;
    const auto area = [](std::uint32_t address) {
      return address < 0xD000 ? 0 : address < 0xE000 ? 1 : 2;
    };
    const bool in_ram = (place.ram_address >= 0xC000 && last < 0xE000) ||
                        (place.ram_address >= 0xFF80 && last < 0xFFFF);
    if (!in_ram || area(place.ram_address) != area(last)) return false;
    if (BankOf(place.first) != BankOf(place.end - 1)) return false;
    for (const TracedPlace& other : places_) {
      if (&other == &place || other.kind != PlaceKind::RunsInRam) continue;
      const std::uint32_t other_last =
          other.ram_address + static_cast<std::uint32_t>(other.end - other.first) - 1;
      if (other.ram_address <= last && place.ram_address <= other_last) return false;
    }
    return true;
  }

  std::vector<TracedPlace> places_;  // sorted by first, none overlapping
};

}  // namespace gbtrox
