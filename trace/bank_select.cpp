#include "trace/bank_select.h"

#include <array>

namespace gbtrox {

namespace {

constexpr std::array<BankSelectRule, 4> kKnownControllers{{
    {0x01, 0x03, 0x1F, true, false, false},   // MBC1
    {0x05, 0x06, 0x0F, true, true, false},    // MBC2
    {0x0F, 0x13, 0x7F, true, false, false},   // MBC3
    {0x19, 0x1E, 0xFF, false, false, true},   // MBC5
}};

constexpr BankSelectRule kPlainRule{0x00, 0xFF, 0xFF, true, false, false};

}  // namespace

const BankSelectRule& BankSelectRuleFor(std::uint8_t cartridge_type) {
  for (const BankSelectRule& rule : kKnownControllers) {
    if (cartridge_type >= rule.first_type && cartridge_type <= rule.last_type) return rule;
  }
  return kPlainRule;
}

std::int32_t BankAfterWrite(const BankSelectRule& rule, std::int32_t current,
                            std::uint16_t address, std::int32_t value) {
  if (address < 0x2000 || address > 0x3FFF) return current;
  if (rule.address_bit8_selects && (address & 0x0100) == 0) return current;
  if (value == kUnknownBank) return kUnknownBank;
  if (rule.ninth_bit_at_3000) {
    if (address >= 0x3000) {
      if (current == kUnknownBank) return kUnknownBank;
      return ((value & 1) << 8) | (current & 0xFF);
    }
    const std::int32_t high = current == kUnknownBank ? 0 : current & 0x100;
    return high | (value & 0xFF);
  }
  const std::int32_t bank = value & rule.low_mask;
  return bank == 0 && rule.zero_selects_one ? 1 : bank;
}

}  // namespace gbtrox
