// How the common memory bank controllers take a write to 2000-3FFF, the
// register that selects the ROM bank seen at 4000-7FFF.
#pragma once

#include <cstdint>

namespace gbtrox {

// A bank number, or kUnknownBank where the tracer cannot tell it.
inline constexpr std::int32_t kUnknownBank = -1;

struct BankSelectRule {
  std::uint8_t first_type;  // the cartridge types (header byte 0147) it covers
  std::uint8_t last_type;
  std::uint8_t low_mask;           // the bits of the written value the bank takes
  bool zero_selects_one;           // a written 0 selects bank 1
  bool address_bit8_selects;       // only addresses with bit 8 set select (MBC2)
  bool ninth_bit_at_3000;          // 2000-2FFF takes the low 8 bits, 3000-3FFF bit 8 (MBC5)
};

// The rule for a cartridge type; types without a known controller get the
// plain rule: the written value is the bank, 0 selecting 1.
const BankSelectRule& BankSelectRuleFor(std::uint8_t cartridge_type);

// The bank selected after a write of value (a byte, or kUnknownBank where the
// value is not known) to address, with current selected before it. A write
// outside the selecting addresses leaves current as it is.
std::int32_t BankAfterWrite(const BankSelectRule& rule, std::int32_t current,
                            std::uint16_t address, std::int32_t value);

}  // namespace gbtrox
