#include "cartridge/header_names.h"

#include <array>

namespace gbtrox {

namespace {

struct CodeName {
  std::uint8_t code;
  std::string_view name;
};

struct TwoCharName {
  char first, second;
  std::string_view name;
};

template <std::size_t N>
std::string_view Find(const std::array<CodeName, N>& table, std::uint8_t code) {
  for (const CodeName& entry : table) {
    if (entry.code == code) return entry.name;
  }
  return {};
}

constexpr std::array<CodeName, 28> kCartridgeTypes{{
    {0x00, "ROM ONLY"},
    {0x01, "MBC1"},
    {0x02, "MBC1+RAM"},
    {0x03, "MBC1+RAM+BATTERY"},
    {0x05, "MBC2"},
    {0x06, "MBC2+BATTERY"},
    {0x08, "ROM+RAM"},
    {0x09, "ROM+RAM+BATTERY"},
    {0x0B, "MMM01"},
    {0x0C, "MMM01+RAM"},
    {0x0D, "MMM01+RAM+BATTERY"},
    {0x0F, "MBC3+TIMER+BATTERY"},
    {0x10, "MBC3+TIMER+RAM+BATTERY"},
    {0x11, "MBC3"},
    {0x12, "MBC3+RAM"},
    {0x13, "MBC3+RAM+BATTERY"},
    {0x19, "MBC5"},
    {0x1A, "MBC5+RAM"},
    {0x1B, "MBC5+RAM+BATTERY"},
    {0x1C, "MBC5+RUMBLE"},
    {0x1D, "MBC5+RUMBLE+RAM"},
    {0x1E, "MBC5+RUMBLE+RAM+BATTERY"},
    {0x20, "MBC6"},
    {0x22, "MBC7+SENSOR+RUMBLE+RAM+BATTERY"},
    {0xFC, "POCKET CAMERA"},
    {0xFD, "BANDAI TAMA5"},
    {0xFE, "HuC3"},
    {0xFF, "HuC1+RAM+BATTERY"},
}};

struct RomSizeEntry {
  std::uint8_t code;
  RomSizeCode size;
};

constexpr std::array<RomSizeEntry, 12> kRomSizes{{
    {0x00, {"32 KiB, 2 banks", 32 * 1024}},
    {0x01, {"64 KiB, 4 banks", 64 * 1024}},
    {0x02, {"128 KiB, 8 banks", 128 * 1024}},
    {0x03, {"256 KiB, 16 banks", 256 * 1024}},
    {0x04, {"512 KiB, 32 banks", 512 * 1024}},
    {0x05, {"1 MiB, 64 banks", 1024 * 1024}},
    {0x06, {"2 MiB, 128 banks", 2 * 1024 * 1024}},
    {0x07, {"4 MiB, 256 banks", 4 * 1024 * 1024}},
    {0x08, {"8 MiB, 512 banks", 8 * 1024 * 1024}},
    {0x52, {"1.1 MiB, 72 banks", 72 * 16 * 1024}},
    {0x53, {"1.2 MiB, 80 banks", 80 * 16 * 1024}},
    {0x54, {"1.5 MiB, 96 banks", 96 * 16 * 1024}},
}};

constexpr std::array<CodeName, 6> kRamSizes{{
    {0x00, "none"},
    {0x01, "unused code, 2 KiB on some early cartridges"},
    {0x02, "8 KiB, 1 bank"},
    {0x03, "32 KiB, 4 banks of 8 KiB"},
    {0x04, "128 KiB, 16 banks of 8 KiB"},
    {0x05, "64 KiB, 8 banks of 8 KiB"},
}};

constexpr std::array<CodeName, 147> kOldLicensees{{
    {0x00, "None"}, {0x01, "Nintendo"}, {0x08, "Capcom"}, {0x09, "HOT-B"}, {0x0A, "Jaleco"},
    {0x0B, "Coconuts Japan"}, {0x0C, "Elite Systems"}, {0x13, "EA (Electronic Arts)"},
    {0x18, "Hudson Soft"}, {0x19, "ITC Entertainment"}, {0x1A, "Yanoman"}, {0x1D, "Japan Clary"},
    {0x1F, "Virgin Games Ltd."}, {0x24, "PCM Complete"}, {0x25, "San-X"}, {0x28, "Kemco"},
    {0x29, "SETA Corporation"}, {0x30, "Infogrames"}, {0x31, "Nintendo"}, {0x32, "Bandai"},
    {0x33, "see the new licensee code"}, {0x34, "Konami"}, {0x35, "HectorSoft"},
    {0x38, "Capcom"}, {0x39, "Banpresto"}, {0x3C, "Entertainment Interactive"},
    {0x3E, "Gremlin"}, {0x41, "Ubi Soft"}, {0x42, "Atlus"}, {0x44, "Malibu Interactive"},
    {0x46, "Angel"}, {0x47, "Spectrum HoloByte"}, {0x49, "Irem"}, {0x4A, "Virgin Games Ltd."},
    {0x4D, "Malibu Interactive"}, {0x4F, "U.S. Gold"}, {0x50, "Absolute"},
    {0x51, "Acclaim Entertainment"}, {0x52, "Activision"}, {0x53, "Sammy USA Corporation"},
    {0x54, "GameTek"}, {0x55, "Park Place"}, {0x56, "LJN"}, {0x57, "Matchbox"},
    {0x59, "Milton Bradley Company"}, {0x5A, "Mindscape"}, {0x5B, "Romstar"},
    {0x5C, "Naxat Soft"}, {0x5D, "Tradewest"}, {0x60, "Titus Interactive"},
    {0x61, "Virgin Games Ltd."}, {0x67, "Ocean Software"}, {0x69, "EA (Electronic Arts)"},
    {0x6E, "Elite Systems"}, {0x6F, "Electro Brain"}, {0x70, "Infogrames"},
    {0x71, "Interplay Entertainment"}, {0x72, "Broderbund"}, {0x73, "Sculptured Software"},
    {0x75, "The Sales Curve Limited"}, {0x78, "THQ"}, {0x79, "Accolade"},
    {0x7A, "Triffix Entertainment"}, {0x7C, "MicroProse"}, {0x7F, "Kemco"},
    {0x80, "Misawa Entertainment"}, {0x83, "LOZC G."}, {0x86, "Tokuma Shoten"},
    {0x8B, "Bullet-Proof Software"}, {0x8C, "Vic Tokai Corp."}, {0x8E, "Ape Inc."},
    {0x8F, "I'Max"}, {0x91, "Chunsoft Co."}, {0x92, "Video System"},
    {0x93, "Tsubaraya Productions"}, {0x95, "Varie"}, {0x96, "Yonezawa/S'Pal"},
    {0x97, "Kemco"}, {0x99, "Arc"}, {0x9A, "Nihon Bussan"}, {0x9B, "Tecmo"},
    {0x9C, "Imagineer"}, {0x9D, "Banpresto"}, {0x9F, "Nova"}, {0xA1, "Hori Electric"},
    {0xA2, "Bandai"}, {0xA4, "Konami"}, {0xA6, "Kawada"}, {0xA7, "Takara"},
    {0xA9, "Technos Japan"}, {0xAA, "Broderbund"}, {0xAC, "Toei Animation"}, {0xAD, "Toho"},
    {0xAF, "Namco"}, {0xB0, "Acclaim Entertainment"}, {0xB1, "ASCII Corporation or Nexsoft"},
    {0xB2, "Bandai"}, {0xB4, "Square Enix"}, {0xB6, "HAL Laboratory"}, {0xB7, "SNK"},
    {0xB9, "Pony Canyon"}, {0xBA, "Culture Brain"}, {0xBB, "Sunsoft"},
    {0xBD, "Sony Imagesoft"}, {0xBF, "Sammy Corporation"}, {0xC0, "Taito"}, {0xC2, "Kemco"},
    {0xC3, "Square"}, {0xC4, "Tokuma Shoten"}, {0xC5, "Data East"}, {0xC6, "Tonkin House"},
    {0xC8, "Koei"}, {0xC9, "UFL"}, {0xCA, "Ultra Games"}, {0xCB, "VAP, Inc."},
    {0xCC, "Use Corporation"}, {0xCD, "Meldac"}, {0xCE, "Pony Canyon"}, {0xCF, "Angel"},
    {0xD0, "Taito"}, {0xD1, "SOFEL (Software Engineering Lab)"}, {0xD2, "Quest"},
    {0xD3, "Sigma Enterprises"}, {0xD4, "ASK Kodansha Co."}, {0xD6, "Naxat Soft"},
    {0xD7, "Copya System"}, {0xD9, "Banpresto"}, {0xDA, "Tomy"}, {0xDB, "LJN"},
    {0xDD, "Nippon Computer Systems"}, {0xDE, "Human Ent."}, {0xDF, "Altron"},
    {0xE0, "Jaleco"}, {0xE1, "Towa Chiki"}, {0xE2, "Yutaka"}, {0xE3, "Varie"},
    {0xE5, "Epoch"}, {0xE7, "Athena"}, {0xE8, "Asmik Ace Entertainment"}, {0xE9, "Natsume"},
    {0xEA, "King Records"}, {0xEB, "Atlus"}, {0xEC, "Epic/Sony Records"}, {0xEE, "IGS"},
    {0xF0, "A Wave"}, {0xF3, "Extreme Entertainment"}, {0xFF, "LJN"},
}};

constexpr std::array<TwoCharName, 62> kNewLicensees{{
    {'0', '0', "None"}, {'0', '1', "Nintendo Research & Development 1"}, {'0', '8', "Capcom"},
    {'1', '3', "EA (Electronic Arts)"}, {'1', '8', "Hudson Soft"}, {'1', '9', "B-AI"},
    {'2', '0', "KSS"}, {'2', '2', "Planning Office WADA"}, {'2', '4', "PCM Complete"},
    {'2', '5', "San-X"}, {'2', '8', "Kemco"}, {'2', '9', "SETA Corporation"},
    {'3', '0', "Viacom"}, {'3', '1', "Nintendo"}, {'3', '2', "Bandai"},
    {'3', '3', "Ocean Software/Acclaim Entertainment"}, {'3', '4', "Konami"},
    {'3', '5', "HectorSoft"}, {'3', '7', "Taito"}, {'3', '8', "Hudson Soft"},
    {'3', '9', "Banpresto"}, {'4', '1', "Ubi Soft"}, {'4', '2', "Atlus"},
    {'4', '4', "Malibu Interactive"}, {'4', '6', "Angel"}, {'4', '7', "Bullet-Proof Software"},
    {'4', '9', "Irem"}, {'5', '0', "Absolute"}, {'5', '1', "Acclaim Entertainment"},
    {'5', '2', "Activision"}, {'5', '3', "Sammy USA Corporation"}, {'5', '4', "Konami"},
    {'5', '5', "Hi Tech Expressions"}, {'5', '6', "LJN"}, {'5', '7', "Matchbox"},
    {'5', '8', "Mattel"}, {'5', '9', "Milton Bradley Company"}, {'6', '0', "Titus Interactive"},
    {'6', '1', "Virgin Games Ltd."}, {'6', '4', "Lucasfilm Games"}, {'6', '7', "Ocean Software"},
    {'6', '9', "EA (Electronic Arts)"}, {'7', '0', "Infogrames"},
    {'7', '1', "Interplay Entertainment"}, {'7', '2', "Broderbund"},
    {'7', '3', "Sculptured Software"}, {'7', '5', "The Sales Curve Limited"}, {'7', '8', "THQ"},
    {'7', '9', "Accolade"}, {'8', '0', "Misawa Entertainment"}, {'8', '3', "lozc"},
    {'8', '6', "Tokuma Shoten"}, {'8', '7', "Tsukuda Original"}, {'9', '1', "Chunsoft Co."},
    {'9', '2', "Video System"}, {'9', '3', "Ocean Software/Acclaim Entertainment"},
    {'9', '5', "Varie"}, {'9', '6', "Yonezawa/s'pal"}, {'9', '7', "Kaneko"},
    {'9', '9', "Pack-In-Video"}, {'9', 'H', "Bottom Up"}, {'A', '4', "Konami (Yu-Gi-Oh!)"},
}};

}  // namespace

std::string_view CartridgeTypeName(std::uint8_t code) { return Find(kCartridgeTypes, code); }

RomSizeCode RomSizeOf(std::uint8_t code) {
  for (const RomSizeEntry& entry : kRomSizes) {
    if (entry.code == code) return entry.size;
  }
  return {"", 0};
}

std::string_view RamSizeName(std::uint8_t code) { return Find(kRamSizes, code); }

std::string_view DestinationName(std::uint8_t code) {
  switch (code) {
    case 0x00: return "Japan and possibly overseas";
    case 0x01: return "Overseas only";
    default: return "";
  }
}

std::string_view CgbFlagMeaning(std::uint8_t code) {
  switch (code) {
    case 0x80: return "CGB enhanced, works on older models too";
    case 0xC0: return "CGB only";
    default: return "no CGB functions";
  }
}

std::string_view SgbFlagMeaning(std::uint8_t code) {
  return code == 0x03 ? "supports SGB functions" : "no SGB functions";
}

std::string_view OldLicenseeName(std::uint8_t code) { return Find(kOldLicensees, code); }

std::string_view NewLicenseeName(char first, char second) {
  for (const TwoCharName& entry : kNewLicensees) {
    if (entry.first == first && entry.second == second) return entry.name;
  }
  return {};
}

}  // namespace gbtrox
