// The ROM as the traced program sees it: bytes at CPU addresses in a bank,
// and the blocks it copied to RAM, which run at their RAM address while
// their bytes stay at their ROM offset.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "decoder/bank_address.h"
#include "trace/bank_select.h"
#include "trace/cpu_state.h"
#include "trace/trace.h"

namespace gbtrox {

// Where an instruction is: its bytes' ROM offset and, for code running in
// RAM, which copy it runs from (1 + its index; 0 for the ROM's own place).
struct Location {
  std::uint32_t offset = 0;
  std::uint32_t copy = 0;
};

inline bool IsCopyDestination(std::uint32_t address) {
  return (address >= 0xC000 && address < 0xE000) || (address >= 0xFF80 && address < 0xFFFF);
}

class RomView {
 public:
  explicit RomView(std::span<const std::uint8_t> rom)
      : rom_(rom),
        size_(static_cast<std::uint32_t>(rom.size())),
        rule_(BankSelectRuleFor(rom.size() > 0x147 ? rom[0x147] : std::uint8_t{0})),
        bank_count_((static_cast<std::uint64_t>(rom.size()) + kBankSize - 1) / kBankSize) {}

  std::span<const std::uint8_t> rom() const { return rom_; }
  std::uint32_t size() const { return size_; }
  const BankSelectRule& rule() const { return rule_; }
  std::uint8_t at(std::uint32_t offset) const { return rom_[offset]; }
  std::vector<CopiedRegion>& copies() { return copies_; }
  const std::vector<CopiedRegion>& copies() const { return copies_; }

  std::uint16_t CpuAddress(const Location& at) const {
    if (at.copy == 0) return BankAddressOf(at.offset).address;
    const CopiedRegion& copy = copies_[at.copy - 1];
    return static_cast<std::uint16_t>(copy.ram_address + (at.offset - copy.rom_offset));
  }

  // The end of the bytes that can follow an instruction at `at` without a
  // jump: its bank's end or the file's for the ROM, its copy's end in RAM.
  std::uint32_t RegionEnd(const Location& at) const {
    if (at.copy != 0) {
      const CopiedRegion& copy = copies_[at.copy - 1];
      return copy.rom_offset + copy.length;
    }
    const std::uint64_t bank_end = (static_cast<std::uint64_t>(at.offset) / kBankSize + 1) * kBankSize;
    return static_cast<std::uint32_t>(bank_end < size_ ? bank_end : size_);
  }

  // The bank the CPU sees at 4000-7FFF for code at `at` with `selected`
  // the bank a path selected: code in a switched bank sees its own; a ROM
  // of two banks has no other; otherwise the selection, when known.
  std::int32_t SwitchedBank(const Location& at, std::int32_t selected) const {
    if (at.copy == 0 && at.offset >= kBankSize) return static_cast<std::int32_t>(BankOf(at.offset));
    if (bank_count_ <= 2) return 1;
    return selected;
  }

  // Whether the bank a path selected decides where a CPU address reached
  // from `at` lies: 4000-7FFF from bank 00 or RAM, in a ROM of more than two
  // banks.
  bool NeedsSelectedBank(std::uint16_t address, const Location& at) const {
    return address >= kSwitchedBankBase && address < kSwitchedBankEnd &&
           (at.copy != 0 || at.offset < kBankSize) && bank_count_ > 2;
  }

  // The ROM offset of a CPU address in ROM (0000-7FFF) for code at `at`;
  // false when the bank is unknown or the offset lies beyond the file
  // (bank says which bank was meant).
  bool RomOffsetFor(std::uint16_t address, const Location& at, std::int32_t selected,
                    std::uint32_t& offset, std::int32_t& bank) const {
    bank = 0;
    if (address < kSwitchedBankBase) {
      offset = address;
      return offset < size_;
    }
    bank = SwitchedBank(at, selected);
    if (bank < 0) return false;
    const std::uint64_t at_offset =
        static_cast<std::uint64_t>(bank) * kBankSize + (address - kSwitchedBankBase);
    if (at_offset >= size_) return false;
    offset = static_cast<std::uint32_t>(at_offset);
    return true;
  }

  // A byte the program reads at a CPU address: the ROM's where the bank
  // is known, with its offset as the byte's origin.
  Value ReadRom(std::uint16_t address, const Location& at, std::int32_t selected) const {
    std::uint32_t offset = 0;
    std::int32_t bank = 0;
    if (address >= kSwitchedBankEnd || !RomOffsetFor(address, at, selected, offset, bank)) {
      return kUnknownValue;
    }
    return KnownValue(rom_[offset], offset + 1);
  }

  // The copies whose RAM holds `address`, as locations (at most `room`).
  int CopiesAt(std::uint16_t address, Location* out, int room) const {
    int found = 0;
    for (std::size_t i = 0; i < copies_.size() && found < room; ++i) {
      const CopiedRegion& copy = copies_[i];
      if (address >= copy.ram_address && address < copy.ram_address + copy.length) {
        out[found++] = {copy.rom_offset + (address - copy.ram_address),
                        static_cast<std::uint32_t>(i + 1)};
      }
    }
    return found;
  }

 private:
  std::span<const std::uint8_t> rom_;
  std::uint32_t size_;
  const BankSelectRule& rule_;
  std::uint64_t bank_count_;
  std::vector<CopiedRegion> copies_;
};

}  // namespace gbtrox
