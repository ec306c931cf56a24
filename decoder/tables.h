// The two opcode tables the decoder looks up, joined at compile time from
// the per-range sources so that a lookup is a single index.
#pragma once

#include <array>
#include <cstddef>

#include "decoder/cb_opcodes.h"
#include "decoder/opcode_entry.h"
#include "decoder/opcodes_00_3f.h"
#include "decoder/opcodes_40_bf.h"
#include "decoder/opcodes_c0_ff.h"

namespace gbtrox {

namespace detail {

consteval std::array<OpcodeEntry, 0x100> JoinPrimaryRanges() {
  std::array<OpcodeEntry, 0x100> table{};
  std::size_t next = 0;
  for (const OpcodeEntry& entry : kOpcodes00To3F) table[next++] = entry;
  for (const OpcodeEntry& entry : kOpcodes40ToBF) table[next++] = entry;
  for (const OpcodeEntry& entry : kOpcodesC0ToFF) table[next++] = entry;
  return table;
}

}  // namespace detail

static_assert(kOpcodes00To3F.size() + kOpcodes40ToBF.size() + kOpcodesC0ToFF.size() == 0x100,
              "the three primary ranges must cover every opcode value once");

inline constexpr std::array<OpcodeEntry, 0x100> PrimaryTable = detail::JoinPrimaryRanges();
inline constexpr const std::array<TableText, 0x100>& CbTable = kCbOpcodes;

}  // namespace gbtrox
