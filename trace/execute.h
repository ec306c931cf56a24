// One instruction's effect on the tracer's registers, flags and memory, by
// the rows of kEffectTable. The memory is a policy: the walk's knows the
// ROM and the bank register; a simulation's also keeps what it wrote to RAM
// and the stack.
//
// A Memory has:
//   Value Read(std::uint16_t address, const CpuState&)
//   void Write(std::uint16_t address, const Value& byte, CpuState&)
//   void Push(CpuState&, const Value& word)
//   Value Pop(CpuState&)
//   void MoveStack(CpuState&, int delta)      // add sp / inc sp / dec sp
//   void SetStack(CpuState&, const Value& sp) // ld sp,nn and ld sp,hl
//   void EnableInterrupts()
#pragma once

#include <cstdint>

#include "trace/cpu_state.h"
#include "trace/effects.h"

namespace gbtrox {

namespace execute_detail {

inline Flag FlagOf(bool set) { return set ? Flag::Set : Flag::Clear; }

// Every call drops the carry's meaning, so a caller that wants to record one must set it after
// this call, not before.
inline void SetFlags(Flags& flags, Flag z, Flag c) {
  flags.z = z;
  flags.c = c;
  flags.meaning = CarryMeaning::None;
}

// A limit is exclusive, one above the largest value, and 0 stands for no limit known.
inline Value Unknown8(std::uint32_t limit = 0) { return BoundedValue(limit); }

// A byte of the arithmetic seen as an index: a known value is a constant,
// an unknown one the index itself.
inline bool AsIndexed(const Value& v, std::uint32_t& constant, std::uint32_t& step,
                      std::uint32_t& limit) {
  // A kind outside these three returns false and leaves the three outputs unset, so they may be
  // read only after a true result.
  switch (v.kind) {
    case ValueKind::Known: constant = v.value; step = 0; limit = 0; return true;
    case ValueKind::Indexed: constant = v.value; step = v.step; limit = v.aux; return true;
    case ValueKind::Unknown: constant = 0; step = 1; limit = v.aux; return true;
    default: return false;
  }
}

// Both limits hold at once, so the smaller one wins, but 0 means no limit and must not win as the
// smallest: 0 and 5 give 5, 8 and 5 give 5.
inline std::uint32_t JoinLimits(std::uint32_t a, std::uint32_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return a < b ? a : b;
}

// add a,x where one side is not known: a table's index. Two unknown bytes
// are one index only when they are the same register (add a,a).
inline Value AddIndexed(const Value& a, const Value& b, bool same_register) {
  std::uint32_t ca, sa, la, cb, sb, lb;
  if (!AsIndexed(a, ca, sa, la) || !AsIndexed(b, cb, sb, lb)) return kUnknownValue;
  // The result has room for one index only, so an unknown byte plus an indexed one from another
  // register is given up, here and in the mirrored test below.
  if (!same_register && a.kind == ValueKind::Unknown && b.kind != ValueKind::Known) {
    return kUnknownValue;
  }
  if (!same_register && b.kind == ValueKind::Unknown && a.kind != ValueKind::Known) {
    return kUnknownValue;
  }
  // With a unknown and limited to 4, add a,a gives constant 0, step 2, limit 4. A following add
  // a,5 gives constant 5, step 2 and the same limit, since a known byte brings step 0 and no
  // limit.
  return IndexedValue(ca + cb, sa + sb, JoinLimits(la, lb));
}

// Returns the new value of a and updates the flags, going from nothing known, through both sides
// known, to the mixed cases. b_register is the operand's code, or kImmediateOperand, and lets a
// compare remember which register it tested.
inline Value Alu(std::uint8_t operation, const Value& a, const Value& b, bool same_register,
                 std::uint8_t b_register, Flags& flags) {
  // The most common case first: nothing known of either side.
  if (a.kind == ValueKind::Unknown && b.kind == ValueKind::Unknown && !same_register &&
      operation != kAnd && operation != kCp) {
    SetFlags(flags, Flag::Unknown,
             operation >= kXor ? Flag::Clear : Flag::Unknown);  // xor, or clear the carry
    return Unknown8();
  }
  // From here both bytes are exact, so the result and both flags can be computed. Only adc and sbc
  // may still fail, when the carry going in is unknown.
  if (a.IsKnown() && b.IsKnown()) {
    const unsigned x = a.value & 0xFF;
    const unsigned y = b.value & 0xFF;
    const bool carry_known = flags.c == Flag::Clear || flags.c == Flag::Set;
    const unsigned carry = flags.c == Flag::Set ? 1 : 0;
    unsigned result = 0;
    switch (operation) {
      // The sum is kept wider than a byte so that the carry shows: 0xF0 + 0x20 is 0x110, which
      // sets the carry, clears z and leaves 0x10 after the mask at the end.
      case kAdd: result = x + y; SetFlags(flags, FlagOf((result & 0xFF) == 0), FlagOf(result > 0xFF)); break;
      case kAdc:
        if (!carry_known) { SetFlags(flags, Flag::Unknown, Flag::Unknown); return Unknown8(); }
        result = x + y + carry;
        SetFlags(flags, FlagOf((result & 0xFF) == 0), FlagOf(result > 0xFF));
        break;
      case kSub:
      // The subtraction may wrap below zero, so the carry comes from comparing the operands: 3 - 5
      // leaves 0xFE after the mask, with the carry set.
      case kCp: result = x - y; SetFlags(flags, FlagOf(x == y), FlagOf(x < y)); break;
      case kSbc:
        if (!carry_known) { SetFlags(flags, Flag::Unknown, Flag::Unknown); return Unknown8(); }
        result = x - y - carry;
        // y + carry is not cut to a byte, so y 0xFF with the carry set becomes 0x100 and borrows
        // for every x. With x and y both 5 and the carry set, the result is 0xFF and the carry is
        // set.
        SetFlags(flags, FlagOf((result & 0xFF) == 0), FlagOf(x < y + carry));
        break;
      case kAnd: result = x & y; SetFlags(flags, FlagOf(result == 0), Flag::Clear); break;
      case kXor: result = x ^ y; SetFlags(flags, FlagOf(result == 0), Flag::Clear); break;
      case kOr: result = x | y; SetFlags(flags, FlagOf(result == 0), Flag::Clear); break;
    }
    // A compare hands back a itself, so the caller can store the result in a for all eight
    // operations.
    return operation == kCp ? a : KnownValue(result & 0xFF);
  }
  switch (operation) {
    case kAdd: {
      const Value sum = AddIndexed(a, b, same_register);
      SetFlags(flags, Flag::Unknown, Flag::Unknown);
      // ConditionHolds reads this mark to treat the unknown carry as clear, so a branch on an
      // index's overflow is decided rather than left open.
      if (sum.kind == ValueKind::Indexed) flags.meaning = CarryMeaning::IndexCarry;
      return sum;
    }
    case kSub:
    case kCp:
      // A register compared with or subtracted from itself gives zero without a borrow, whatever
      // it holds.
      SetFlags(flags, same_register ? Flag::Set : Flag::Unknown,
               same_register ? Flag::Clear : Flag::Unknown);
      // Immediates and the byte at hl are kept out because NarrowIndex later uses meaning_register
      // as an index into state.r. After ld a,4 and cp b, a set carry says b > 4 and a clear one
      // says b is at most 4.
      if (a.IsKnown() && b_register != kImmediateOperand && b_register != kAtHl &&
          b.kind == ValueKind::Unknown) {
        flags.meaning = CarryMeaning::Above;  // carry: b > a
        flags.meaning_register = b_register;
        flags.bound = a.value & 0xFF;
      } else if (operation == kCp && b.IsKnown() && a.kind == ValueKind::Unknown) {
        flags.meaning = CarryMeaning::Below;  // carry: a < b
        flags.meaning_register = kA;
        flags.bound = b.value & 0xFF;
      }
      if (operation == kCp) return a;
      return same_register ? KnownValue(0) : Unknown8();
    case kAnd: {
      SetFlags(flags, Flag::Unknown, Flag::Clear);
      // and a leaves the value as it was, so what is known of it, such as an index's limit,
      // survives this common test for zero.
      if (same_register) return a;
      const Value& mask = a.IsKnown() ? a : b;
      // A masked byte can't exceed the mask, so and 3 gives an unknown value with limit 4, even if
      // the other side had no limit.
      if (mask.IsKnown()) return Unknown8((mask.value & 0xFF) + 1u);
      return Unknown8();
    }
    case kXor:
      // xor a is the usual way to zero a, so it gives a known 0 even when a was unknown.
      if (same_register) {
        SetFlags(flags, Flag::Set, Flag::Clear);
        return KnownValue(0);
      }
      SetFlags(flags, Flag::Unknown, Flag::Clear);
      return Unknown8();
    case kOr:
      SetFlags(flags, Flag::Unknown, Flag::Clear);
      return same_register ? a : Unknown8();
    default:  // adc, sbc
      SetFlags(flags, Flag::Unknown, Flag::Unknown);
      return Unknown8();
  }
}

// The byte at a 16-bit address value: memory when the address is known, a
// table's byte when it is a ROM table's address plus a multiple of an index.
template <class Memory>
Value ReadAt(Memory& memory, const CpuState& state, const Value& address) {
  if (address.IsKnown()) return memory.Read(address.value, state);
  // Only addresses below 0x8000, the cartridge ROM, become a table's byte. The result keeps the
  // table's address, the step and the index's limit, so the entries can still be found from the
  // value.
  if (address.kind == ValueKind::Indexed && address.value < 0x8000) {
    return {address.value, ValueKind::TableByte, address.step, address.aux};
  }
  return kUnknownValue;
}

// A store reaches the memory policy only when its address is known exactly. An indexed address is
// not enough, and the policy is not told of such a store.
template <class Memory>
void WriteAt(Memory& memory, CpuState& state, const Value& address, const Value& byte) {
  if (address.IsKnown()) memory.Write(address.value, byte, state);
}

// Code 6 has no slot of its own in the operand encoding: it stands for the byte hl points at, so
// this read may go to the memory policy.
template <class Memory>
Value ReadRegister(Memory& memory, const CpuState& state, unsigned code) {
  if (code == kAtHl) return ReadAt(memory, state, ReadPair(state, kHl));
  return state.r[code];
}

// The address is taken from hl at the time of the write, so an instruction that reads and writes
// the byte at hl must not change hl in between.
template <class Memory>
void WriteRegister(Memory& memory, CpuState& state, unsigned code, const Value& value) {
  if (code == kAtHl) {
    WriteAt(memory, state, ReadPair(state, kHl), value);
  } else {
    state.r[code] = value;
  }
}

// Only z is updated, since inc and dec on a byte leave the carry alone on this processor. The
// carry's meaning therefore stays too. A known value wraps: 0xFF + 1 gives 0 with z set, 0 - 1
// gives 0xFF.
inline Value IncDec8(const Value& v, int delta, Flags& flags) {
  if (v.IsKnown()) {
    const unsigned result = (v.value + delta) & 0xFF;
    flags.z = FlagOf(result == 0);
    return KnownValue(result);
  }
  flags.z = Flag::Unknown;
  // A constant added to an indexed value moves its base only; the step and the limit on the index
  // still hold.
  if (v.kind == ValueKind::Indexed) return IndexedValue(v.value + delta, v.step, v.aux);
  return kUnknownValue;
}

// The operation numbers are bits 3-5 of a CB opcode, and 0 to 3 also match the rows of rlca, rrca,
// rla and rra. `known` turns false only for rl and rr with an unknown carry, because that carry
// becomes a bit of the result.
inline Value RotateKnown(unsigned operation, unsigned x, Flags& flags, bool& known) {
  const bool carry_in = flags.c == Flag::Set;
  const bool carry_known = flags.c != Flag::Unknown;
  unsigned result = 0;
  bool carry_out = false;
  known = true;
  switch (operation) {
    case 0: result = (x << 1 | x >> 7) & 0xFF; carry_out = x & 0x80; break;          // rlc
    // The bit that leaves one end comes in at the other and is also the carry: 0x81 gives 0xC0
    // with the carry set.
    case 1: result = (x >> 1 | x << 7) & 0xFF; carry_out = x & 1; break;             // rrc
    case 2: result = (x << 1 | (carry_in ? 1 : 0)) & 0xFF; carry_out = x & 0x80;     // rl
      known = carry_known; break;
    case 3: result = x >> 1 | (carry_in ? 0x80 : 0); carry_out = x & 1;              // rr
      known = carry_known; break;
    case 4: result = (x << 1) & 0xFF; carry_out = x & 0x80; break;                   // sla
    // The sign bit is kept while the rest moves down: 0x82 gives 0xC1 with the carry clear.
    case 5: result = (x >> 1) | (x & 0x80); carry_out = x & 1; break;                // sra
    case 6: result = (x << 4 | x >> 4) & 0xFF; carry_out = false; break;             // swap
    default: result = x >> 1; carry_out = x & 1; break;                              // srl
  }
  if (!known) {
    SetFlags(flags, Flag::Unknown, Flag::Unknown);
    return kUnknownValue;
  }
  SetFlags(flags, FlagOf(result == 0), FlagOf(carry_out));
  return KnownValue(result);
}

// The top two bits of cb choose the group (rotates and shifts, bit, res, set), the middle three
// the operation or bit number, the low three the register. The operand is read once, before any
// flag or register changes.
template <class Memory>
void ExecuteCb(Memory& memory, CpuState& state, std::uint8_t cb) {
  const unsigned code = cb & 7;
  const unsigned bit = (cb >> 3) & 7;
  const Value v = ReadRegister(memory, state, code);
  switch (cb >> 6) {
    case 0: {
      bool known = false;
      Value result = kUnknownValue;
      if (v.IsKnown()) {
        result = RotateKnown(bit, v.value & 0xFF, state.flags, known);
      } else {
        // Operation 6 is swap, which clears the carry whatever the byte; for the others the carry
        // depends on the unknown bits.
        SetFlags(state.flags, Flag::Unknown, bit == 6 ? Flag::Clear : Flag::Unknown);
      }
      WriteRegister(memory, state, code, result);
      return;
    }
    case 1:  // bit: z only
      // Bit tests set z when the tested bit is 0. The carry and its meaning are left alone, so an
      // earlier compare can still decide a later branch.
      state.flags.z = v.IsKnown() ? FlagOf(((v.value >> bit) & 1) == 0) : Flag::Unknown;
      return;
    case 2:
      WriteRegister(memory, state, code,
                    v.IsKnown() ? KnownValue(v.value & ~(1u << bit) & 0xFF) : kUnknownValue);
      return;
    default:
      WriteRegister(memory, state, code,
                    v.IsKnown() ? KnownValue((v.value | 1u << bit) & 0xFF) : kUnknownValue);
      return;
  }
}

// add hl,rr. As with bytes, an unknown pair added to a known one, or to
// itself (add hl,hl), is taken as a table's index.
inline Value AddHl(const Value& hl, const Value& other, bool same_pair, Flags& flags) {
  // The old meaning goes first because the carry is rewritten on every path. z is not touched, as
  // add hl,rr leaves it alone.
  flags.meaning = CarryMeaning::None;
  if (hl.IsKnown() && other.IsKnown()) {
    const std::uint32_t sum = static_cast<std::uint32_t>(hl.value) + other.value;
    flags.c = FlagOf(sum > 0xFFFF);
    return KnownValue(sum & 0xFFFF);
  }
  flags.c = Flag::Unknown;
  // An unknown hl doubled becomes constant 0 with step 2, the index of a table of words. Plus a
  // known 0x4000 it becomes constant 0x4000 with step 1.
  if (hl.kind == ValueKind::Unknown && (same_pair || other.IsKnown())) {
    flags.meaning = CarryMeaning::IndexCarry;
    return same_pair ? IndexedValue(0, 2, hl.aux) : IndexedValue(other.value, 1, hl.aux);
  }
  if (other.kind == ValueKind::Unknown && hl.IsKnown()) {
    flags.meaning = CarryMeaning::IndexCarry;
    return IndexedValue(hl.value, 1, other.aux);
  }
  const bool hl_indexable = hl.IsKnown() || hl.kind == ValueKind::Indexed;
  const bool other_indexable = other.IsKnown() || other.kind == ValueKind::Indexed;
  if (!hl_indexable || !other_indexable) return kUnknownValue;
  // A known side adds nothing to the step, only to the constant: hl with constant 0 and step 2,
  // plus a known 0x4000, gives constant 0x4000 and step 2, which ReadAt can turn into a table's
  // byte.
  const std::uint32_t step = (hl.IsKnown() ? 0u : hl.step) + (other.IsKnown() ? 0u : other.step);
  const std::uint32_t limit = JoinLimits(hl.Limit(), other.Limit());
  flags.meaning = CarryMeaning::IndexCarry;
  return IndexedValue(static_cast<std::uint32_t>(hl.value) + other.value, step, limit);
}

}  // namespace execute_detail

// The effect of the instruction whose bytes are at `bytes` (opcode and up
// to two operands); control flow is the caller's.
template <class Memory>
void Execute(CpuState& state, Memory& memory, const std::uint8_t* bytes) {
  using namespace execute_detail;
  const EffectRow& row = kEffectTable[bytes[0]];
  // Both operand bytes are read whatever the opcode's length, so the caller must supply three
  // readable bytes even for a one-byte instruction. The low byte comes first: 34 12 makes 0x1234.
  const std::uint16_t word = static_cast<std::uint16_t>(bytes[1] | bytes[2] << 8);
  Flags& flags = state.flags;
  switch (row.effect) {
    case Effect::None:
      return;
    case Effect::Load:
      WriteRegister(memory, state, row.x, ReadRegister(memory, state, row.y));
      return;
    case Effect::LoadImm8:
      WriteRegister(memory, state, row.x, KnownValue(bytes[1]));
      return;
    case Effect::LoadImm16:
      // Pair code 3 means sp here but af in push and pop. Changes to sp go through the memory
      // policy, which is the one that models the stack.
      if (row.x == kSpOrAf) {
        memory.SetStack(state, KnownValue(word));
      } else {
        WritePair(state, static_cast<Pair>(row.x), KnownValue(word));
      }
      return;
    case Effect::Inc8:
    case Effect::Dec8: {
      const Value v = ReadRegister(memory, state, row.x);
      WriteRegister(memory, state, row.x, IncDec8(v, row.effect == Effect::Inc8 ? 1 : -1, flags));
      return;
    }
    case Effect::Inc16:
    case Effect::Dec16: {
      const int delta = row.effect == Effect::Inc16 ? 1 : -1;
      if (row.x == kSpOrAf) {
        memory.MoveStack(state, delta);
      } else {
        const Pair pair = static_cast<Pair>(row.x);
        // Unlike the byte forms, the 16-bit inc and dec change no flags, so none are passed on.
        WritePair(state, pair, AddConstant(ReadPair(state, pair), delta));
      }
      return;
    }
    case Effect::AddHl: {
      const Value other =
          row.x == kSpOrAf ? (state.sp_known ? KnownValue(state.sp) : kUnknownValue)
                           : ReadPair(state, static_cast<Pair>(row.x));
      WritePair(state, kHl, AddHl(ReadPair(state, kHl), other, row.x == kHl, flags));
      return;
    }
    case Effect::Alu: {
      const Value b = row.y == kImmediateOperand ? KnownValue(bytes[1])
                                                 : ReadRegister(memory, state, row.y);
      // The operand was copied into b before a is replaced, and code 7 as the operand means a with
      // itself, which Alu can often settle without knowing the value.
      state.r[kA] = Alu(row.x, state.r[kA], b, row.y == kA, row.y, flags);
      return;
    }
    case Effect::LoadAFrom:
    case Effect::StoreATo: {
      // Pointers 2 and 3 are both hl, and differ only in the step taken after the access.
      const Pair pointer = row.x >= 2 ? kHl : static_cast<Pair>(row.x);
      const Value address = ReadPair(state, pointer);
      if (row.effect == Effect::LoadAFrom) {
        state.r[kA] = ReadAt(memory, state, address);
      } else {
        WriteAt(memory, state, address, state.r[kA]);
      }
      // hl moves from the address saved above, after the access has used it, so ld a,(hl+) reads
      // the old address.
      if (row.x >= 2) WritePair(state, kHl, AddConstant(address, row.x == 2 ? 1 : -1));
      return;
    }
    case Effect::LoadAAbs:
      state.r[kA] = memory.Read(word, state);
      return;
    case Effect::StoreAAbs:
      memory.Write(word, state.r[kA], state);
      return;
    case Effect::LoadAHigh:
      state.r[kA] = memory.Read(static_cast<std::uint16_t>(0xFF00 | bytes[1]), state);
      return;
    case Effect::StoreAHigh:
      memory.Write(static_cast<std::uint16_t>(0xFF00 | bytes[1]), state.r[kA], state);
      return;
    case Effect::LoadAHighC:
    case Effect::StoreAHighC: {
      const Value& c = state.r[kC];
      if (row.effect == Effect::LoadAHighC) {
        state.r[kA] = c.IsKnown() ? memory.Read(static_cast<std::uint16_t>(0xFF00 | c.value), state)
                                  : kUnknownValue;
      } else if (c.IsKnown()) {
        memory.Write(static_cast<std::uint16_t>(0xFF00 | c.value), state.r[kA], state);
      }
      return;
    }
    case Effect::RotateA: {
      bool known = false;
      const Value& a = state.r[kA];
      if (a.IsKnown()) {
        state.r[kA] = RotateKnown(row.x, a.value & 0xFF, flags, known);
        // The CB forms set z from the result, so RotateKnown's z has to be overridden here.
        if (known) flags.z = Flag::Clear;  // rlca and its kind clear z
      } else {
        state.r[kA] = kUnknownValue;
        SetFlags(flags, Flag::Clear, Flag::Unknown);
      }
      return;
    }
    case Effect::Daa:
      // The real result depends on the half-carry and subtract flags, which the flag updates here
      // don't record, so nothing is claimed of a, z or the carry.
      state.r[kA] = kUnknownValue;
      SetFlags(flags, Flag::Unknown, Flag::Unknown);
      return;
    case Effect::Cpl:
      state.r[kA] = state.r[kA].IsKnown() ? KnownValue(~state.r[kA].value & 0xFF) : kUnknownValue;
      return;
    case Effect::Scf:
      // z is passed back unchanged; the call also drops the carry's meaning, as the carry no
      // longer comes from a compare or an index.
      SetFlags(flags, flags.z, Flag::Set);
      return;
    case Effect::Ccf:
      // The meaning must go even when the carry stays unknown: the carry is now inverted, and
      // NarrowIndex would apply an old compare to the wrong way of the branch.
      SetFlags(flags, flags.z,
               flags.c == Flag::Unknown ? Flag::Unknown
                                        : (flags.c == Flag::Set ? Flag::Clear : Flag::Set));
      return;
    case Effect::Push:
      if (row.x == kSpOrAf) {
        memory.Push(state, state.r[kA].IsKnown() ? KnownValue(state.r[kA].value << 8) : kUnknownValue);
      } else {
        memory.Push(state, ReadPair(state, static_cast<Pair>(row.x)));
      }
      return;
    case Effect::Pop: {
      const Value v = memory.Pop(state);
      if (row.x == kSpOrAf) {
        // Only the high byte is a. The flags are not rebuilt from the low byte, so a branch right
        // after pop af is left open both ways.
        state.r[kA] = v.IsKnown() ? KnownValue(v.value >> 8) : kUnknownValue;
        SetFlags(flags, Flag::Unknown, Flag::Unknown);
      } else {
        WritePair(state, static_cast<Pair>(row.x), v);
      }
      return;
    }
    case Effect::AddSp:
      // The operand is signed: 0xFE moves sp by -2.
      memory.MoveStack(state, static_cast<std::int8_t>(bytes[1]));
      SetFlags(flags, Flag::Clear, Flag::Unknown);
      return;
    case Effect::LoadHlSp:
      WritePair(state, kHl,
                state.sp_known ? KnownValue(state.sp + static_cast<std::int8_t>(bytes[1]))
                               : kUnknownValue);
      SetFlags(flags, Flag::Clear, Flag::Unknown);
      return;
    case Effect::LoadSpHl:
      memory.SetStack(state, ReadPair(state, kHl));
      return;
    case Effect::StoreSp:
      return;
    case Effect::EnableInterrupts:
      // Both ei and reti have this effect; the return that reti makes is left to the caller.
      memory.EnableInterrupts();
      return;
    case Effect::Cb:
      ExecuteCb(memory, state, bytes[1]);
      return;
  }
}

// The condition of a conditional jump, call or return (bits 3-4 of the
// opcode: nz, z, nc, c) as the flags know it. A carry that comes from
// adding a table's index counts as clear.
inline Flag ConditionHolds(std::uint8_t opcode, const Flags& flags) {
  const unsigned condition = (opcode >> 3) & 3;
  Flag flag = condition < 2 ? flags.z : flags.c;
  if (condition >= 2 && flag == Flag::Unknown && flags.meaning == CarryMeaning::IndexCarry) {
    flag = Flag::Clear;
  }
  if (flag == Flag::Unknown) return Flag::Unknown;
  const bool set = flag == Flag::Set;
  const bool wants_set = (condition & 1) != 0;
  return set == wants_set ? Flag::Set : Flag::Clear;
}

// What a compare before a conditional branch says of the index on each
// way: `taken` says which way the state goes.
inline void NarrowIndex(std::uint8_t opcode, bool taken, CpuState& state) {
  const unsigned condition = (opcode >> 3) & 3;
  if (condition < 2) return;
  const Flags& flags = state.flags;
  // jr c taken and jr nc not taken both mean that the carry is set.
  const bool carry = (condition == 3) == taken;  // the carry on this way
  std::uint32_t limit = 0;
  if (flags.meaning == CarryMeaning::Below && carry) limit = flags.bound;
  // The bound itself is still possible on this way, hence the + 1: with a at 4, cp b and no carry,
  // b is at most 4 and its limit is 5. After cp 5 with the carry set, the line above gives a the
  // limit 5 directly.
  if (flags.meaning == CarryMeaning::Above && !carry) limit = flags.bound + 1u;
  if (limit == 0) return;
  Value& v = state.r[flags.meaning_register];
  // A value known by now needs no limit, and for other kinds aux is not touched. A tighter limit
  // already there is kept.
  if (v.kind == ValueKind::Unknown || v.kind == ValueKind::Indexed) {
    v.aux = execute_detail::JoinLimits(v.aux, limit);
  }
}

}  // namespace gbtrox
