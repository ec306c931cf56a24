// What the coded header fields mean, as the public hardware documentation
// of the Game Boy names them.
#pragma once

#include <cstdint>
#include <string_view>

namespace gbtrox {

// The name of a cartridge type (0147), or "" for a code that has none.
std::string_view CartridgeTypeName(std::uint8_t code);

struct RomSizeCode {
  std::string_view text;  // "1 MiB, 64 banks"
  std::int64_t bytes;     // 0 when the code is not known
};
RomSizeCode RomSizeOf(std::uint8_t code);

std::string_view RamSizeName(std::uint8_t code);
std::string_view DestinationName(std::uint8_t code);
std::string_view CgbFlagMeaning(std::uint8_t code);
std::string_view SgbFlagMeaning(std::uint8_t code);

// Licensees: the old one-byte code at 014B, and the new two-character code
// at 0144-0145 that an old code of 33 refers to. "" when the code is unknown.
std::string_view OldLicenseeName(std::uint8_t code);
std::string_view NewLicenseeName(char first, char second);

}  // namespace gbtrox
