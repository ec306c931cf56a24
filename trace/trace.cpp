#include "trace/trace.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "decoder/bank_address.h"
#include "decoder/decoder.h"
#include "decoder/tables.h"
#include "trace/bank_select.h"
#include "trace/register_effects.h"

namespace gbtrox {

namespace {

// The cartridge header after the entry point's four bytes; never code.
constexpr std::uint32_t kHeaderFirst = 0x0104;
constexpr std::uint32_t kHeaderLast = 0x014F;
constexpr std::uint32_t kCartridgeTypeOffset = 0x0147;
constexpr std::uint32_t kEntryPoint = 0x0100;
constexpr std::uint32_t kLastVector = 0x60;
constexpr std::uint8_t kUnusedVectorFill = 0xFF;
constexpr std::int32_t kUnknownValue = -1;

bool InHeader(std::uint32_t offset) { return offset >= kHeaderFirst && offset <= kHeaderLast; }

constexpr std::uint32_t kBank = static_cast<std::uint32_t>(kBankSize);

std::uint16_t CpuAddressOf(std::uint32_t offset) { return BankAddressOf(offset).address; }

// What the tracer knows on one path: a and hl where a constant was loaded
// into them, and the bank the path last selected.
struct PathState {
  std::int32_t a = kUnknownValue;
  std::int32_t hl = kUnknownValue;
  std::int32_t bank = kUnknownBank;
};

struct PathStart {
  std::uint32_t offset;
  PathState state;
};

class Tracer {
 public:
  Tracer(std::span<const std::uint8_t> rom, TraceResult& result)
      : rom_(rom),
        size_(static_cast<std::uint32_t>(rom.size())),
        map_(result.code_map),
        result_(result),
        rule_(BankSelectRuleFor(rom.size() > kCartridgeTypeOffset ? rom[kCartridgeTypeOffset]
                                                                  : std::uint8_t{0})),
        bank_count_((static_cast<std::uint64_t>(rom.size()) + kBank - 1) / kBank) {}

  void AddEntry(std::uint32_t offset) {
    if (offset < size_) worklist_.push_back({offset, PathState{}});
  }

  void Run() {
    while (!worklist_.empty()) {
      const PathStart start = worklist_.back();
      worklist_.pop_back();
      WalkPath(start.offset, start.state);
    }
  }

 private:
  void Report(TraceFindingKind kind, std::uint32_t offset, std::uint16_t target = 0,
              std::int32_t bank = 0) {
    result_.findings.push_back({kind, offset, target, bank});
  }

  // Decodes one path until it ends, queueing the targets of its jumps and
  // calls as paths of their own.
  void WalkPath(std::uint32_t offset, PathState state) {
    for (;;) {
      if (map_.IsCode(offset)) {
        if (map_.IsStart(offset)) return;  // walked already
        return Report(TraceFindingKind::Overlap, offset);
      }
      if (InHeader(offset)) return Report(TraceFindingKind::IntoHeader, offset);
      const std::uint8_t opcode = rom_[offset];
      const OpcodeEntry& entry = PrimaryTable[opcode];
      if (entry.Flow == FlowKind::Undefined) return Report(TraceFindingKind::UndefinedOpcode, offset);
      const std::uint32_t length = detail::kLengths[opcode];
      const std::uint32_t end = EndOfBankOrFile(offset);
      if (offset + length > end) return Report(TraceFindingKind::CutInstruction, offset);
      // The first of the instruction's other bytes that is code already,
      // or in the header: the earlier one ends the path, code first.
      const std::uint32_t code_at = map_.FirstCodeAfter(offset, length);
      const std::uint32_t header_at = offset < kHeaderFirst ? kHeaderFirst - offset : length;
      if (code_at < length || header_at < length) [[unlikely]] {
        return Report(code_at <= header_at ? TraceFindingKind::Overlap : TraceFindingKind::IntoHeader,
                      offset);
      }
      map_.MarkInstruction(offset, length);
      ApplyEffects(kRegisterEffects[opcode], offset, state);

      if (!FollowFlow(entry, offset, state)) return;
      const std::uint32_t next = offset + length;
      if (next < end && !(entry.Flow == FlowKind::Halt && !MayBeCode(next))) {
        offset = next;
        continue;
      }
      if (entry.Flow != FlowKind::Halt) Follow(offset, CpuAddressOf(next - 1) + 1, state);
      return;
    }
  }

  // Queues the target of a jump, call or restart; false where the path
  // does not go on to the next instruction.
  bool FollowFlow(const OpcodeEntry& entry, std::uint32_t offset, PathState& state) {
    switch (entry.Flow) {
      case FlowKind::None:
      case FlowKind::Halt:
      case FlowKind::ConditionalReturn:
        return true;
      case FlowKind::Jump:
        Follow(offset, TargetOf(offset), state);
        return false;
      case FlowKind::ConditionalJump:
        Follow(offset, TargetOf(offset), state);
        return true;
      case FlowKind::Call:
      case FlowKind::ConditionalCall:
        Follow(offset, TargetOf(offset), state);
        ForgetRegistersAfterCall(state);
        return true;
      case FlowKind::Restart:
        Follow(offset, entry.Vector, state);
        ForgetRegistersAfterCall(state);
        // rst 38 at 0038, the fill of erased ROM, calls itself for ever.
        return entry.Vector != CpuAddressOf(offset);
      default:  // Return, JumpIndirect, Stop, Undefined
        return false;
    }
  }

  // A callee may leave anything in a and hl; the bank it selected, though,
  // is taken to be the one the caller had, as callees that switch banks
  // usually switch back.
  static void ForgetRegistersAfterCall(PathState& state) {
    state.a = kUnknownValue;
    state.hl = kUnknownValue;
  }

  std::uint16_t TargetOf(std::uint32_t offset) const {
    const std::uint8_t opcode = rom_[offset];
    if (PrimaryTable[opcode].Operand == OperandKind::Relative8) {
      const auto displacement = static_cast<std::int8_t>(rom_[offset + 1]);
      return static_cast<std::uint16_t>(CpuAddressOf(offset) + 2 + displacement);
    }
    return Word(offset + 1);
  }

  std::uint16_t Word(std::uint32_t offset) const {
    return static_cast<std::uint16_t>(rom_[offset] | rom_[offset + 1] << 8);
  }

  std::uint32_t EndOfBankOrFile(std::uint32_t offset) const {
    const std::uint64_t bank_end = (static_cast<std::uint64_t>(offset) / kBank + 1) * kBank;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bank_end, size_));
  }

  // After halt the CPU goes on once an interrupt has been served; the byte
  // after it is taken as code unless it is in the header or undefined.
  bool MayBeCode(std::uint32_t offset) const {
    return !InHeader(offset) && PrimaryTable[rom_[offset]].Flow != FlowKind::Undefined;
  }

  void ApplyEffects(const RegisterEffects& effects, std::uint32_t offset, PathState& state) const {
    switch (effects.write) {
      case MemoryWrite::None:
        break;
      case MemoryWrite::AToAbsolute:
        state.bank = BankAfterWrite(rule_, state.bank, Word(offset + 1), state.a);
        break;
      case MemoryWrite::ImmediateAtHl:
        if (state.hl != kUnknownValue) {
          state.bank = BankAfterWrite(rule_, state.bank, static_cast<std::uint16_t>(state.hl),
                                      rom_[offset + 1]);
        }
        break;
      case MemoryWrite::AAtHl:
      case MemoryWrite::OtherAtHl:
        if (state.hl != kUnknownValue) {
          const std::int32_t value = effects.write == MemoryWrite::AAtHl ? state.a : kUnknownValue;
          state.bank =
              BankAfterWrite(rule_, state.bank, static_cast<std::uint16_t>(state.hl), value);
        }
        break;
    }
    if (effects.a == RegisterEffect::Immediate) state.a = rom_[offset + 1];
    if (effects.a == RegisterEffect::Changes) state.a = kUnknownValue;
    if (effects.hl == RegisterEffect::Immediate) state.hl = Word(offset + 1);
    if (effects.hl == RegisterEffect::Changes) state.hl = kUnknownValue;
  }

  // Queues the path at a CPU address, reached from the instruction at from.
  void Follow(std::uint32_t from, std::uint16_t target, const PathState& state) {
    std::int32_t bank = 0;
    if (target >= kSwitchedBankEnd) {
      ++result_.ram_targets;
      return;
    }
    if (target >= kSwitchedBankBase) {
      bank = static_cast<std::int32_t>(BankOf(from));
      if (bank == 0) {
        if (bank_count_ <= 2) {
          bank = 1;  // the only bank there is: no selection needed
        } else if (state.bank != kUnknownBank) {
          bank = state.bank;
        } else {
          return Report(TraceFindingKind::UnknownBank, from, target);
        }
      }
    }
    std::uint32_t offset = 0;
    if (!RomOffsetOf(bank, target, offset) || offset >= size_) {
      return Report(TraceFindingKind::OutsideRom, from, target, bank);
    }
    if (!map_.IsStart(offset)) worklist_.push_back({offset, state});
  }

  std::span<const std::uint8_t> rom_;
  std::uint32_t size_;
  TraceCodeMap& map_;
  TraceResult& result_;
  const BankSelectRule& rule_;
  std::uint64_t bank_count_;
  std::vector<PathStart> worklist_;
};

void SortAndCount(TraceResult& result) {
  auto& findings = result.findings;
  const auto key = [](const TraceFinding& f) { return std::tuple(f.offset, f.kind, f.target); };
  std::sort(findings.begin(), findings.end(),
            [&](const TraceFinding& a, const TraceFinding& b) { return key(a) < key(b); });
  findings.erase(std::unique(findings.begin(), findings.end(),
                             [&](const TraceFinding& a, const TraceFinding& b) {
                               return key(a) == key(b);
                             }),
                 findings.end());
  for (const TraceFinding& finding : findings) {
    if (finding.kind == TraceFindingKind::UndefinedOpcode) ++result.undefined_opcodes;
    if (finding.kind == TraceFindingKind::UnknownBank ||
        finding.kind == TraceFindingKind::OutsideRom) {
      ++result.unresolved_paths;
    }
  }
  result.code_bytes = static_cast<std::uint64_t>(result.code_map.code().Count());
  result.data_bytes = result.code_map.size() - result.code_bytes;
}

std::string Hex(std::uint64_t value, int digits) {
  char text[20];
  return std::string(text, WriteHex(value, digits, text));
}

std::string Count(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

bool RomOffsetOf(std::int32_t bank, std::uint16_t address, std::uint32_t& offset) {
  if (bank < 0 || address >= kSwitchedBankEnd) return false;
  if (address < kSwitchedBankBase) {
    if (bank != 0) return false;
    offset = address;
    return true;
  }
  if (bank == 0) return false;
  const std::uint64_t at = static_cast<std::uint64_t>(bank) * kBank + (address - kSwitchedBankBase);
  if (at > UINT32_MAX) return false;
  offset = static_cast<std::uint32_t>(at);
  return true;
}

std::vector<std::uint32_t> CartridgeEntryPoints(std::span<const std::uint8_t> rom) {
  std::vector<std::uint32_t> entries;
  if (rom.size() > kEntryPoint) entries.push_back(kEntryPoint);
  for (std::uint32_t vector = 0; vector <= kLastVector && vector < rom.size(); vector += 8) {
    if (rom[vector] != kUnusedVectorFill) entries.push_back(vector);
  }
  return entries;
}

TraceResult TraceCode(std::span<const std::uint8_t> rom,
                      std::span<const std::uint32_t> extra_entries) {
  TraceResult result;
  result.code_map = TraceCodeMap(rom.size());
  Tracer tracer(rom, result);
  // Taken from the back of the worklist: the entry point 0100 goes last so
  // that it is walked first.
  for (const std::uint32_t entry : extra_entries) tracer.AddEntry(entry);
  const std::vector<std::uint32_t> entries = CartridgeEntryPoints(rom);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) tracer.AddEntry(*it);
  tracer.Run();
  SortAndCount(result);
  return result;
}

std::string DescribeFinding(const TraceFinding& finding, std::span<const std::uint8_t> rom) {
  const std::uint32_t offset = finding.offset;
  const int bank_digits = BankDigits(static_cast<std::int64_t>(rom.size()));
  std::string text = Hex(offset, 5) + " (" + Hex(BankOf(offset), bank_digits) +
                     ":" + Hex(CpuAddressOf(offset), 4) + "): ";
  const std::uint8_t opcode = offset < rom.size() ? rom[offset] : 0;
  const FlowKind kind = PrimaryTable[opcode].Flow;
  const char* way = "runs on";
  if (kind == FlowKind::Call || kind == FlowKind::ConditionalCall || kind == FlowKind::Restart) {
    way = "call";
  } else if (kind == FlowKind::Jump || kind == FlowKind::ConditionalJump) {
    way = "jump";
  }
  const std::string target = Hex(finding.target, 4);
  switch (finding.kind) {
    case TraceFindingKind::UndefinedOpcode:
      return text + "undefined opcode " + Hex(opcode, 2) + " reached";
    case TraceFindingKind::UnknownBank:
      return text + way + " to " + target + " from bank " + Hex(0, bank_digits) +
             " with no bank selected before it; not followed";
    case TraceFindingKind::OutsideRom:
      return text + way + " to " + target + " in bank " +
             Hex(static_cast<std::uint64_t>(finding.bank), bank_digits) +
             " lies beyond the end of the file; not followed";
    case TraceFindingKind::CutInstruction:
      return text + "instruction runs over the end of its bank or of the file; taken as data";
    case TraceFindingKind::IntoHeader:
      return text + "a path runs into the cartridge header; it stops there";
    case TraceFindingKind::Overlap:
      return text + "a path reaches the middle of an instruction found before; it stops there";
  }
  return text;
}

std::string DescribeTraceSummary(const TraceResult& result) {
  std::string text = "trace: " + Count(result.code_bytes, "byte", "bytes") + " of code, " +
                     Count(result.data_bytes, "byte", "bytes") + " of data, " +
                     Count(result.unresolved_paths, "path", "paths") + " left unresolved, " +
                     Count(result.undefined_opcodes, "undefined opcode", "undefined opcodes") +
                     " reached";
  if (result.ram_targets != 0) {
    text += ", " + Count(result.ram_targets, "call or jump", "calls and jumps") +
            " into RAM not followed";
  }
  return text;
}

}  // namespace gbtrox
