// Where a byte of the ROM file appears to the CPU: bank 00 at 0000-3FFF,
// and every other 16 KiB bank n, when it is switched in, at 4000-7FFF.
#pragma once

#include <cstdint>

namespace gbtrox {

inline constexpr std::int64_t kBankSize = 0x4000;
inline constexpr std::uint32_t kSwitchedBankBase = 0x4000;
inline constexpr std::uint32_t kSwitchedBankEnd = 0x8000;  // the first CPU address past ROM

struct BankAddress {
  std::uint32_t bank;
  std::uint16_t address;
};

constexpr std::uint32_t BankOf(std::int64_t offset) {
  return static_cast<std::uint32_t>(offset / kBankSize);
}

constexpr BankAddress BankAddressOf(std::int64_t offset) {
  const std::uint32_t bank = BankOf(offset);
  const auto within = static_cast<std::uint16_t>(offset % kBankSize);
  return {bank, static_cast<std::uint16_t>(bank == 0 ? within : kSwitchedBankBase + within)};
}

// The file offset at which a bank begins.
constexpr std::int64_t BankStart(std::uint32_t bank) { return std::int64_t{bank} * kBankSize; }

// How many banks a ROM of this length fills, the last one perhaps in part.
constexpr std::uint32_t BankCount(std::int64_t rom_length) {
  return static_cast<std::uint32_t>((rom_length + kBankSize - 1) / kBankSize);
}

// How many hexadecimal digits the banks of a ROM of this length need: two at
// least, more for ROMs past 4 MiB.
constexpr int BankDigits(std::int64_t rom_length) {
  std::uint32_t largest = rom_length > 0 ? BankOf(rom_length - 1) : 0;
  int digits = 1;
  while ((largest >>= 4) != 0) ++digits;
  return digits < 2 ? 2 : digits;
}

// The file offset that a CPU address reached from code in `from_bank`
// stands for, when the bank it lands in is known: bank 00 always, the
// switched area only from code in that same switched bank. -1 when the
// bank is not known or the address is no ROM.
constexpr std::int64_t OffsetReachedFrom(std::uint32_t from_bank, std::int32_t cpu_address) {
  if (cpu_address < 0) return -1;
  if (cpu_address < static_cast<std::int32_t>(kSwitchedBankBase)) return cpu_address;
  if (cpu_address < static_cast<std::int32_t>(kSwitchedBankEnd) && from_bank != 0) {
    return BankStart(from_bank) + (cpu_address - kSwitchedBankBase);
  }
  return -1;
}

}  // namespace gbtrox
