// What the tracer knows of the CPU's registers at one place of a path.
//
// A register holds a known value, nothing known, or one of the forms the
// patterns of a jump table take: a constant plus a multiple of an index the
// tracer does not know (hl = table + 2 * a), a byte read from such a table,
// and the high half of a 16-bit value kept whole in the low register.
#pragma once

#include <array>
#include <cstdint>

namespace gbtrox {

enum class ValueKind : std::uint8_t {
  Unknown,
  Known,      // value
  Indexed,    // value + step * index, without wrapping at 8 or 16 bits
  TableByte,  // the byte at value + step * index (value is a ROM address)
  PairHigh,   // the high half of the Indexed value its pair's low register holds
  TableWord,  // (16-bit only) the word at value + step * index
};

// The index bound travels with the index: `limit` is the number of values
// it can take (0 when no compare or mask bounded it).
struct Value {
  std::uint16_t value = 0;
  ValueKind kind = ValueKind::Unknown;
  std::uint8_t step = 0;
  // Known bytes: 1 + the ROM offset they were read from (0 when they were
  // not read from the ROM). Indexed and table forms: the index limit.
  std::uint32_t aux = 0;

  bool IsKnown() const { return kind == ValueKind::Known; }
  std::uint32_t Limit() const { return kind == ValueKind::Known ? 0 : aux; }
};

inline constexpr Value kUnknownValue{};

inline Value KnownValue(std::uint32_t value, std::uint32_t origin = 0) {
  return {static_cast<std::uint16_t>(value), ValueKind::Known, 0, origin};
}

inline Value IndexedValue(std::uint32_t constant, std::uint32_t step, std::uint32_t limit) {
  if (step == 0) return KnownValue(constant);
  if (step > 0x40) return kUnknownValue;
  return {static_cast<std::uint16_t>(constant), ValueKind::Indexed,
          static_cast<std::uint8_t>(step), limit};
}

// An unknown byte bounded to fewer than limit values.
inline Value BoundedValue(std::uint32_t limit) {
  return {0, ValueKind::Unknown, 0, limit};
}

// The registers by the CPU's three-bit code: b c d e h l (6, the memory at
// hl, has no register) a.
enum Register : std::uint8_t { kB = 0, kC = 1, kD = 2, kE = 3, kH = 4, kL = 5, kAtHl = 6, kA = 7 };

// Register pairs by the two-bit code of ld rr,nn: bc de hl sp; push and pop
// use af for 3.
enum Pair : std::uint8_t { kBc = 0, kDe = 1, kHl = 2, kSpOrAf = 3 };

// A flag: 0 or 1 when known.
enum class Flag : std::int8_t { Unknown = -1, Clear = 0, Set = 1 };

// What a carry set by a compare says of the index register: that it is
// below `bound` (Below) or above `bound` (Above), or that it came from
// adding a table's index (IndexCarry, taken as clear: tables do not wrap).
enum class CarryMeaning : std::uint8_t { None, Below, Above, IndexCarry };

struct Flags {
  Flag z = Flag::Unknown;
  Flag c = Flag::Unknown;
  CarryMeaning meaning = CarryMeaning::None;
  std::uint8_t meaning_register = 0;
  std::uint16_t bound = 0;
};

inline constexpr std::int32_t kUnknownBankValue = -1;

struct CpuState {
  std::array<Value, 8> r{};  // by Register; r[kAtHl] unused
  Flags flags;
  std::int32_t bank = kUnknownBankValue;  // the bank selected at 4000-7FFF, where known
  std::uint16_t sp = 0;                   // the stack pointer of a simulation
  bool sp_known = false;
};

// The 16-bit value of two registers, high and low.
inline Value PairValue(const Value& high, const Value& low) {
  if (high.IsKnown()) {
    if (low.IsKnown()) return KnownValue(static_cast<std::uint32_t>(high.value) << 8 | low.value);
    if (low.kind == ValueKind::Indexed) {
      return IndexedValue((static_cast<std::uint32_t>(high.value) << 8) + low.value, low.step,
                          low.aux);
    }
    if (low.kind == ValueKind::Unknown) {
      return IndexedValue(static_cast<std::uint32_t>(high.value) << 8, 1, low.aux);
    }
    return kUnknownValue;
  }
  if (high.kind == ValueKind::PairHigh && low.kind == ValueKind::Indexed) return low;
  if (high.kind == ValueKind::TableByte && low.kind == ValueKind::TableByte &&
      high.step == low.step && high.value == static_cast<std::uint16_t>(low.value + 1)) {
    return {low.value, ValueKind::TableWord, low.step, low.aux};
  }
  return kUnknownValue;
}

inline Value ReadPair(const CpuState& state, Pair pair) {
  const int high = pair * 2;
  return PairValue(state.r[high], state.r[high + 1]);
}

// Puts a 16-bit value into a pair (not sp).
inline void WritePair(CpuState& state, Pair pair, const Value& value) {
  Value& high = state.r[pair * 2];
  Value& low = state.r[pair * 2 + 1];
  switch (value.kind) {
    case ValueKind::Known:
      high = KnownValue(value.value >> 8);
      low = KnownValue(value.value & 0xFF);
      return;
    case ValueKind::Indexed:
      low = value;
      high = {0, ValueKind::PairHigh, 0, 0};
      return;
    case ValueKind::TableWord:
      low = {value.value, ValueKind::TableByte, value.step, value.aux};
      high = {static_cast<std::uint16_t>(value.value + 1), ValueKind::TableByte, value.step,
              value.aux};
      return;
    default:
      high = kUnknownValue;
      low = kUnknownValue;
      return;
  }
}

// A 16-bit value plus a constant.
inline Value AddConstant(const Value& value, int delta) {
  if (value.kind == ValueKind::Known) return KnownValue(static_cast<std::uint32_t>(value.value + delta));
  if (value.kind == ValueKind::Indexed) {
    return IndexedValue(static_cast<std::uint32_t>(value.value + delta), value.step, value.aux);
  }
  return kUnknownValue;
}

}  // namespace gbtrox
