// The worklist walk of TraceCode: paths from the entry points, each
// decoded once, the registers worked out only where a pattern needs them
// (path_model.h), calls run where they matter, copies to RAM, jump tables,
// interrupt vectors once enabled.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "trace/cpu_state.h"
#include "trace/linear_starts.h"
#include "trace/path_model.h"
#include "trace/rom_view.h"
#include "trace/routine_facts.h"
#include "trace/simulate.h"
#include "trace/trace.h"

namespace gbtrox {

inline constexpr std::uint32_t kNoPlace = UINT32_MAX;

// What the program did to interrupts: ei or reti reached, and what it
// wrote to IE (FFFF).
struct Interrupts {
  bool enabled = false;
  bool written = false;
  bool unknown_value = false;
  std::uint8_t mask = 0;  // the bits of the values written
};

// What the walk's memory knows: the ROM, the bank register, and the
// interrupt enable register (when `interrupts` is given); RAM and the stack
// it leaves unknown.
class WalkMemory {
 public:
  WalkMemory(const RomView& view, Interrupts* interrupts) : view_(view), interrupts_(interrupts) {}

  void SetPlace(const Location& at) { at_ = at; }

  Value Read(std::uint16_t address, const CpuState& state) const {
    return address < kSwitchedBankEnd ? view_.ReadRom(address, at_, state.bank) : kUnknownValue;
  }

  void Write(std::uint16_t address, const Value& byte, CpuState& state);

  void Push(CpuState&, const Value&) {}
  Value Pop(CpuState&) { return kUnknownValue; }
  void MoveStack(CpuState&, int) {}
  void SetStack(CpuState&, const Value&) {}
  void EnableInterrupts() {
    if (interrupts_ != nullptr) interrupts_->enabled = true;
  }

 private:
  const RomView& view_;
  Interrupts* interrupts_;
  Location at_;
};

class Tracer {
 public:
  Tracer(std::span<const std::uint8_t> rom, TraceResult& result);

  // Bytes no path may decode, [first, end) of the file.
  void MarkData(std::uint32_t first, std::uint32_t end);
  void AddEntry(std::uint32_t offset);
  void Run();
  // Puts what the walk found into the result.
  void Finish();

 private:
  // Where a path began and what it came from, for the warnings.
  struct PathStart {
    Location at;
    StateRef state;
    std::uint32_t from = kNoPlace;        // the jump or call that queued it
    std::uint32_t after_call = kNoPlace;  // the call whose return it follows
  };

  struct PendingRam {
    std::uint16_t target;
    StateRef state;
    std::uint32_t from;
    std::uint32_t after_call;
  };

  // One path as it is walked.
  struct Walk {
    PathStart start;
    std::uint32_t path;  // in paths_
    Location at;
    std::uint16_t here;  // the CPU address of at
    std::uint32_t end;   // of its bank or copy
    std::uint32_t after_call;
  };

  // A target further on in the walk's bank or copy, and how long the
  // worklist was when it was found.
  struct AheadTarget {
    PathStart start;
    std::uint32_t queued_at;
  };

  // A place of a walked path from which its registers may write to IE.
  struct InterruptEnableSuspect {
    std::uint32_t path;
    std::uint32_t offset;
  };

  // A run of straight code as WalkStraight walks it.
  struct StraightRun {
    const Walk& walk;
    std::uint32_t first;      // where it began
    std::uint32_t queued_at;  // the worklist's length meanwhile
    // An instruction ending before room is free and ends before the walk's
    // bank or copy does.
    std::uint32_t room;
  };

  // What the walk does with an instruction it has marked.
  enum class Next : std::uint8_t { GoOn, End, Model };

  struct OpenTable {
    std::uint32_t base = 0;
    std::uint32_t stride = 2;
    bool words = true;
    std::int32_t bank = kUnknownBank;
    std::uint32_t limit = 0;        // entries the index allows; 0 when unbounded
    std::uint32_t code_begins = 0;  // the lowest offset an entry leads to past the table
    std::size_t index = 0;          // in result_.jump_tables
  };

  ByteRole Role(std::uint32_t offset) const;
  void Report(TraceFindingKind kind, std::uint32_t offset, std::uint16_t target = 0,
              std::int32_t bank = 0, std::uint32_t meets = 0);
  void ReportOverlap(const PathStart& start, std::uint32_t after_call, std::uint32_t meets);
  void ReportMarked(std::uint32_t instruction, std::uint32_t marked);

  // The walk.
  void WalkPath(const PathStart& start);
  void WalkStraight(Walk& walk, std::uint32_t& stop);
  void FindRoom(StraightRun& run, std::uint32_t offset);
  bool LookAtStraight(StraightRun& run, std::uint32_t offset, std::uint32_t step);
  bool LookQuickly(StraightRun& run, std::uint32_t offset, std::uint32_t step);
  void LookAtChecked(const StraightRun& run, std::uint32_t offset);
  void SettleAheadWithin(const StraightRun& run, std::uint32_t end);
  bool MarkNext(Walk& walk, std::uint8_t opcode, std::uint32_t length);
  Next WithoutRegisters(Walk& walk, std::uint8_t opcode, std::uint32_t length);
  bool WithRegisters(Walk& walk, std::uint8_t opcode, std::uint32_t length);
  bool Step(Walk& walk, PathModel& model, std::uint8_t opcode, std::uint32_t length);
  bool MayEndCopyLoop(const Walk& walk, std::uint16_t target) const;
  void KeepCheckpoint(const Walk& walk, std::uint32_t after, const PathModel& model);

  // Registers worked out where a pattern needs them.
  StateRef Keep(const CpuState& state);
  PathModel ModelBefore(std::uint32_t path, std::uint32_t offset, std::uint32_t* steps);
  CpuState StartState(std::uint32_t path);
  void WorkOutStart(std::uint32_t path);
  bool StartCanBeWorkedOut(std::uint32_t path) const;
  CpuState StatePassed(std::uint32_t path, std::uint32_t offset);
  void Replay(PathModel& model, const Location& at, std::uint16_t here, const std::uint8_t* bytes);
  void ExecuteAgain(PathModel& model, const Location& at, const std::uint8_t* bytes,
                    WalkMemory& memory) const;
  void AfterFlow(CpuState& state, const Location& at, std::uint16_t here,
                 const std::uint8_t* bytes);
  static CpuState PassedOn(const CpuState& state, std::uint8_t opcode);
  void BeforeExecute(PathModel& model, const Location& at, std::uint8_t opcode) const;
  void ReadInstruction(std::uint32_t offset, std::uint32_t length, std::uint8_t* bytes) const;

  // Where control goes.
  int Resolve(const Location& at, std::uint32_t from, std::uint16_t target, std::int32_t bank,
              StateRef state, std::uint32_t after_call, Location* out, int room);
  void Follow(const Location& at, std::uint32_t from, std::uint16_t target, const CpuState& state,
              std::uint32_t after_call);
  void FollowLater(const Walk& walk, std::uint32_t from, std::uint16_t target);
  void Queue(const Location& to, const CpuState* state, StateRef ref, std::uint32_t from,
             std::uint32_t after_call);
  static PathStart StartAt(const Location& to, StateRef state, std::uint32_t from,
                           std::uint32_t after_call);
  void WaitAhead(const PathStart& target);
  void SettleAhead(std::uint32_t offset);
  void QueueAhead();
  bool FollowCall(const Location& at, std::uint32_t offset, std::uint16_t target, Location& next,
                  std::uint16_t next_address, CpuState& state);
  bool GoOn(const Location& at, std::uint32_t offset, const Location& next,
            std::uint16_t next_address, const CpuState& state, bool returns_here);
  void FollowIndirect(const Location& at, std::uint32_t offset, const CpuState& state);
  bool MayBeCode(std::uint32_t offset) const;

  // Patterns.
  void SimulateCopyLoop(const Location& start, const CpuState& state, std::uint16_t first,
                        std::uint16_t end, bool conditional, CpuState& after);
  void AddCopies(const std::vector<CopyRun>& runs);
  bool AddTable(const Value& table, const Location& at, std::int32_t bank, std::uint32_t from);
  bool AddTableEntry(OpenTable& open);
  bool ExtendTables();
  bool LooksLikeCode(std::uint32_t offset) const;
  bool QueueRamTargets();
  bool QueueInterruptVectors();
  void ResolveInterruptEnable();
  void RunWithInterruptEnable(std::uint32_t path, std::uint32_t offset);
  void CarryInterruptEnable(StateRef ref);
  bool CarriesInterruptEnable(StateRef ref) const;

  RomView view_;
  RoutineScanner scanner_;
  Simulator simulator_;
  TraceCodeMap& map_;
  TraceResult& result_;
  Interrupts interrupts_;
  WalkMemory memory_;         // the walk's, which sees writes to IE
  WalkMemory replay_memory_;  // working registers out again, which does not
  std::vector<PathStart> worklist_;
  std::vector<AheadTarget> ahead_;         // the walk's targets further on
  std::uint32_t ahead_first_ = kNoPlace;  // the lowest offset among them
  // The targets of the jumps of a run of straight code, and the jumps.
  struct StraightTarget {
    std::uint32_t at;
    std::uint32_t from;
  };
  std::vector<StraightTarget> straight_targets_;
  std::vector<PendingRam> pending_ram_;
  std::vector<OpenTable> open_tables_;
  std::vector<TraceRange> marked_;
  std::vector<std::uint32_t> walked_indirect_;
  std::vector<std::uint32_t> resolved_indirect_;
  std::vector<CpuState> kept_;  // kept_[0]: nothing known
  std::vector<WalkedPath> paths_;
  std::vector<Checkpoint> checkpoints_;
  std::vector<InterruptEnableSuspect> ie_suspects_;
  std::size_t ie_resolved_ = 0;
  std::vector<StateRef> ie_refs_;  // jumps and calls that pass IE's address on
  // Set by Step when what it did to the registers cannot be worked out
  // again from the instruction alone: it ran a routine or a loop, or called
  // into RAM, whose copies the walk may find only later.
  bool ran_pattern_ = false;
  // The straight-line reading of the ROM (linear_starts.h), once read, and
  // the bytes of straight code walked. Where other processors can read it
  // meanwhile (read_ahead_, until it is begun), it is read ahead.
  static constexpr std::uint32_t kLinearFrom = 1u << 20;
  bool read_ahead_;
  std::optional<LinearStartsAhead> linear_ahead_;
  ByteBits linear_starts_;
  std::uint64_t straight_walked_ = 0;
};

}  // namespace gbtrox
