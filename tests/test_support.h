// Helpers shared by the core tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/decoder.h"
#include "decoder/memory_rom.h"

namespace gbtrox::testing {

inline std::string Field(ByteField field) { return {field.data(), field.size()}; }

// Bytes placed at a 0-based offset of an otherwise zero-filled ROM image.
inline std::vector<std::uint8_t> RomWithBytesAt(std::size_t offset,
                                                const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> rom(offset, 0x00);
  rom.insert(rom.end(), bytes.begin(), bytes.end());
  return rom;
}

// Every instruction of a linear walk over the bytes, as the run makes them.
struct WalkedInstruction {
  std::int64_t position;
  DecodedInstruction instruction;
};

inline std::vector<WalkedInstruction> WalkBytes(const std::vector<std::uint8_t>& bytes) {
  MemoryRom rom(bytes);
  std::vector<WalkedInstruction> walk;
  for (std::int64_t position = 1; position <= rom.Length();) {
    walk.push_back({position, DecodeInstruction(rom, position)});
    position += walk.back().instruction.Length;
  }
  return walk;
}

}  // namespace gbtrox::testing
