// The Game Boy's hardware registers in FF00-FF7F and FFFF, by the names the
// public hardware documentation gives them. Where it gives two, the second
// is in `also` (P1 is also called JOYP, BCPS also BGPI).
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

namespace gbtrox {

struct HardwareRegister {
  std::uint16_t address;
  std::string_view name;
  std::string_view also = {};
};

inline constexpr HardwareRegister kHardwareRegisters[] = {
    {0xFF00, "P1", "JOYP"},  // joypad
    {0xFF01, "SB"},          // serial transfer data
    {0xFF02, "SC"},          // serial transfer control
    {0xFF04, "DIV"},         // timer
    {0xFF05, "TIMA"},
    {0xFF06, "TMA"},
    {0xFF07, "TAC"},
    {0xFF0F, "IF"},  // interrupt flags
    {0xFF10, "NR10"},  // sound channel 1
    {0xFF11, "NR11"},
    {0xFF12, "NR12"},
    {0xFF13, "NR13"},
    {0xFF14, "NR14"},
    {0xFF16, "NR21"},  // sound channel 2
    {0xFF17, "NR22"},
    {0xFF18, "NR23"},
    {0xFF19, "NR24"},
    {0xFF1A, "NR30"},  // sound channel 3
    {0xFF1B, "NR31"},
    {0xFF1C, "NR32"},
    {0xFF1D, "NR33"},
    {0xFF1E, "NR34"},
    {0xFF20, "NR41"},  // sound channel 4
    {0xFF21, "NR42"},
    {0xFF22, "NR43"},
    {0xFF23, "NR44"},
    {0xFF24, "NR50"},  // sound control
    {0xFF25, "NR51"},
    {0xFF26, "NR52"},
    // Wave pattern RAM: the documentation names the area, not its bytes;
    // WAVE0 to WAVEF are this program's names for them.
    {0xFF30, "WAVE0"},
    {0xFF31, "WAVE1"},
    {0xFF32, "WAVE2"},
    {0xFF33, "WAVE3"},
    {0xFF34, "WAVE4"},
    {0xFF35, "WAVE5"},
    {0xFF36, "WAVE6"},
    {0xFF37, "WAVE7"},
    {0xFF38, "WAVE8"},
    {0xFF39, "WAVE9"},
    {0xFF3A, "WAVEA"},
    {0xFF3B, "WAVEB"},
    {0xFF3C, "WAVEC"},
    {0xFF3D, "WAVED"},
    {0xFF3E, "WAVEE"},
    {0xFF3F, "WAVEF"},
    {0xFF40, "LCDC"},  // display
    {0xFF41, "STAT"},
    {0xFF42, "SCY"},
    {0xFF43, "SCX"},
    {0xFF44, "LY"},
    {0xFF45, "LYC"},
    {0xFF46, "DMA"},
    {0xFF47, "BGP"},
    {0xFF48, "OBP0"},
    {0xFF49, "OBP1"},
    {0xFF4A, "WY"},
    {0xFF4B, "WX"},
    {0xFF4D, "KEY1"},  // Color: speed switch
    {0xFF4F, "VBK"},   // Color: video RAM bank
    {0xFF51, "HDMA1"},  // Color: video RAM DMA
    {0xFF52, "HDMA2"},
    {0xFF53, "HDMA3"},
    {0xFF54, "HDMA4"},
    {0xFF55, "HDMA5"},
    {0xFF56, "RP"},  // Color: infrared port
    {0xFF68, "BCPS", "BGPI"},  // Color: palettes
    {0xFF69, "BCPD", "BGPD"},
    {0xFF6A, "OCPS", "OBPI"},
    {0xFF6B, "OCPD", "OBPD"},
    {0xFF6C, "OPRI"},  // Color: object priority mode
    {0xFF70, "SVBK"},  // Color: work RAM bank
    {0xFF76, "PCM12"},  // Color: sound channel outputs
    {0xFF77, "PCM34"},
    {0xFFFF, "IE"},  // interrupt enable
};

consteval bool InAddressOrder() {
  for (std::size_t i = 1; i < std::size(kHardwareRegisters); ++i) {
    if (kHardwareRegisters[i - 1].address >= kHardwareRegisters[i].address) return false;
  }
  return true;
}
static_assert(InAddressOrder(), "one row per address, in address order");

// The register at a CPU address, if the table names one.
constexpr const HardwareRegister* HardwareRegisterAt(std::uint32_t address) {
  for (const HardwareRegister& reg : kHardwareRegisters) {
    if (reg.address == address) return &reg;
  }
  return nullptr;
}

}  // namespace gbtrox
