#include "trace/trace.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "decoder/tables.h"
#include "decoder/decoder.h"
#include "decoder/bank_address.h"
#include "trace/execute.h"
#include "trace/rom_view.h"
#include "trace/routine_facts.h"
#include "trace/simulate.h"

namespace gbtrox {

namespace {

// The cartridge header after the entry point's four bytes; never code.
constexpr std::uint32_t kHeaderFirst = 0x0104;
constexpr std::uint32_t kHeaderEnd = 0x0150;
constexpr std::uint32_t kEntryPoint = 0x0100;
constexpr std::uint32_t kFirstInterruptVector = 0x40;
constexpr int kInterruptVectors = 5;
constexpr std::uint8_t kUnusedVectorFill = 0xFF;
constexpr std::uint32_t kNone = UINT32_MAX;
// Bytes no path may decode (the header, the user's data marks), so marked
// in the code map while the trace runs (TraceCodeMap::Mark) and data again
// at its end.
constexpr auto kMarked = static_cast<ByteRole>(0x80);
// How far after a call a path that goes wrong is taken to have gone wrong
// at the call: the bytes a routine reads after its call are that short.
constexpr std::uint32_t kNearCall = 64;
// The most entries a table with no bound is read for.
constexpr std::uint32_t kLongestTable = 256;
constexpr std::uint32_t kLongestLoop = 256;

bool InHeader(std::uint32_t offset) { return offset >= kHeaderFirst && offset < kHeaderEnd; }

constexpr bool ReadsRomThroughPointer(std::uint8_t opcode) {
  return opcode == 0x0A || opcode == 0x1A || opcode == 0x2A || opcode == 0x3A || opcode == 0x7E;
}

constexpr bool WritesThroughPointer(std::uint8_t opcode) {
  return opcode == 0x02 || opcode == 0x12 || opcode == 0x22 || opcode == 0x32 || opcode == 0x77 ||
         opcode == 0xE2;
}

void ForgetRegisters(CpuState& state, std::uint8_t clobbers) {
  for (unsigned code = 0; code < 8; ++code) {
    if (code != kAtHl && (clobbers & (1u << code))) state.r[code] = kUnknownValue;
  }
  if (clobbers & (1u << kAtHl)) state.flags = Flags{};
}

// Registers that name a copy: a destination in RAM and a source in ROM.
bool HasCopyArguments(const CpuState& state) {
  bool destination = state.r[kC].IsKnown() && state.r[kC].value >= 0x80;
  bool source = false;
  for (const Pair pair : {kBc, kDe, kHl}) {
    const Value v = ReadPair(state, pair);
    if (!v.IsKnown()) continue;
    destination = destination || IsCopyDestination(v.value);
    source = source || v.value < kSwitchedBankEnd;
  }
  return destination && source;
}

// Where a path began and what it came from, for the warnings.
struct PathStart {
  Location at;
  CpuState state;
  std::uint32_t from = kNone;        // the jump or call that queued it
  std::uint32_t after_call = kNone;  // the call whose return it follows
};

struct PendingRam {
  std::uint16_t target;
  CpuState state;
  std::uint32_t from;
  std::uint32_t after_call;
};

// What the program did to interrupts: ei or reti reached, and what it
// wrote to IE (FFFF).
struct Interrupts {
  bool enabled = false;
  bool written = false;
  bool unknown_value = false;
  std::uint8_t mask = 0;  // the bits of the values written
};

// What the walk's memory knows: the ROM, the bank register, and the
// interrupt enable register; RAM and the stack it leaves unknown.
class WalkMemory {
 public:
  WalkMemory(const RomView& view, Interrupts& interrupts) : view_(view), interrupts_(interrupts) {}

  void SetPlace(const Location& at) { at_ = at; }

  Value Read(std::uint16_t address, const CpuState& state) const {
    return address < kSwitchedBankEnd ? view_.ReadRom(address, at_, state.bank) : kUnknownValue;
  }

  void Write(std::uint16_t address, const Value& byte, CpuState& state) {
    if (address >= 0x2000 && address < 0x4000) {
      state.bank = BankAfterWrite(view_.rule(), state.bank, address,
                                  byte.IsKnown() ? static_cast<std::int32_t>(byte.value & 0xFF)
                                                 : kUnknownBank);
    } else if (address == 0xFFFF) {
      interrupts_.enabled = true;
      interrupts_.written = true;
      if (byte.IsKnown()) {
        interrupts_.mask |= static_cast<std::uint8_t>(byte.value & 0x1F);
      } else {
        interrupts_.unknown_value = true;
      }
    }
  }

  void Push(CpuState&, const Value&) {}
  Value Pop(CpuState&) { return kUnknownValue; }
  void MoveStack(CpuState&, int) {}
  void SetStack(CpuState&, const Value&) {}
  void EnableInterrupts() { interrupts_.enabled = true; }

 private:
  const RomView& view_;
  Interrupts& interrupts_;
  Location at_;
};

class Tracer {
 public:
  Tracer(std::span<const std::uint8_t> rom, TraceResult& result)
      : view_(rom),
        scanner_(view_),
        simulator_(view_, scanner_),
        map_(result.code_map),
        result_(result),
        memory_(view_, interrupts_) {}

  void MarkData(std::uint32_t first, std::uint32_t end) {
    end = std::min(end, view_.size());
    if (first >= end) return;
    for (std::uint32_t at = first; at < end; ++at) map_.Mark(at);
    marked_.push_back({first, end});
  }

  void AddEntry(std::uint32_t offset) {
    if (offset < view_.size()) worklist_.push_back({{offset, 0}, CpuState{}});
  }

  void Run() {
    do {
      while (!worklist_.empty()) {
        // Most queued targets were walked meanwhile: dropped before the copy.
        if (Role(worklist_.back().at.offset) == ByteRole::InstructionStart) {
          worklist_.pop_back();
          continue;
        }
        const PathStart start = worklist_.back();
        worklist_.pop_back();
        WalkPath(start);
      }
    } while (QueueRamTargets() | QueueInterruptVectors() || ExtendTables());
    result_.ram_targets += pending_ram_.size();
  }

  void Finish() {
    for (const TraceRange& range : marked_) {
      for (std::uint32_t at = range.first; at < range.end; ++at) map_.Unmark(at);
    }
    result_.copies = view_.copies();
    std::sort(walked_indirect_.begin(), walked_indirect_.end());
    std::sort(resolved_indirect_.begin(), resolved_indirect_.end());
    std::set_difference(walked_indirect_.begin(), walked_indirect_.end(),
                        resolved_indirect_.begin(), resolved_indirect_.end(),
                        std::back_inserter(result_.unresolved_jumps));
    result_.unresolved_jumps.erase(
        std::unique(result_.unresolved_jumps.begin(), result_.unresolved_jumps.end()),
        result_.unresolved_jumps.end());
    std::sort(result_.jump_tables.begin(), result_.jump_tables.end(),
              [](const JumpTable& a, const JumpTable& b) { return a.offset < b.offset; });
    std::sort(result_.inline_data.begin(), result_.inline_data.end(),
              [](const InlineData& a, const InlineData& b) { return a.offset < b.offset; });
  }

 private:
  // A byte's role, kMarked for the bytes no path may decode.
  ByteRole Role(std::uint32_t offset) const {
    if (map_.IsCode(offset)) {
      return map_.IsStart(offset) ? ByteRole::InstructionStart : ByteRole::InstructionBody;
    }
    return map_.IsStart(offset) ? kMarked : ByteRole::Data;
  }

  void Report(TraceFindingKind kind, std::uint32_t offset, std::uint16_t target = 0,
              std::int32_t bank = 0, std::uint32_t meets = 0) {
    result_.findings.push_back({kind, offset, target, bank, meets});
  }

  // A path met the middle of an earlier instruction at `meets`: the
  // warning goes where it went wrong, the call just before (whose return
  // the trace followed into bytes the routine reads) or the jump that
  // started it.
  void ReportOverlap(const PathStart& start, std::uint32_t after_call, std::uint32_t meets) {
    std::uint32_t blame = meets;
    if (after_call != kNone && meets - after_call <= kNearCall) {
      blame = after_call;
    } else if (start.from != kNone) {
      blame = start.from;
    }
    Report(TraceFindingKind::Overlap, blame, 0, 0, meets);
  }

  // Decodes one path until it ends, queueing the targets of its jumps and
  // calls as paths of their own.
  void WalkPath(const PathStart& start) {
    Location at = start.at;
    CpuState state = start.state;
    if (at.copy == 0 && at.offset >= kBankSize) state.bank = static_cast<std::int32_t>(BankOf(at.offset));
    std::uint32_t after_call = start.after_call;
    // The place and registers before the last read through a pointer into
    // the ROM, where a copy loop would begin, and whether a write through a
    // pointer came after it.
    bool loop_start_valid = false;
    bool stored_since = false;
    Location loop_start;
    CpuState loop_state;
    // A path runs within its bank or copy; past its end it goes on as a
    // path of its own.
    const std::uint32_t end = view_.RegionEnd(at);
    std::uint16_t here = view_.CpuAddress(at);
    for (;;) {
      const std::uint32_t offset = at.offset;
      const ByteRole role = Role(offset);
      if (role == ByteRole::InstructionStart) return;  // walked already
      if (role == ByteRole::InstructionBody) return ReportOverlap(start, after_call, offset);
      if (role == kMarked) {
        // Marked bytes where the path begins: the jump or call into them.
        const bool first = offset == start.at.offset && start.from != kNone;
        return ReportMarked(first ? start.from : offset, offset);
      }
      const std::uint8_t opcode = view_.at(offset);
      const OpcodeEntry& flow = PrimaryTable[opcode];
      if (flow.Flow == FlowKind::Undefined) return Report(TraceFindingKind::UndefinedOpcode, offset);
      const std::uint32_t length = detail::kLengths[opcode];
      if (offset + length > end) return Report(TraceFindingKind::CutInstruction, offset);
      for (std::uint32_t i = 1; i < length; ++i) {
        const ByteRole body = Role(offset + i);
        if (body == kMarked) return ReportMarked(offset, offset + i);
        if (body != ByteRole::Data) return ReportOverlap(start, after_call, offset);
      }
      map_.MarkInstruction(offset, length);
      if (at.copy != 0) view_.copies()[at.copy - 1].runs = true;

      std::uint8_t bytes[3] = {opcode, 0, 0};
      for (std::uint32_t i = 1; i < length; ++i) bytes[i] = view_.at(offset + i);
      if (ReadsRomThroughPointer(opcode)) {
        const Value pointer = ReadPair(state, opcode == 0x0A ? kBc : opcode == 0x1A ? kDe : kHl);
        if (pointer.IsKnown() && pointer.value < kSwitchedBankEnd) {
          loop_start_valid = true;
          stored_since = false;
          loop_start = at;
          loop_state = state;
        }
      }
      if (WritesThroughPointer(opcode)) stored_since = true;
      memory_.SetPlace(at);
      Execute(state, memory_, bytes);

      std::uint16_t next_address = static_cast<std::uint16_t>(here + length);
      Location next = at;
      next.offset = offset + length;
      bool goes_on = true;
      switch (flow.Flow) {
        case FlowKind::None:
          break;
        case FlowKind::Halt:
          goes_on = next.offset < end && MayBeCode(next.offset);
          if (next.offset >= end) return;
          break;
        case FlowKind::Jump:
        case FlowKind::ConditionalJump: {
          const bool conditional = flow.Flow == FlowKind::ConditionalJump;
          const std::uint16_t target = TargetOf(bytes, flow, next_address);
          if (loop_start_valid && stored_since && target <= view_.CpuAddress(loop_start) &&
              static_cast<std::uint32_t>(here - target) < kLongestLoop) {
            loop_start_valid = false;
            SimulateCopyLoop(loop_start, loop_state, target, next_address, conditional, state);
          }
          const CarryMeaning meaning = state.flags.meaning;
          if (conditional && (meaning == CarryMeaning::Below || meaning == CarryMeaning::Above)) {
            CpuState taken = state;
            NarrowIndex(opcode, true, taken);
            NarrowIndex(opcode, false, state);
            Follow(at, offset, target, taken, after_call);
          } else {
            Follow(at, offset, target, state, after_call);
          }
          goes_on = conditional;
          break;
        }
        case FlowKind::Call:
        case FlowKind::ConditionalCall:
        case FlowKind::Restart:
          if (!FollowCall(at, offset, TargetOf(bytes, flow, next_address), next, next_address,
                          state)) {
            return;
          }
          after_call = offset;
          here = static_cast<std::uint16_t>(here + (next.offset - offset));
          at = next;
          continue;
        case FlowKind::ConditionalReturn:
          break;
        case FlowKind::JumpIndirect:
          FollowIndirect(at, offset, state);
          return;
        default:  // Return, Stop
          return;
      }
      if (!goes_on) return;
      if (next.offset >= end) {
        Follow(at, offset, next_address, state, after_call);
        return;
      }
      at = next;
      here = next_address;
    }
  }

  void ReportMarked(std::uint32_t instruction, std::uint32_t marked) {
    Report(InHeader(marked) ? TraceFindingKind::IntoHeader : TraceFindingKind::IntoMarkedData,
           instruction);
  }

  static std::uint16_t TargetOf(const std::uint8_t* bytes, const OpcodeEntry& flow,
                                std::uint16_t next_address) {
    if (flow.Flow == FlowKind::Restart) return flow.Vector;
    if (PrimaryTable[bytes[0]].Form == OperandForm::Rel8) {
      return static_cast<std::uint16_t>(next_address + static_cast<std::int8_t>(bytes[1]));
    }
    return static_cast<std::uint16_t>(bytes[1] | bytes[2] << 8);
  }

  // After halt the CPU goes on once an interrupt has been served; the byte
  // after it is taken as code unless it is in the header or undefined.
  bool MayBeCode(std::uint32_t offset) const {
    return Role(offset) != kMarked && PrimaryTable[view_.at(offset)].Flow != FlowKind::Undefined;
  }

  // A loop that reads through a pointer into the ROM and writes through
  // another: run from its first read to see what it copies to RAM and
  // what the registers hold once it ends.
  void SimulateCopyLoop(const Location& start, const CpuState& state, std::uint16_t first,
                        std::uint16_t end, bool conditional, CpuState& after) {
    const SimulationResult run = simulator_.RunLoop(start, state, first, end);
    AddCopies(run.copies);
    if (conditional && run.end == SimulationEnd::LeftRange && run.address == end) {
      after = run.state;
    }
  }

  void AddCopies(const std::vector<CopyRun>& runs) {
    for (const CopyRun& run : runs) {
      bool known = false;
      for (CopiedRegion& region : view_.copies()) {
        if (region.ram_address == run.ram_address && region.rom_offset == run.rom_offset) {
          region.length = std::max(region.length, run.length);
          known = true;
          break;
        }
      }
      if (!known) {
        view_.copies().push_back({run.rom_offset, run.length, run.ram_address, false, run.from});
      }
    }
  }

  // Where a CPU address reached from `at` lies: the ROM's, or in RAM the
  // copies that hold it (up to `room`). None reports why, or keeps a RAM
  // target for when a copy turns up.
  int Resolve(const Location& at, std::uint32_t from, std::uint16_t target, const CpuState& state,
              std::uint32_t after_call, Location* out, int room) {
    if (target >= kSwitchedBankEnd) {
      const int found = view_.CopiesAt(target, out, room);
      if (found == 0) pending_ram_.push_back({target, state, from, after_call});
      return found;
    }
    std::int32_t bank = 0;
    out[0].copy = 0;
    if (view_.RomOffsetFor(target, at, state.bank, out[0].offset, bank)) return 1;
    if (bank < 0) {
      Report(TraceFindingKind::UnknownBank, from, target);
    } else {
      Report(TraceFindingKind::OutsideRom, from, target, bank);
    }
    return 0;
  }

  // Queues the path at a CPU address, reached from the instruction at from.
  void Follow(const Location& at, std::uint32_t from, std::uint16_t target, const CpuState& state,
              std::uint32_t after_call) {
    Location to[4];
    const int found = Resolve(at, from, target, state, after_call, to, 4);
    for (int i = 0; i < found; ++i) Queue(to[i], state, from, after_call);
  }

  void Queue(const Location& to, const CpuState& state, std::uint32_t from,
             std::uint32_t after_call) {
    if (Role(to.offset) == ByteRole::InstructionStart) return;
    PathStart start{to, state, from, kNone};
    // A jump soon after a call may be bytes the routine reads, decoded.
    if (after_call != kNone && from - after_call <= kNearCall) start.after_call = after_call;
    worklist_.push_back(start);
  }

  // A call or rst: queues the routine and says whether, and with what
  // registers, the path goes on after it (next). False ends the path.
  bool FollowCall(const Location& at, std::uint32_t offset, std::uint16_t target,
                  Location& next, std::uint16_t next_address, CpuState& state) {
    const OpcodeEntry& flow = PrimaryTable[view_.at(offset)];
    // rst 38 at 0038, the fill of erased ROM, calls itself for ever.
    const bool returns_here = !(flow.Flow == FlowKind::Restart && target == view_.CpuAddress(at));
    Location callees[4];
    const int found = Resolve(at, offset, target, state, kNone, callees, 4);
    if (found == 0) {
      ForgetRegisters(state, 0xFF);
      return GoOn(at, offset, next, next_address, state, returns_here);
    }
    for (int i = 0; i < found; ++i) Queue(callees[i], state, offset, kNone);
    const Location callee = callees[0];
    const RoutineFacts& facts = scanner_.FactsOf(callee, state.bank);
    const std::uint8_t clobbers = facts.clobbers;
    // A conditional call goes on after it either way.
    if (flow.Flow == FlowKind::ConditionalCall ||
        (!facts.NeedsSimulation() && !(facts.copies && HasCopyArguments(state)))) {
      ForgetRegisters(state, clobbers);
      return GoOn(at, offset, next, next_address, state, returns_here);
    }
    const bool pops_return = facts.pops_return;
    const SimulationResult run = simulator_.RunCall(callee, state, next_address);
    AddCopies(run.copies);
    const std::int32_t bank_before = state.bank;
    switch (run.end) {
      case SimulationEnd::Returned:
        if (run.returned_by_jump) resolved_indirect_.push_back(run.jump.offset);
        state = run.state;
        if (state.bank == kUnknownBank) state.bank = bank_before;
        if (run.address == next_address) return GoOn(at, offset, next, next_address, state, true);
        if (run.address > next_address &&
            static_cast<std::uint32_t>(run.address - next_address) < kNearCall &&
            next.offset + (run.address - next_address) <= view_.RegionEnd(at)) {
          const std::uint32_t length = run.address - next_address;
          result_.inline_data.push_back({offset, next.offset, length});
          next.offset += length;
          return GoOn(at, offset, next, run.address, state, true);
        }
        Follow(at, offset, run.address, state, kNone);
        return false;
      case SimulationEnd::NoReturn:
        return false;
      case SimulationEnd::IndirectJump: {
        resolved_indirect_.push_back(run.jump.offset);
        CpuState far = run.state;
        ForgetRegisters(far, 0xFF);
        Follow(run.context, offset, run.address, far, kNone);
        for (const std::uint16_t word : run.pushed_words) {
          if (word != next_address) Follow(run.context, offset, word, far, kNone);
        }
        break;
      }
      case SimulationEnd::TableJump:
        if (AddTable(run.table, run.context, run.state.bank, offset)) {
          resolved_indirect_.push_back(run.jump.offset);
          break;
        }
        [[fallthrough]];
      default:
        if (pops_return) {
          Report(TraceFindingKind::UnknownInlineData, offset, target);
          return false;
        }
        ForgetRegisters(state, clobbers);
        return GoOn(at, offset, next, next_address, state, returns_here);
    }
    if (!run.return_on_stack) return false;
    ForgetRegisters(state, clobbers);
    state.bank = bank_before;
    return GoOn(at, offset, next, next_address, state, returns_here);
  }

  // The path goes on at next (true), or beyond its bank or copy through
  // the CPU address that follows (false: queued as a path of its own).
  bool GoOn(const Location& at, std::uint32_t offset, const Location& next,
            std::uint16_t next_address, const CpuState& state, bool returns_here) {
    if (!returns_here) return false;
    if (next.offset < view_.RegionEnd(at)) return true;
    Follow(at, offset, next_address, state, offset);
    return false;
  }

  // jp (hl): through a table whose index the registers show, or left to a
  // simulation from a call to resolve.
  void FollowIndirect(const Location& at, std::uint32_t offset, const CpuState& state) {
    walked_indirect_.push_back(offset);
    const Value hl = ReadPair(state, kHl);
    if ((hl.kind == ValueKind::TableWord || hl.kind == ValueKind::Indexed) &&
        AddTable(hl, at, state.bank, offset)) {
      resolved_indirect_.push_back(offset);
    }
  }

  // A table of words (TableWord) or of jumps (Indexed), its first entry at
  // the CPU address in `table` as code at `at` sees it. With a bound on the
  // index every entry is read at once; without one, one entry more each
  // time the walk has followed those before, so that the code the entries
  // lead to, which often begins right after the table, ends it.
  bool AddTable(const Value& table, const Location& at, std::int32_t bank, std::uint32_t from) {
    const std::uint32_t stride = table.step;
    if (stride < 2 || table.value >= kSwitchedBankEnd) return false;
    OpenTable open;
    std::int32_t meant = 0;
    if (!view_.RomOffsetFor(table.value, at, bank, open.base, meant)) return false;
    for (const JumpTable& known : result_.jump_tables) {
      if (known.offset == open.base) return true;
    }
    open.words = table.kind == ValueKind::TableWord;
    open.stride = stride;
    open.bank = bank;
    open.limit = std::min(table.aux, kLongestTable);
    open.code_begins = view_.RegionEnd({open.base, 0});
    open.index = result_.jump_tables.size();
    result_.jump_tables.push_back({open.base, from, static_cast<std::uint8_t>(stride), !open.words, {}});
    if (!AddTableEntry(open)) {
      result_.jump_tables.pop_back();
      return false;
    }
    if (open.limit != 0) {
      while (result_.jump_tables[open.index].entries.size() < open.limit && AddTableEntry(open)) {
      }
    } else {
      open_tables_.push_back(open);
    }
    return true;
  }

  struct OpenTable {
    std::uint32_t base = 0;
    std::uint32_t stride = 2;
    bool words = true;
    std::int32_t bank = kUnknownBank;
    std::uint32_t limit = 0;        // entries the index allows; 0 when unbounded
    std::uint32_t code_begins = 0;  // the lowest offset an entry leads to past the table
    std::size_t index = 0;          // in result_.jump_tables
  };

  // The next entry of a table, when it looks like one: queued, true.
  bool AddTableEntry(OpenTable& open) {
    JumpTable& table = result_.jump_tables[open.index];
    const std::uint32_t entry = open.base + open.stride * static_cast<std::uint32_t>(table.entries.size());
    const Location base{open.base, 0};
    if (entry + (open.words ? 2 : 1) > view_.RegionEnd(base)) return false;
    if (open.limit == 0 && entry >= open.code_begins) return false;
    std::uint32_t target = entry;
    std::int32_t meant = 0;
    if (open.words) {
      if (Role(entry) != ByteRole::Data || Role(entry + 1) != ByteRole::Data) return false;
      const auto word = static_cast<std::uint16_t>(view_.at(entry) | view_.at(entry + 1) << 8);
      if (word >= kSwitchedBankEnd || !view_.RomOffsetFor(word, base, open.bank, target, meant)) {
        return false;
      }
      if (!LooksLikeCode(target) || (target >= open.base && target < entry + 2)) return false;
      if (target > open.base && BankOf(target) == BankOf(open.base)) {
        open.code_begins = std::min(open.code_begins, target);
      }
    } else {
      const std::uint8_t opcode = view_.at(entry);
      if (open.limit == 0 && opcode != 0xC3 && opcode != 0x18) return false;
      if (!LooksLikeCode(entry)) return false;
      std::uint32_t lands = 0;
      const std::uint16_t address = BankAddressOf(entry).address;
      const std::uint16_t to =
          opcode == 0x18
              ? static_cast<std::uint16_t>(address + 2 + static_cast<std::int8_t>(view_.at(entry + 1)))
              : static_cast<std::uint16_t>(view_.at(entry + 1) | view_.at(entry + 2) << 8);
      if ((opcode == 0x18 || opcode == 0xC3) && view_.RomOffsetFor(to, base, open.bank, lands, meant) &&
          lands > entry) {
        open.code_begins = std::min(open.code_begins, lands);
      }
    }
    table.entries.push_back(target);
    CpuState state;
    state.bank = open.bank;
    Queue({target, 0}, state, table.from, kNone);
    return true;
  }

  // One entry more for each table without a bound; false once none grew.
  bool ExtendTables() {
    bool grew = false;
    std::vector<OpenTable> still;
    for (OpenTable& open : open_tables_) {
      if (AddTableEntry(open)) {
        grew = true;
        still.push_back(open);
      }
    }
    open_tables_ = std::move(still);
    return grew;
  }

  bool LooksLikeCode(std::uint32_t offset) const {
    const ByteRole role = Role(offset);
    return role != ByteRole::InstructionBody && role != kMarked &&
           PrimaryTable[view_.at(offset)].Flow != FlowKind::Undefined;
  }

  // Calls and jumps into RAM seen before the copy that explains them.
  bool QueueRamTargets() {
    bool queued = false;
    std::vector<PendingRam> still;
    for (const PendingRam& pending : pending_ram_) {
      Location to[4];
      const int found = view_.CopiesAt(pending.target, to, 4);
      if (found == 0) {
        still.push_back(pending);
        continue;
      }
      for (int i = 0; i < found; ++i) {
        Queue(to[i], pending.state, pending.from, pending.after_call);
        queued = true;
      }
    }
    pending_ram_ = std::move(still);
    return queued;
  }

  // Once the program enables interrupts: the vectors that IE allows, or all
  // five where a value written to IE is unknown or none was seen.
  bool QueueInterruptVectors() {
    if (!interrupts_.enabled) return false;
    const bool ie_known = interrupts_.written && !interrupts_.unknown_value;
    const std::uint8_t allowed = ie_known ? interrupts_.mask : 0x1F;
    const auto added = static_cast<std::uint8_t>(allowed & ~result_.interrupt_vectors);
    bool queued = false;
    for (int vector = 0; vector < kInterruptVectors; ++vector) {
      const std::uint32_t offset = kFirstInterruptVector + 8 * vector;
      // FF, the fill of an unused vector, is no handler.
      if ((added & (1 << vector)) && offset < view_.size() && view_.at(offset) != kUnusedVectorFill) {
        AddEntry(offset);
        result_.interrupt_vectors |= static_cast<std::uint8_t>(1 << vector);
        queued = true;
      }
    }
    return queued;
  }

  RomView view_;
  RoutineScanner scanner_;
  Simulator simulator_;
  TraceCodeMap& map_;
  TraceResult& result_;
  Interrupts interrupts_;
  WalkMemory memory_;
  std::vector<PathStart> worklist_;
  std::vector<PendingRam> pending_ram_;
  std::vector<OpenTable> open_tables_;
  std::vector<TraceRange> marked_;
  std::vector<std::uint32_t> walked_indirect_;
  std::vector<std::uint32_t> resolved_indirect_;
};

void SortAndCount(TraceResult& result) {
  auto& findings = result.findings;
  const auto key = [](const TraceFinding& f) {
    return std::tuple(f.offset, f.kind, f.target, f.meets);
  };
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
        finding.kind == TraceFindingKind::OutsideRom ||
        finding.kind == TraceFindingKind::UnknownInlineData) {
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

std::string Place(std::uint32_t offset, int bank_digits) {
  return Hex(offset, 5) + " (" + Hex(BankOf(offset), bank_digits) + ":" +
         Hex(BankAddressOf(offset).address, 4) + ")";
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
  const std::uint64_t at = static_cast<std::uint64_t>(bank) * kBankSize + (address - kSwitchedBankBase);
  if (at > UINT32_MAX) return false;
  offset = static_cast<std::uint32_t>(at);
  return true;
}

std::vector<std::uint32_t> CartridgeEntryPoints(std::span<const std::uint8_t> rom) {
  if (rom.size() > kEntryPoint) return {kEntryPoint};
  return {};
}

TraceResult TraceCode(std::span<const std::uint8_t> rom,
                      std::span<const std::uint32_t> extra_entries) {
  TraceOptions options;
  options.extra_entries = extra_entries;
  return TraceCode(rom, options);
}

TraceResult TraceCode(std::span<const std::uint8_t> rom, const TraceOptions& options) {
  TraceResult result;
  result.code_map = TraceCodeMap(rom.size());
  Tracer tracer(rom, result);
  tracer.MarkData(kHeaderFirst, kHeaderEnd);
  for (const TraceRange& range : options.data_ranges) tracer.MarkData(range.first, range.end);
  // Taken from the back of the worklist: the entry point 0100 goes last so
  // that it is walked first.
  for (const std::uint32_t entry : options.extra_entries) tracer.AddEntry(entry);
  for (const std::uint32_t entry : CartridgeEntryPoints(rom)) tracer.AddEntry(entry);
  tracer.Run();
  tracer.Finish();
  SortAndCount(result);
  return result;
}

std::string DescribeFinding(const TraceFinding& finding, std::span<const std::uint8_t> rom) {
  const std::uint32_t offset = finding.offset;
  const int bank_digits = BankDigits(static_cast<std::int64_t>(rom.size()));
  std::string text = Place(offset, bank_digits) + ": ";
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
      if (finding.meets == offset) {
        return text + "a path reaches the middle of an instruction found before; it stops there";
      }
      return text + (std::string(way) == "call" ? "the path after this call"
                                                 : "the path from this " + std::string(way)) +
             " reaches the middle of an instruction found before at " +
             Place(finding.meets, bank_digits) + "; it stops there";
    case TraceFindingKind::IntoMarkedData:
      return text + "a path runs into bytes the symbol file marks as data; it stops there";
    case TraceFindingKind::UnknownInlineData:
      return text + way + " to " + target +
             ": the routine reads the bytes after the call and the trace cannot tell how many; "
             "what follows is not traced";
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
  const auto running = static_cast<std::uint64_t>(
      std::count_if(result.copies.begin(), result.copies.end(),
                    [](const CopiedRegion& copy) { return copy.runs; }));
  if (running != 0) text += ", " + Count(running, "block", "blocks") + " copied to RAM and run there";
  if (!result.jump_tables.empty()) {
    text += ", " + Count(result.jump_tables.size(), "jump table", "jump tables");
  }
  if (!result.unresolved_jumps.empty()) {
    const int bank_digits = BankDigits(static_cast<std::int64_t>(result.code_map.size()));
    text += ", " + std::to_string(result.unresolved_jumps.size()) + " jp (hl) left unresolved at";
    for (const std::uint32_t offset : result.unresolved_jumps) {
      text += " " + Hex(BankOf(offset), bank_digits) + ":" + Hex(BankAddressOf(offset).address, 4);
    }
  }
  return text;
}

}  // namespace gbtrox
