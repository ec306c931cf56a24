// The tracer's tests' ROMs, with code placed at known places, and the
// checks of a trace against what was placed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "trace/trace.h"

namespace gbtrox {

using Instruction = std::vector<std::uint8_t>;
using Kind = TraceFindingKind;

// A ROM of pseudo-random bytes (so that data decodes as plausible
// instructions and any wrong turn of the tracer lands in it), unused
// vectors FF, a cartridge type, and instructions placed by the test, which
// knows where each one starts.
class SyntheticRom {
 public:
  explicit SyntheticRom(std::size_t size, std::uint8_t cartridge_type = 0x00)
      : bytes_(size), expected_(size, ByteRole::Data) {
    std::mt19937 random(0x7124CE);
    for (std::uint8_t& byte : bytes_) byte = static_cast<std::uint8_t>(random());
    for (std::size_t i = 0; i < 0x68 && i < size; ++i) bytes_[i] = 0xFF;
    if (size > 0x147) bytes_[0x147] = cartridge_type;
  }

  // Instructions one after another from offset, each as its bytes.
  SyntheticRom& Code(std::uint32_t offset, const std::vector<Instruction>& instructions) {
    for (const Instruction& instruction : instructions) {
      for (std::size_t i = 0; i < instruction.size(); ++i) {
        bytes_.at(offset + i) = instruction[i];
        expected_.at(offset + i) = i == 0 ? ByteRole::InstructionStart : ByteRole::InstructionBody;
      }
      offset += static_cast<std::uint32_t>(instruction.size());
    }
    return *this;
  }

  // Bytes that stay data: placed where a wrong trace would read them.
  SyntheticRom& Data(std::uint32_t offset, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes_.at(offset + i) = bytes[i];
    return *this;
  }

  // The usual start: nop, jp 0150.
  SyntheticRom& StartAt0150() { return Code(0x100, {{0x00}, {0xC3, 0x50, 0x01}}); }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  const std::vector<ByteRole>& expected() const { return expected_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<ByteRole> expected_;
};

inline std::string RoleName(ByteRole role) {
  switch (role) {
    case ByteRole::Data: return "data";
    case ByteRole::InstructionStart: return "instruction start";
    case ByteRole::InstructionBody: return "instruction body";
  }
  return "?";
}

// Names the first few bytes whose role differs from the placed one.
inline void ExpectCodeMap(const SyntheticRom& rom, const TraceResult& result) {
  ASSERT_EQ(result.code_map.size(), rom.expected().size());
  int shown = 0;
  for (std::size_t i = 0; i < rom.expected().size() && shown < 8; ++i) {
    if (result.code_map[i] != rom.expected()[i]) {
      ADD_FAILURE() << "offset " << std::hex << i << ": " << RoleName(result.code_map[i])
                    << ", placed as " << RoleName(rom.expected()[i]);
      ++shown;
    }
  }
}

using FindingKey = std::pair<Kind, std::uint32_t>;

inline std::vector<FindingKey> KeysOf(const TraceResult& result) {
  std::vector<FindingKey> keys;
  for (const TraceFinding& finding : result.findings) keys.emplace_back(finding.kind, finding.offset);
  return keys;
}

// A 64 KiB MBC1 cartridge: banks 1 to 3 all appear at 4000-7FFF, each with
// would-be code at the addresses the calls reach.
inline SyntheticRom SwitchedBankRom() {
  SyntheticRom rom(0x10000, 0x01);
  for (std::uint32_t bank = 1; bank < 4; ++bank) {
    rom.Data(bank * 0x4000, {0x3E, 0x07, 0xCD, 0x00, 0x40, 0xC3, 0x00, 0x41});
    rom.Data(bank * 0x4000 + 0x100, {0x21, 0x00, 0x20, 0xCD, 0x00, 0x41});
  }
  return rom;
}

}  // namespace gbtrox
