#include "cartridge/header_report.h"

#include <algorithm>
#include <string_view>

#include "cartridge/header_names.h"
#include "decoder/hex_text.h"

namespace gbtrox {

namespace {

std::string Hex(std::uint64_t value, int digits) {
  char text[16];
  return std::string(text, WriteHex(value, digits, text));
}

// A code and what it means: "13 (MBC3+RAM+BATTERY)", "42 (unknown)".
std::string Coded(std::uint8_t code, std::string_view meaning) {
  return Hex(code, 2) + " (" + std::string(meaning.empty() ? "unknown" : meaning) + ")";
}

// Header text as it reads, up to its first 00; a byte that is no printable
// ASCII shows as \xNN.
std::string Text(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (byte == 0) break;
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += static_cast<char>(byte);
    } else {
      text += "\\x" + Hex(byte, 2);
    }
  }
  return text;
}

std::string Checked(std::uint64_t stored, std::uint64_t computed, int digits) {
  std::string value = Hex(stored, digits);
  if (stored == computed) return value + " ok";
  return value + " bad, computed " + Hex(computed, digits);
}

bool IsCodeCharacter(std::uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

}  // namespace

void CartridgeHeader::Read(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  const auto first = static_cast<std::size_t>(offset);
  for (std::size_t i = 0; first + i < kHeaderEnd && i < bytes.size(); ++i) {
    header_[first + i] = bytes[i];
  }
  // The global checksum leaves out its own two bytes, 014E and 014F.
  std::uint32_t sum = 0;
  for (const std::uint8_t byte : bytes) sum += byte;
  for (const std::size_t own : {std::size_t{0x14E}, std::size_t{0x14F}}) {
    if (own >= first && own - first < bytes.size()) sum -= bytes[own - first];
  }
  global_sum_ = static_cast<std::uint16_t>(global_sum_ + sum);
  rom_size_ = std::max(rom_size_, offset + static_cast<std::int64_t>(bytes.size()));
}

void CartridgeHeader::Add(const CartridgeHeader& part) {
  for (std::size_t i = 0; i < header_.size(); ++i) header_[i] |= part.header_[i];
  global_sum_ = static_cast<std::uint16_t>(global_sum_ + part.global_sum_);
  rom_size_ = std::max(rom_size_, part.rom_size_);
}

CartridgeHeader HeaderOf(std::span<const std::uint8_t> rom) {
  CartridgeHeader header;
  header.Read(rom);
  return header;
}

std::string HeaderFieldValue(HeaderField field, const CartridgeHeader& header) {
  const std::span<const std::uint8_t> rom = header.bytes();
  const std::uint8_t cgb = rom[0x143];
  switch (field) {
    case HeaderField::EntryPoint:
      return Hex(rom[0x100], 2) + " " + Hex(rom[0x101], 2) + " " + Hex(rom[0x102], 2) + " " +
             Hex(rom[0x103], 2);
    case HeaderField::BootLogo:
      return std::equal(kBootLogo.begin(), kBootLogo.end(), rom.begin() + 0x104)
                 ? "the expected bytes"
                 : "not the expected bytes";
    case HeaderField::Title:
      // Cartridges with a CGB flag keep their title out of 0143.
      return Text(rom.subspan(0x134, (cgb & 0x80) != 0 ? 15 : 16));
    case HeaderField::ManufacturerCode: {
      const auto code = rom.subspan(0x13F, 4);
      if (!std::all_of(code.begin(), code.end(), IsCodeCharacter)) return "none";
      return Text(code);
    }
    case HeaderField::CgbFlag:
      return Coded(cgb, CgbFlagMeaning(cgb));
    case HeaderField::NewLicenseeCode: {
      const auto first = static_cast<char>(rom[0x144]);
      const auto second = static_cast<char>(rom[0x145]);
      // Two letters or digits as a rule; anything else (00 00 on most old
      // cartridges) as its bytes.
      const std::string code = IsCodeCharacter(rom[0x144]) && IsCodeCharacter(rom[0x145])
                                   ? Text(rom.subspan(0x144, 2))
                                   : Hex(rom[0x144], 2) + " " + Hex(rom[0x145], 2);
      return code + " (" +
             std::string(NewLicenseeName(first, second).empty() ? "unknown"
                                                                : NewLicenseeName(first, second)) +
             ")";
    }
    case HeaderField::SgbFlag:
      return Coded(rom[0x146], SgbFlagMeaning(rom[0x146]));
    case HeaderField::CartridgeType:
      return Coded(rom[0x147], CartridgeTypeName(rom[0x147]));
    case HeaderField::RomSize: {
      const RomSizeCode size = RomSizeOf(rom[0x148]);
      std::string value = Coded(rom[0x148], size.text);
      const std::string file_size = std::to_string(header.rom_size());
      if (size.bytes == 0) return value + "; the file has " + file_size + " bytes";
      if (header.rom_size() == size.bytes) {
        return value + "; the file's size agrees";
      }
      return value + "; the file has " + file_size + " bytes, which does not agree";
    }
    case HeaderField::RamSize:
      return Coded(rom[0x149], RamSizeName(rom[0x149]));
    case HeaderField::Destination:
      return Coded(rom[0x14A], DestinationName(rom[0x14A]));
    case HeaderField::OldLicenseeCode:
      return Coded(rom[0x14B], OldLicenseeName(rom[0x14B]));
    case HeaderField::Version:
      return Hex(rom[0x14C], 2);
    case HeaderField::HeaderChecksum:
      return Checked(rom[0x14D], ComputeHeaderChecksum(rom), 2);
    case HeaderField::GlobalChecksum:
      return Checked(static_cast<std::uint16_t>(rom[0x14E] << 8 | rom[0x14F]),
                     header.global_sum(), 4);
  }
  return {};
}

std::string HeaderReport(const CartridgeHeader& header) {
  // The order of the report: what a cartridge is, then its checks.
  constexpr HeaderField kOrder[] = {
      HeaderField::Title,         HeaderField::ManufacturerCode, HeaderField::CgbFlag,
      HeaderField::NewLicenseeCode, HeaderField::SgbFlag,        HeaderField::CartridgeType,
      HeaderField::RomSize,       HeaderField::RamSize,          HeaderField::Destination,
      HeaderField::OldLicenseeCode, HeaderField::Version,        HeaderField::HeaderChecksum,
      HeaderField::GlobalChecksum,  HeaderField::BootLogo,
  };
  std::string report;
  for (const HeaderField field : kOrder) {
    const auto place = std::find_if(kHeaderFields.begin(), kHeaderFields.end(),
                                    [field](const HeaderFieldPlace& p) { return p.field == field; });
    report += place->name;
    report += ": ";
    report += HeaderFieldValue(field, header);
    report += '\n';
  }
  return report;
}

}  // namespace gbtrox
