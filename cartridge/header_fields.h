// The cartridge header at 0100-014F: where each field lies, and the values
// the boot ROM checks.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace gbtrox {

inline constexpr std::int64_t kHeaderStart = 0x100;
inline constexpr std::int64_t kHeaderEnd = 0x150;  // the first byte past the header

enum class HeaderField : std::uint8_t {
  EntryPoint,
  BootLogo,
  Title,
  ManufacturerCode,
  CgbFlag,
  NewLicenseeCode,
  SgbFlag,
  CartridgeType,
  RomSize,
  RamSize,
  Destination,
  OldLicenseeCode,
  Version,
  HeaderChecksum,
  GlobalChecksum,
};

struct HeaderFieldPlace {
  HeaderField field;
  std::uint16_t first;
  std::uint16_t end;  // exclusive
  std::string_view name;
};

// In file order, together covering 0100-014F.
inline constexpr std::array<HeaderFieldPlace, 15> kHeaderFields{{
    {HeaderField::EntryPoint, 0x100, 0x104, "Entry point"},
    {HeaderField::BootLogo, 0x104, 0x134, "Boot logo"},
    {HeaderField::Title, 0x134, 0x13F, "Title"},
    {HeaderField::ManufacturerCode, 0x13F, 0x143, "Manufacturer code"},
    {HeaderField::CgbFlag, 0x143, 0x144, "CGB flag"},
    {HeaderField::NewLicenseeCode, 0x144, 0x146, "New licensee code"},
    {HeaderField::SgbFlag, 0x146, 0x147, "SGB flag"},
    {HeaderField::CartridgeType, 0x147, 0x148, "Cartridge type"},
    {HeaderField::RomSize, 0x148, 0x149, "ROM size"},
    {HeaderField::RamSize, 0x149, 0x14A, "RAM size"},
    {HeaderField::Destination, 0x14A, 0x14B, "Destination"},
    {HeaderField::OldLicenseeCode, 0x14B, 0x14C, "Old licensee code"},
    {HeaderField::Version, 0x14C, 0x14D, "Version"},
    {HeaderField::HeaderChecksum, 0x14D, 0x14E, "Header checksum"},
    {HeaderField::GlobalChecksum, 0x14E, 0x150, "Global checksum"},
}};

// The field that the byte at a header offset belongs to.
const HeaderFieldPlace& HeaderFieldAt(std::int64_t offset);

// The logo bitmap the boot ROM compares with 0104-0133 before it starts a
// cartridge.
inline constexpr std::array<std::uint8_t, 48> kBootLogo{
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83,
    0x00, 0x0C, 0x00, 0x0D, 0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E,
    0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99, 0xBB, 0xBB, 0x67, 0x63,
    0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E};

// The checksum over 0134-014C that the boot ROM checks: x = x - byte - 1.
std::uint8_t ComputeHeaderChecksum(std::span<const std::uint8_t> rom);

}  // namespace gbtrox
