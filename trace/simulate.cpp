/*
 * Runs a routine or a loop on partly known registers, one instruction at a time, until it returns,
 * jumps through a table or hl, leaves its range or cannot be followed. Run sets up a stack of its
 * own and a log of writes, lets Execute change the state, and then works out the next place from
 * the instruction's flow kind. Calls are entered and leave a frame behind; when something inside
 * one cannot be decided, fail() goes back to that frame and forgets what the callee may change.
 * Bytes that keep their ROM origin when written to RAM are gathered into runs in the result.
 */
#include "trace/simulate.h"

#include <algorithm>

#include "decoder/tables.h"
#include "decoder/instruction_fields.h"
#include "trace/execute.h"

namespace gbtrox {

namespace {

// Enough for a copy of 8 KiB; longer runs are given up.
constexpr int kStepsPerRun = 1 << 16;
// A call made with this many frames open is stepped over, and every register is forgotten.
constexpr std::size_t kDeepestFrames = 8;
// The stack a simulation starts with lies in echo RAM, which programs leave
// alone; words above its top are the caller's, unknown.
constexpr std::uint16_t kStackTop = 0xEF00;
// Counted in log entries, whether bytes or words.
constexpr std::size_t kRamLogLimit = 512;

// A simulation's memory: the ROM, the bank register, and what it wrote.
class SimMemory {
 public:
  SimMemory(const RomView& view, std::vector<CopyRun>& copies) : view_(view), copies_(copies) {}

  // Must be called before each Execute: reads of ROM depend on where the code runs, and a copy run
  // records the instruction that began it.
  void SetPlace(const Location& at, std::uint32_t instruction) {
    at_ = at;
    instruction_ = instruction;
  }

  Value Read(std::uint16_t address, const CpuState& state) const {
    if (address < kSwitchedBankEnd) return view_.ReadRom(address, at_, state.bank);
    // The newest entry comes first, so that a later write hides an earlier one at the same
    // address.
    for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
      if (!it->word) {
        if (it->address == address) return it->value;
        continue;
      }
      // A pushed word has its low byte at its address and its high byte one above.
      if (it->address == address || it->address + 1 == address) {
        if (!it->value.IsKnown()) return kUnknownValue;
        return KnownValue(it->address == address ? it->value.value & 0xFF : it->value.value >> 8);
      }
    }
    return kUnknownValue;
  }

  void Write(std::uint16_t address, const Value& byte, CpuState& state) {
    // A write here changes the bank and stores nothing; an unknown byte is passed on as an unknown
    // bank.
    if (address >= 0x2000 && address < 0x4000) {
      state.bank = BankAfterWrite(view_.rule(), state.bank, address,
                                  byte.IsKnown() ? static_cast<std::int32_t>(byte.value & 0xFF)
                                                 : kUnknownBank);
      return;
    }
    if (address < kSwitchedBankEnd) return;
    // aux is the ROM offset plus 1, as ReadRom sets it, so 0 means no origin. Only a byte that
    // still carries one counts as copied.
    if (IsCopyDestination(address) && byte.IsKnown() && byte.aux != 0) AddCopied(address, byte.aux - 1);
    Log(address, byte, false);
  }

  void Push(CpuState& state, const Value& word) {
    if (!state.sp_known) return;
    state.sp = static_cast<std::uint16_t>(state.sp - 2);
    // The word is one entry, not two bytes, so that Pop gives back the same Value, a table word
    // included.
    Log(state.sp, word, true);
  }

  Value Pop(CpuState& state) {
    if (!state.sp_known) return kUnknownValue;
    const Value word = ReadWord(state.sp);
    state.sp = static_cast<std::uint16_t>(state.sp + 2);
    return word;
  }

  // A word a push or a call put at address, and not written over since.
  Value PushedWord(std::uint16_t address) const {
    Value word;
    return FindWord(address, word) ? word : kUnknownValue;
  }

  Value ReadWord(std::uint16_t address) const {
    Value word;
    if (FindWord(address, word)) return word;
    // Read takes only the bank from the state, and that matters only below 8000.
    CpuState none;
    return PairValue(Read(static_cast<std::uint16_t>(address + 1), none), Read(address, none));
  }

  void MoveStack(CpuState& state, int delta) {
    state.sp = static_cast<std::uint16_t>(state.sp + delta);
  }

  void SetStack(CpuState& state, const Value& sp) {
    state.sp_known = sp.IsKnown();
    state.sp = sp.value;
  }

  void EnableInterrupts() {}

 private:
  struct Entry {
    std::uint16_t address;
    bool word;
    Value value;
  };

  bool FindWord(std::uint16_t address, Value& word) const {
    for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
      if (it->word && it->address == address) {
        word = it->value;
        return true;
      }
      // A newer entry covers part of the word, so no pushed word is whole here; ReadWord then puts
      // it together from single bytes.
      if (it->address == address || it->address == address + 1 ||
          (it->word && it->address + 1 == address)) {
        return false;
      }
    }
    return false;
  }

  void Log(std::uint16_t address, const Value& value, bool word) {
    // Words from EB00 up to the stack's top and addresses from FF80 up are logged past the limit,
    // so a long copy cannot crowd out return addresses.
    const bool stack = address >= kStackTop - 0x400 && address < kStackTop;
    if (log_.size() < kRamLogLimit || stack || address >= 0xFF80) log_.push_back({address, word, value});
  }

  void AddCopied(std::uint16_t address, std::uint32_t offset) {
    if (!copies_.empty()) {
      CopyRun& last = copies_.back();
      // The run grows only when both sides move on by one: after C000 from offset 1234, C001 from
      // 1235 makes its length 2. A copy that goes downwards leaves a run for each byte.
      if (last.ram_address + last.length == address && last.rom_offset + last.length == offset) {
        ++last.length;
        return;
      }
    }
    copies_.push_back({address, offset, 1, instruction_});
  }

  const RomView& view_;
  std::vector<CopyRun>& copies_;
  std::vector<Entry> log_;
  Location at_;
  std::uint32_t instruction_ = 0;
};

// What fail() needs to go on after a call as if it had been stepped over.
struct Frame {
  Location after;           // the instruction after the call
  CpuState before;          // the state at the call
  std::uint8_t clobbers;    // the registers the callee may change
};

bool Resolve(const RomView& view, std::uint16_t address, const Location& from, std::int32_t bank,
             Location& to) {
  // Where several copies hold the address, the first in the list is taken.
  if (address >= kSwitchedBankEnd) return view.CopiesAt(address, &to, 1) == 1;
  std::int32_t meant = 0;
  to.copy = 0;
  return view.RomOffsetFor(address, from, bank, to.offset, meant);
}

// Bit 6 has no register in r and stands for the flags. The bank and sp are left as they are.
void ForgetRegisters(CpuState& state, std::uint8_t clobbers) {
  for (unsigned code = 0; code < 8; ++code) {
    if (code != kAtHl && (clobbers & (1u << code))) state.r[code] = kUnknownValue;
  }
  if (clobbers & (1u << kAtHl)) state.flags = Flags{};
}

}  // namespace

SimulationResult Simulator::RunCall(const Location& entry, const CpuState& state,
                                    std::uint16_t return_address) {
  return Run(entry, state, true, return_address, 0, 0);
}

// The range is first up to but not including end, in CPU addresses.
SimulationResult Simulator::RunLoop(const Location& at, const CpuState& state, std::uint16_t first,
                                    std::uint16_t end) {
  return Run(at, state, false, 0, first, end);
}

SimulationResult Simulator::Run(Location at, CpuState state, bool call,
                                std::uint16_t return_address, std::uint16_t first,
                                std::uint16_t end) {
  SimulationResult result;
  SimMemory memory(view_, result.copies);
  // The caller's sp is replaced, so the sp in the result counts from this stack and not from the
  // program's.
  state.sp = kStackTop;
  state.sp_known = true;
  if (call) memory.Push(state, KnownValue(return_address));
  // For a call this is EEFE, where the return address lies; for a loop it is EF00. The tests at
  // ret and jp (hl) compare sp with it.
  const std::uint16_t entry_sp = state.sp;
  std::vector<Frame> frames;
  auto finish = [&](SimulationEnd end_kind, std::uint16_t address = 0) {
    result.end = end_kind;
    result.address = address;
    result.state = state;
    return result;
  };
  // A failure inside a routine the simulated code called is taken as that
  // call having changed what the callee may change.
  auto fail = [&]() -> bool {
    // With no call open there is nothing to fall back on, and the caller ends the run as failed.
    if (frames.empty()) return false;
    const Frame frame = frames.back();
    frames.pop_back();
    // The state was saved before the push, so sp is right again. Writes logged and copies noted
    // inside the callee stay.
    state = frame.before;
    ForgetRegisters(state, frame.clobbers);
    at = frame.after;
    return true;
  };
  auto known_words_above = [&]() {
    std::vector<std::uint16_t> words;
    // From the last word pushed up to, but without, the routine's own return address. Return
    // addresses of calls still open are among them.
    for (std::uint16_t sp = state.sp; state.sp_known && sp < entry_sp; sp = static_cast<std::uint16_t>(sp + 2)) {
      const Value word = memory.PushedWord(sp);
      if (word.IsKnown()) words.push_back(word.value);
    }
    return words;
  };
  for (int step = 0;; ++step) {
    // steps_ goes on from run to run, so once the total is spent each further run fails at its
    // first step.
    if (step >= kStepsPerRun || ++steps_ > kTotalSteps) return finish(SimulationEnd::Failed);
    const std::uint16_t here = view_.CpuAddress(at);
    // Checked only with no call open, since a routine the loop calls may lie outside the range.
    if (!call && frames.empty() && (here < first || here >= end)) {
      return finish(SimulationEnd::LeftRange, here);
    }
    const std::uint32_t offset = at.offset;
    const std::uint8_t opcode = view_.at(offset);
    const OpcodeEntry& flow = PrimaryTable[opcode];
    const std::uint32_t length = static_cast<std::uint32_t>(InstructionLength(opcode));
    const std::uint32_t region_end = view_.RegionEnd(at);
    if (flow.Flow == FlowKind::Undefined || flow.Flow == FlowKind::Stop ||
        flow.Flow == FlowKind::Halt || offset + length > region_end) {
      if (fail()) continue;
      return finish(SimulationEnd::Failed);
    }
    // Unused operand bytes stay 0.
    std::uint8_t bytes[3] = {opcode, 0, 0};
    for (std::uint32_t i = 1; i < length; ++i) bytes[i] = view_.at(offset + i);
    memory.SetPlace(at, offset);
    Execute(state, memory, bytes);
    const std::uint16_t next_address = static_cast<std::uint16_t>(here + length);
    Location next = at;
    next.offset = offset + length;
    const bool next_in_region = next.offset < region_end;
    std::uint16_t target = static_cast<std::uint16_t>(bytes[1] | bytes[2] << 8);
    if (PrimaryTable[opcode].Form == OperandForm::Rel8) {
      target = static_cast<std::uint16_t>(next_address + static_cast<std::int8_t>(bytes[1]));
    }
    if (flow.Flow == FlowKind::Restart) target = flow.Vector;

    bool taken = true;
    switch (flow.Flow) {
      case FlowKind::ConditionalJump:
      case FlowKind::ConditionalCall:
      case FlowKind::ConditionalReturn: {
        const Flag holds = ConditionHolds(opcode, state.flags);
        // Either way could be the real one, so the run does not guess.
        if (holds == Flag::Unknown) {
          if (fail()) continue;
          return finish(SimulationEnd::Failed);
        }
        taken = holds == Flag::Set;
        break;
      }
      default:
        break;
    }
    // At the end of a region the next address is looked up anew: after bank 00 it is 4000, in the
    // switched bank.
    if (flow.Flow == FlowKind::None || !taken) {
      if (next_in_region) {
        at = next;
      } else if (!Resolve(view_, next_address, at, state.bank, at)) {
        if (fail()) continue;
        return finish(SimulationEnd::Failed);
      }
      continue;
    }
    switch (flow.Flow) {
      case FlowKind::Jump:
      case FlowKind::ConditionalJump:
        if (!Resolve(view_, target, at, state.bank, at)) {
          if (fail()) continue;
          return finish(SimulationEnd::Failed);
        }
        continue;
      case FlowKind::Call:
      case FlowKind::ConditionalCall:
      case FlowKind::Restart: {
        Location callee;
        if (frames.size() >= kDeepestFrames || !Resolve(view_, target, at, state.bank, callee)) {
          ForgetRegisters(state, 0xFF);
          at = next;
          continue;
        }
        // The state is kept before the return address is pushed; clobbers is asked for now, while
        // the bank at the call is known.
        frames.push_back({next, state, scanner_.FactsOf(callee, state.bank).clobbers});
        memory.Push(state, KnownValue(next_address));
        at = callee;
        continue;
      }
      case FlowKind::Return:
      case FlowKind::ConditionalReturn: {
        const std::uint16_t sp_before = state.sp;
        const Value to = memory.Pop(state);
        if (!frames.empty()) {
          frames.pop_back();
          // The popped word decides, not the frame's after, so a callee that moved its return
          // address past inline bytes goes on behind them.
          if (to.IsKnown() && Resolve(view_, to.value, at, state.bank, at)) continue;
          if (fail()) continue;
          return finish(SimulationEnd::Failed);
        }
        if (!call) return finish(SimulationEnd::Failed);
        // With a word pushed, sp is EEFC against EEFE, and ret takes that word while the return
        // address stays on the stack.
        if (sp_before < entry_sp) {  // a ret to a word the routine pushed: a jump
          if (to.kind == ValueKind::TableWord) {
            result.table = to;
            result.return_on_stack = true;
            result.jump = at;
            result.context = at;
            return finish(SimulationEnd::TableJump);
          }
          // The run simply goes on at the pushed address, still inside the same call.
          if (to.IsKnown() && Resolve(view_, to.value, at, state.bank, at)) continue;
          return finish(SimulationEnd::Failed);
        }
        // The address may differ from the one passed in: pop hl, inc hl, push hl, ret comes back
        // one byte later.
        if (to.IsKnown()) return finish(SimulationEnd::Returned, to.value);
        // The table word took the place of the return address, so return_on_stack is not set as it
        // is above.
        if (to.kind == ValueKind::TableWord) {
          result.table = to;
          result.jump = at;
          result.context = at;
          return finish(SimulationEnd::TableJump);
        }
        // Above EEFE the routine has dropped its return address, as pop af, ret does, and goes
        // back to its caller's caller, whose address is unknown here.
        return finish(sp_before > entry_sp ? SimulationEnd::NoReturn : SimulationEnd::Failed);
      }
      case FlowKind::JumpIndirect: {
        const Value hl = ReadPair(state, kHl);
        // While sp is not above entry_sp, or a call is open, the jump is not a return: its target
        // can still ret to the address left on the stack.
        const bool on_stack = !frames.empty() || state.sp <= entry_sp;
        result.jump = at;
        result.context = at;
        if (hl.kind == ValueKind::TableWord || hl.kind == ValueKind::Indexed) {
          if (!call) return finish(SimulationEnd::Failed);
          result.table = hl;
          result.return_on_stack = on_stack;
          return finish(SimulationEnd::TableJump);
        }
        // For a loop even a known hl is not followed; inside a call it made, that call alone is
        // given up.
        if (!hl.IsKnown() || !call) {
          if (fail()) continue;
          return finish(SimulationEnd::Failed);
        }
        // pop hl, inc hl, jp (hl) ends here: sp is EF00, and hl holds the return address plus 1.
        if (!on_stack) {
          result.returned_by_jump = true;
          return finish(SimulationEnd::Returned, hl.value);
        }
        result.return_on_stack = true;
        // The target is not run; it is handed back with the known words its own ret instructions
        // may take.
        result.pushed_words = known_words_above();
        return finish(SimulationEnd::IndirectJump, hl.value);
      }
      default:
        if (fail()) continue;
        return finish(SimulationEnd::Failed);
    }
  }
}

}  // namespace gbtrox
