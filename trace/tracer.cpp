#include "trace/tracer.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <thread>

#include "decoder/bank_address.h"
#include "decoder/decoder.h"
#include "decoder/tables.h"
#include "trace/execute.h"
#include "trace/linear_starts.h"
#include "trace/straight_look.h"
#include "trace/straight_steps.h"

namespace gbtrox {

namespace {

// The cartridge header after the entry point's four bytes; never code.
constexpr std::uint32_t kHeaderFirst = 0x0104;
constexpr std::uint32_t kHeaderEnd = 0x0150;
constexpr std::uint32_t kFirstInterruptVector = 0x40;
constexpr int kInterruptVectors = 5;
constexpr std::uint8_t kUnusedVectorFill = 0xFF;
constexpr std::uint16_t kInterruptEnable = 0xFFFF;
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
// A path whose registers took this many instructions to work out keeps
// them, so that no stretch of it is worked out over and over.
constexpr std::uint32_t kCheckpointDistance = 128;

bool InHeader(std::uint32_t offset) { return offset >= kHeaderFirst && offset < kHeaderEnd; }

constexpr bool ReadsRomThroughPointer(std::uint8_t opcode) {
  return opcode == 0x0A || opcode == 0x1A || opcode == 0x2A || opcode == 0x3A || opcode == 0x7E;
}

constexpr bool WritesThroughPointer(std::uint8_t opcode) {
  return opcode == 0x02 || opcode == 0x12 || opcode == 0x22 || opcode == 0x32 || opcode == 0x77 ||
         opcode == 0xE2;
}

// Whether a checked instruction writes to IE or loads IE's address, or a
// half of it, into a register: then the registers decide what it does to
// interrupts.
bool NamesInterruptEnable(const std::uint8_t* bytes) {
  const auto word = static_cast<std::uint16_t>(bytes[1] | bytes[2] << 8);
  switch (bytes[0]) {
    case 0xEA: case 0x11: case 0x21:
      return word == kInterruptEnable;
    case 0xFB:
      return false;
    default:  // a byte that is IE's low byte: ldh (FF),a, ld c,FF, ld bc,xxFF ...
      return bytes[1] == 0xFF;
  }
}

// Registers through which a write may reach IE: hl or de holding FFFF, or c
// holding FF for ld (FF00+c),a.
bool MayWriteInterruptEnable(const CpuState& state) {
  const auto holds = [](const Value& v, std::uint16_t value) { return v.IsKnown() && v.value == value; };
  return holds(ReadPair(state, kHl), kInterruptEnable) ||
         holds(ReadPair(state, kDe), kInterruptEnable) || holds(state.r[kC], 0xFF);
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

std::uint16_t TargetOf(const std::uint8_t* bytes, const OpcodeEntry& entry,
                       std::uint16_t next_address) {
  if (entry.Flow == FlowKind::Restart) return entry.Vector;
  if (entry.Form == OperandForm::Rel8) {
    return static_cast<std::uint16_t>(next_address + static_cast<std::int8_t>(bytes[1]));
  }
  return static_cast<std::uint16_t>(bytes[1] | bytes[2] << 8);
}

// Whether an instruction queues a path with the registers it has.
bool PassesRegisters(FlowKind flow) {
  switch (flow) {
    case FlowKind::Jump:
    case FlowKind::ConditionalJump:
    case FlowKind::Call:
    case FlowKind::ConditionalCall:
    case FlowKind::Restart:
      return true;
    default:
      return false;
  }
}

bool NarrowsIndex(const CpuState& state) {
  return state.flags.meaning == CarryMeaning::Below || state.flags.meaning == CarryMeaning::Above;
}

}  // namespace

void WalkMemory::Write(std::uint16_t address, const Value& byte, CpuState& state) {
  if (address >= 0x2000 && address < 0x4000) {
    state.bank = BankAfterWrite(view_.rule(), state.bank, address,
                                byte.IsKnown() ? static_cast<std::int32_t>(byte.value & 0xFF)
                                               : kUnknownBank);
  } else if (address == kInterruptEnable && interrupts_ != nullptr) {
    interrupts_->enabled = true;
    interrupts_->written = true;
    if (byte.IsKnown()) {
      interrupts_->mask |= static_cast<std::uint8_t>(byte.value & 0x1F);
    } else {
      interrupts_->unknown_value = true;
    }
  }
}

Tracer::Tracer(std::span<const std::uint8_t> rom, TraceResult& result)
    : view_(rom),
      scanner_(view_),
      simulator_(view_, scanner_),
      map_(result.code_map),
      result_(result),
      memory_(view_, &interrupts_),
      replay_memory_(view_, nullptr),
      kept_(1),
      read_ahead_(view_.size() >= kLinearFrom && std::thread::hardware_concurrency() > 1) {}

void Tracer::MarkData(std::uint32_t first, std::uint32_t end) {
  end = std::min(end, view_.size());
  if (first >= end) return;
  for (std::uint32_t at = first; at < end; ++at) map_.Mark(at);
  marked_.push_back({first, end});
}

void Tracer::AddEntry(std::uint32_t offset) {
  if (offset < view_.size()) worklist_.push_back({{offset, 0}, StateRef{}});
}

void Tracer::Run() {
  do {
    while (!worklist_.empty()) {
      // Most queued targets were walked meanwhile: dropped before the copy.
      const std::uint32_t offset = worklist_.back().at.offset;
      if (map_.IsStart(offset) && map_.IsCode(offset)) {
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

void Tracer::Finish() {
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

// A byte's role, kMarked for the bytes no path may decode.
ByteRole Tracer::Role(std::uint32_t offset) const {
  if (map_.IsCode(offset)) {
    return map_.IsStart(offset) ? ByteRole::InstructionStart : ByteRole::InstructionBody;
  }
  return map_.IsStart(offset) ? kMarked : ByteRole::Data;
}

void Tracer::Report(TraceFindingKind kind, std::uint32_t offset, std::uint16_t target,
                    std::int32_t bank, std::uint32_t meets) {
  result_.findings.push_back({kind, offset, target, bank, meets});
}

// A path met the middle of an earlier instruction at `meets`: the warning
// goes where it went wrong, the call just before (whose return the trace
// followed into bytes the routine reads) or the jump that started it.
void Tracer::ReportOverlap(const PathStart& start, std::uint32_t after_call, std::uint32_t meets) {
  std::uint32_t blame = meets;
  if (after_call != kNoPlace && meets - after_call <= kNearCall) {
    blame = after_call;
  } else if (start.from != kNoPlace) {
    blame = start.from;
  }
  Report(TraceFindingKind::Overlap, blame, 0, 0, meets);
}

void Tracer::ReportMarked(std::uint32_t instruction, std::uint32_t marked) {
  Report(InHeader(marked) ? TraceFindingKind::IntoHeader : TraceFindingKind::IntoMarkedData,
         instruction);
}

// Decodes one path until it ends, queueing the targets of its jumps and
// calls as paths of their own. Most instructions need no registers: the
// loop marks them and goes on; the others say whether the registers are to
// be worked out (Next::Model).
void Tracer::WalkPath(const PathStart& start) {
  Walk walk;
  walk.start = start;
  walk.path = static_cast<std::uint32_t>(paths_.size());
  walk.at = start.at;
  walk.here = view_.CpuAddress(start.at);
  walk.end = view_.RegionEnd(start.at);
  walk.after_call = start.after_call;
  paths_.push_back({start.at, start.state, kKeptState,
                    static_cast<std::uint32_t>(checkpoints_.size()), 0, start.at.offset});
  if (start.state.kept() ? MayWriteInterruptEnable(kept_[start.state.index])
                         : CarriesInterruptEnable(start.state)) {
    ie_suspects_.push_back({walk.path, start.at.offset});
  }
  std::uint32_t stop = start.at.offset;
  const std::uint8_t* const rom = view_.rom().data();
  for (;;) {
    WalkStraight(walk, stop);
    const std::uint32_t offset = walk.at.offset;
    const std::uint8_t opcode = rom[offset];
    const std::uint32_t length = detail::kLengths[opcode];
    const std::uint8_t kind = kStepKinds[opcode];
    if (map_.IsFree(offset, length) && kind != kUndefined && offset + length <= walk.end)
        [[likely]] {
      map_.MarkInstruction(offset, length);
    } else if (!MarkNext(walk, opcode, length)) {
      break;
    }
    stop = offset + length;
    if (ahead_first_ < stop) SettleAhead(offset);
    if (kind == kPlain && stop < walk.end) [[likely]] {
      walk.at.offset = stop;
      walk.here = static_cast<std::uint16_t>(walk.here + length);
      continue;
    }
    const Next next = WithoutRegisters(walk, opcode, length);
    if (next == Next::GoOn) continue;
    if (next == Next::End || !WithRegisters(walk, opcode, length)) break;
  }
  paths_[walk.path].stop = stop;
  QueueAhead();
  // Code copied to RAM runs there once a path has decoded an instruction of it.
  if (start.at.copy != 0 && map_.IsStart(start.at.offset) && map_.IsCode(start.at.offset)) {
    view_.copies()[start.at.copy - 1].runs = true;
  }
}

// The targets of a path's jumps further on in its bank or copy: most are
// instructions the path itself then decodes, which need no path of their
// own. They wait here; those the path does not decode as an instruction go
// into the worklist when it ends, in the order of the queueing, as if they
// had been queued at once.
void Tracer::WaitAhead(const PathStart& target) {
  ahead_.push_back({target, static_cast<std::uint32_t>(worklist_.size())});
  ahead_first_ = std::min(ahead_first_, target.at.offset);
}

// The path has decoded the instruction at offset: a target there needs no
// path; one inside it, or behind, is walked later (and meets the middle of
// an instruction).
void Tracer::SettleAhead(std::uint32_t offset) {
  ahead_first_ = kNoPlace;
  const std::uint32_t end = offset + detail::kLengths[view_.at(offset)];
  std::size_t kept = 0;
  for (std::size_t i = 0; i < ahead_.size(); ++i) {
    const AheadTarget& target = ahead_[i];
    const std::uint32_t at = target.start.at.offset;
    if (at >= end) ahead_first_ = std::min(ahead_first_, at);
    if (at != offset) ahead_[kept++] = target;
  }
  ahead_.resize(kept);
}

void Tracer::QueueAhead() {
  ahead_first_ = kNoPlace;
  if (ahead_.empty()) return;
  // The worklist from where the first waiting target would have been.
  const std::uint32_t first = ahead_.front().queued_at;
  std::vector<PathStart> later(worklist_.begin() + first, worklist_.end());
  worklist_.resize(first);
  std::size_t next = 0;
  for (std::uint32_t i = first; i <= first + later.size(); ++i) {
    while (next < ahead_.size() && ahead_[next].queued_at == i) {
      worklist_.push_back(ahead_[next++].start);
    }
    if (i < first + later.size()) worklist_.push_back(later[i - first]);
  }
  ahead_.clear();
}

// Marks instruction after instruction of straight code from the walk's
// place while each is free and ends before the walk's bank or copy does,
// with what the walk without registers does at checked instructions and
// conditional jumps further on; leaves the walk at the first instruction
// that needs a closer look. stop is the end of the last instruction marked.
//
// Most instructions need nothing but their start bit. Where the run is in
// step with the straight-line reading of the ROM (linear_starts_) it takes
// that reading's starts a word at a time; elsewhere it finds each from the
// one before until it falls into step, mostly a few instructions on. The
// reading is begun on helpers once the walk has been through a 64th of a
// ROM of kLinearFrom or more, and taken once they have read it, or once
// the walk has been through an eighth of the ROM: a trace that reaches
// little never pays for it, nor waits for it (its helpers give up). The
// free bytes ahead are looked for a few words at a time, and the code bits
// of the run set at its end. The targets of the jumps waiting further on
// (WaitAhead's) are settled once the run is over, by the starts it marked:
// every byte it marked was free before it.
void Tracer::WalkStraight(Walk& walk, std::uint32_t& stop) {
  if (read_ahead_ && straight_walked_ > view_.size() / 64) {
    read_ahead_ = false;
    linear_ahead_.emplace(view_.rom());
  }
  if (linear_starts_.size() == 0 && view_.size() >= kLinearFrom &&
      (straight_walked_ > view_.size() / 8 || (linear_ahead_ && linear_ahead_->Ready()))) {
    linear_starts_ = linear_ahead_ ? linear_ahead_->Take() : LinearStarts(view_.rom());
    linear_ahead_.reset();
  }
  const bool linear_read = linear_starts_.size() != 0;
  const std::uint8_t* const rom = view_.rom().data();
  const std::vector<std::uint64_t>& linear = linear_starts_.words();
  const std::uint32_t first = walk.at.offset;
  StraightRun run{walk, first, static_cast<std::uint32_t>(worklist_.size()), 0};
  straight_targets_.clear();
  std::uint32_t offset = first;
  for (bool ends = false; !ends;) {
    const std::uint32_t word = offset >> 6;
    const std::uint32_t bit = offset & 63;
    if (!linear_read || ((linear[word] >> bit) & 1) == 0) {
      const std::uint32_t step = kStraightSteps[rom[offset]];
      const std::uint32_t length = step & kStraightLength;
      if (step - 1 >= kStraightLength || offset + length >= run.room) {
        if (!LookQuickly(run, offset, step) && !LookAtStraight(run, offset, step)) break;
      }
      map_.MarkStart(offset);
      offset += length;
      continue;
    }
    // In step: the reading's starts from offset on in this word are the
    // run's, up to one that ends it. Those to be looked at are found first,
    // for the whole word at once and without a branch: one instruction in
    // five or so is checked or a jump, at random to the predictor, which
    // missed nearly every one of them in a loop that decided at each. A
    // checked instruction whose operand does not begin with FF is plain
    // here. In a word near the free bytes' end (or the ROM's), every
    // instruction is looked at.
    const std::uint64_t from_here = linear[word] >> bit << bit;
    std::uint64_t to_look_at = from_here;
    const std::uint32_t word_end = (word << 6) + 64 + kStraightLength;  // 3: the longest length
    if (word_end >= run.room && run.room < run.walk.end) FindRoom(run, offset);
    if (word_end < run.room) [[likely]] {
      to_look_at = StraightLookMask(rom + (word << 6), from_here);  // reads 65 bytes: in the room
    }
    std::uint64_t starts = from_here;
    for (; to_look_at != 0; to_look_at &= to_look_at - 1) {
      const auto place = static_cast<std::uint32_t>(std::countr_zero(to_look_at));
      const std::uint32_t at = (word << 6) + place;
      const std::uint32_t step = kStraightSteps[rom[at]];
      if (!LookQuickly(run, at, step) && !LookAtStraight(run, at, step)) {
        starts &= (std::uint64_t{1} << place) - 1;
        offset = at;
        ends = true;
        break;
      }
    }
    map_.MarkStarts(word << 6, starts);
    if (!ends) {
      const std::uint32_t last = (word << 6) + 63 - static_cast<std::uint32_t>(std::countl_zero(starts));
      offset = last + (kStraightSteps[rom[last]] & kStraightLength);
    }
  }
  if (offset == first) return;
  straight_walked_ += offset - first;
  map_.MarkCode(first, offset);
  SettleAheadWithin(run, offset);
  stop = offset;
  walk.at.offset = offset;
  walk.here = static_cast<std::uint16_t>(walk.here + (offset - first));
}

// The free bytes from offset on, looked for a few words ahead: the room
// ends just past the first taken byte, so that an instruction over that
// byte does not end before it, or at the end of the walk's bank or copy.
void Tracer::FindRoom(StraightRun& run, std::uint32_t offset) {
  constexpr std::uint32_t kLookAhead = 256;
  const std::uint32_t scan_to = std::min(run.walk.end, offset + kLookAhead);
  const std::uint32_t taken = map_.FirstTaken(offset, scan_to);
  run.room = taken < scan_to ? taken + 1 : scan_to;
}

// An instruction of WalkStraight's run that is not plain, or that ends
// where the free bytes looked for so far do: false ends the run before it.
bool Tracer::LookAtStraight(StraightRun& run, std::uint32_t offset, std::uint32_t step) {
  const std::uint32_t length = step & kStraightLength;
  if (length == kNotStraight) return false;
  const std::uint32_t next = offset + length;
  const Walk& walk = run.walk;
  if (next >= run.room) {
    FindRoom(run, offset);
    if (next >= run.room) return false;
  }
  const std::uint8_t* const bytes = view_.rom().data() + offset;
  if (step & kStraightJump) {
    const auto here = static_cast<std::uint16_t>(walk.here + (offset - run.first));
    const auto target =
        TargetOf(bytes, PrimaryTable[bytes[0]], static_cast<std::uint16_t>(here + length));
    if (target <= here || static_cast<std::uint32_t>(target - here) >= walk.end - offset) {
      return false;
    }
    const std::uint32_t ahead = offset + (target - here);
    if (!(map_.IsStart(ahead) && map_.IsCode(ahead))) straight_targets_.push_back({ahead, offset});
  } else if (step & kStraightChecked) {
    LookAtChecked(run, offset);
  }
  return true;
}

// The commonest of them, where the free bytes known reach past them: a
// checked instruction, and jr to a place further on in ROM code (whose
// CPU addresses lie below 8000, so that none wraps). False, having done
// nothing, leaves the instruction to LookAtStraight.
inline bool Tracer::LookQuickly(StraightRun& run, std::uint32_t offset, std::uint32_t step) {
  const std::uint32_t length = step & kStraightLength;
  if (offset + length >= run.room) return false;
  if (step & kStraightChecked) {
    LookAtChecked(run, offset);
    return true;
  }
  const std::uint8_t* const bytes = view_.rom().data() + offset;
  constexpr std::uint8_t kJrMask = 0xE7;  // jr nz, jr z, jr nc, jr c
  if ((bytes[0] & kJrMask) != 0x20 || run.walk.at.copy != 0) return false;
  const auto distance = static_cast<std::int8_t>(bytes[1]);
  const std::uint32_t ahead = offset + 2 + static_cast<std::uint32_t>(distance);
  if (distance < 0 || ahead >= run.walk.end) return false;
  if (!(map_.IsStart(ahead) && map_.IsCode(ahead))) straight_targets_.push_back({ahead, offset});
  return true;
}

inline void Tracer::LookAtChecked(const StraightRun& run, std::uint32_t offset) {
  const std::uint8_t* const bytes = view_.rom().data() + offset;
  // Only ei and an operand that begins with FF concern interrupts.
  if (bytes[1] != 0xFF && bytes[0] != 0xFB) [[likely]] return;
  if (bytes[0] == 0xFB) interrupts_.enabled = true;  // ei
  // What it writes to IE is worked out once the walk has found all it can
  // (ResolveInterruptEnable).
  if (NamesInterruptEnable(bytes)) ie_suspects_.push_back({run.walk.path, offset});
}

// After a run of straight code over [first, end): the targets waiting that
// it decoded as the start of an instruction need no path; the run's own
// targets join the others. Those it passed inside an instruction wait for
// the path's end (and meet the middle of an instruction).
void Tracer::SettleAheadWithin(const StraightRun& run, std::uint32_t end) {
  const std::uint32_t first = run.first;
  const auto settled = [&](std::uint32_t at) { return at >= first && at < end && map_.IsStart(at); };
  if (ahead_first_ < end) {
    ahead_.erase(std::remove_if(ahead_.begin(), ahead_.end(),
                                [&](const AheadTarget& target) {
                                  return settled(target.start.at.offset);
                                }),
                 ahead_.end());
  }
  const Walk& walk = run.walk;
  for (const StraightTarget& target : straight_targets_) {
    if (settled(target.at)) continue;
    ahead_.push_back({StartAt({target.at, walk.at.copy}, StateRef{walk.path, target.from},
                              target.from, walk.after_call),
                      run.queued_at});
  }
  ahead_first_ = kNoPlace;
  for (const AheadTarget& target : ahead_) {
    if (target.start.at.offset >= end) ahead_first_ = std::min(ahead_first_, target.start.at.offset);
  }
}

// Marks the instruction at the walk's place, or ends the path with what it
// met: code walked before, the middle of an instruction, marked bytes, an
// undefined opcode, the end of its bank or copy.
bool Tracer::MarkNext(Walk& walk, std::uint8_t opcode, std::uint32_t length) {
  const std::uint32_t offset = walk.at.offset;
  if (map_.IsFree(offset, length) && kStepKinds[opcode] != kUndefined &&
      offset + length <= walk.end) [[likely]] {
    map_.MarkInstruction(offset, length);
    return true;
  }
  const ByteRole role = Role(offset);
  if (role == ByteRole::InstructionStart) return false;  // walked already
  if (role == ByteRole::InstructionBody) {
    ReportOverlap(walk.start, walk.after_call, offset);
    return false;
  }
  if (role == kMarked) {
    // Marked bytes where the path begins: the jump or call into them.
    const bool first = offset == walk.start.at.offset && walk.start.from != kNoPlace;
    ReportMarked(first ? walk.start.from : offset, offset);
    return false;
  }
  if (kStepKinds[opcode] == kUndefined) {
    Report(TraceFindingKind::UndefinedOpcode, offset);
    return false;
  }
  if (offset + length > walk.end) {
    Report(TraceFindingKind::CutInstruction, offset);
    return false;
  }
  for (std::uint32_t i = 1; i < length; ++i) {
    const ByteRole body = Role(offset + i);
    if (body == kMarked) {
      ReportMarked(offset, offset + i);
      return false;
    }
    if (body != ByteRole::Data) {
      ReportOverlap(walk.start, walk.after_call, offset);
      return false;
    }
  }
  map_.MarkInstruction(offset, length);
  return true;
}

// An instruction that may need the registers, on a path that has none at
// hand: what it does that needs none is done here; Next::Model leaves the
// instruction to WithRegisters.
Tracer::Next Tracer::WithoutRegisters(Walk& walk, std::uint8_t opcode, std::uint32_t length) {
  const std::uint32_t offset = walk.at.offset;
  const OpcodeEntry& entry = PrimaryTable[opcode];
  std::uint8_t bytes[3];
  ReadInstruction(offset, length, bytes);
  const std::uint32_t next = offset + length;
  const auto next_address = static_cast<std::uint16_t>(walk.here + length);
  const bool at_end = next >= walk.end;
  const auto go_on = [&] {
    walk.at.offset = next;
    walk.here = next_address;
    return Next::GoOn;
  };
  switch (entry.Flow) {
    case FlowKind::None:
      // The path goes on past its bank or copy with the registers it has.
      if (at_end) return Next::Model;
      if (opcode == 0xFB) interrupts_.enabled = true;  // ei
      // What it writes to IE is worked out once the walk has found all it
      // can (ResolveInterruptEnable).
      if (NamesInterruptEnable(bytes)) ie_suspects_.push_back({walk.path, offset});
      return go_on();
    case FlowKind::Halt:
      if (at_end || !MayBeCode(next)) return Next::End;
      return go_on();
    case FlowKind::ConditionalReturn:
      return at_end ? Next::Model : go_on();
    case FlowKind::Return:
      if (opcode == 0xD9) interrupts_.enabled = true;  // reti
      return Next::End;
    case FlowKind::Jump:
    case FlowKind::ConditionalJump: {
      const bool conditional = entry.Flow == FlowKind::ConditionalJump;
      const std::uint16_t target = TargetOf(bytes, entry, next_address);
      if (target > walk.here && static_cast<std::uint32_t>(target - walk.here) < walk.end - offset &&
          !at_end) {
        // Further on in the same bank or copy: most likely decoded by this path.
        const Location to{offset + (target - walk.here), walk.at.copy};
        if (!(map_.IsStart(to.offset) && map_.IsCode(to.offset))) {
          WaitAhead(StartAt(to, StateRef{walk.path, offset}, offset, walk.after_call));
        }
        return conditional ? go_on() : Next::End;
      }
      if (view_.NeedsSelectedBank(target, walk.at) || (conditional && at_end) ||
          MayEndCopyLoop(walk, target)) {
        return Next::Model;
      }
      FollowLater(walk, offset, target);
      return conditional ? go_on() : Next::End;
    }
    case FlowKind::Call:
    case FlowKind::ConditionalCall:
    case FlowKind::Restart: {
      const std::uint16_t target = TargetOf(bytes, entry, next_address);
      // rst 38 at 0038, the fill of erased ROM, calls itself for ever.
      const bool returns_here = !(entry.Flow == FlowKind::Restart && target == walk.here);
      if (target >= kSwitchedBankEnd || view_.NeedsSelectedBank(target, walk.at) ||
          (returns_here && at_end)) {
        return Next::Model;
      }
      Location callee{0, 0};
      std::int32_t bank = 0;
      const bool in_rom = view_.RomOffsetFor(target, walk.at, kUnknownBank, callee.offset, bank);
      if (in_rom) {
        const RoutineFacts* facts = scanner_.FactsWithoutBank(callee);
        if (facts == nullptr) return Next::Model;
        if (entry.Flow != FlowKind::ConditionalCall && (facts->NeedsSimulation() || facts->copies)) {
          return Next::Model;
        }
        Queue(callee, nullptr, StateRef{walk.path, offset}, offset, kNoPlace);
      } else {
        Report(TraceFindingKind::OutsideRom, offset, target, bank);
      }
      walk.after_call = offset;
      return returns_here ? go_on() : Next::End;
    }
    case FlowKind::Stop:
      return Next::End;
    default:  // JumpIndirect
      return Next::Model;
  }
}

// The instruction at the walk's place with the registers: worked out from
// the last place they were known unless the walk follows them anyway.
bool Tracer::WithRegisters(Walk& walk, std::uint8_t opcode, std::uint32_t length) {
  std::uint32_t steps = 0;
  const std::uint32_t offset = walk.at.offset;
  PathModel model = ModelBefore(walk.path, offset, &steps);
  ran_pattern_ = false;
  if (!Step(walk, model, opcode, length)) return false;
  if (ran_pattern_ || steps > kCheckpointDistance) KeepCheckpoint(walk, offset, model);
  if (MayWriteInterruptEnable(model.state)) ie_suspects_.push_back({walk.path, walk.at.offset});
  return true;
}

void Tracer::KeepCheckpoint(const Walk& walk, std::uint32_t after, const PathModel& model) {
  checkpoints_.push_back({after, walk.at.offset, model});
  ++paths_[walk.path].checkpoints;
}

// Whether a jump back to target may close a copy loop: the path read
// through a pointer at or after target and wrote through one after that.
// (Only then can the registers show a loop that copies.)
bool Tracer::MayEndCopyLoop(const Walk& walk, std::uint16_t target) const {
  const std::uint32_t back = static_cast<std::uint16_t>(walk.here - target);
  if (target > walk.here || back >= kLongestLoop) return false;
  const std::uint32_t offset = walk.at.offset;
  const std::uint32_t first = std::max(offset - std::min(back, offset), walk.start.at.offset);
  bool read = false;
  for (std::uint32_t at = first; at < offset; ++at) {
    if (!map_.IsStart(at)) continue;
    const std::uint8_t opcode = view_.at(at);
    if (ReadsRomThroughPointer(opcode)) {
      read = true;
    } else if (read && WritesThroughPointer(opcode)) {
      return true;
    }
  }
  return false;
}

// One instruction with the registers, and where the path goes on (walk.at,
// false where it ends).
bool Tracer::Step(Walk& walk, PathModel& model, std::uint8_t opcode, std::uint32_t length) {
  const Location at = walk.at;
  const std::uint32_t offset = at.offset;
  const OpcodeEntry& entry = PrimaryTable[opcode];
  std::uint8_t bytes[3];
  ReadInstruction(offset, length, bytes);
  BeforeExecute(model, at, opcode);
  memory_.SetPlace(at);
  CpuState& state = model.state;
  Execute(state, memory_, bytes);

  const std::uint16_t here = walk.here;
  const auto next_address = static_cast<std::uint16_t>(here + length);
  Location next = at;
  next.offset = offset + length;
  bool goes_on = true;
  switch (entry.Flow) {
    case FlowKind::None:
    case FlowKind::ConditionalReturn:
      break;
    case FlowKind::Halt:
      if (next.offset >= walk.end) return false;
      goes_on = MayBeCode(next.offset);
      break;
    case FlowKind::Jump:
    case FlowKind::ConditionalJump: {
      const bool conditional = entry.Flow == FlowKind::ConditionalJump;
      const std::uint16_t target = TargetOf(bytes, entry, next_address);
      if (model.loop_start_valid && model.stored_since &&
          target <= view_.CpuAddress(model.loop_start) &&
          static_cast<std::uint32_t>(here - target) < kLongestLoop) {
        model.loop_start_valid = false;
        ran_pattern_ = true;
        SimulateCopyLoop(model.loop_start, model.loop_state, target, next_address, conditional,
                         state);
      }
      if (conditional && NarrowsIndex(state)) {
        CpuState taken = state;
        NarrowIndex(opcode, true, taken);
        NarrowIndex(opcode, false, state);
        Follow(at, offset, target, taken, walk.after_call);
      } else {
        Follow(at, offset, target, state, walk.after_call);
      }
      goes_on = conditional;
      break;
    }
    case FlowKind::Call:
    case FlowKind::ConditionalCall:
    case FlowKind::Restart:
      if (!FollowCall(at, offset, TargetOf(bytes, entry, next_address), next, next_address,
                      state)) {
        return false;
      }
      walk.after_call = offset;
      walk.here = static_cast<std::uint16_t>(here + (next.offset - offset));
      walk.at = next;
      return true;
    case FlowKind::JumpIndirect:
      FollowIndirect(at, offset, state);
      return false;
    default:  // Return, Stop
      return false;
  }
  if (!goes_on) return false;
  if (next.offset >= walk.end) {
    Follow(at, offset, next_address, state, walk.after_call);
    return false;
  }
  walk.at = next;
  walk.here = next_address;
  return true;
}

// The bytes of the instruction of `length` bytes at offset, which lies
// within the file; 00 after it.
void Tracer::ReadInstruction(std::uint32_t offset, std::uint32_t length,
                             std::uint8_t* bytes) const {
  bytes[1] = bytes[2] = 0;
  for (std::uint32_t i = 0; i < length; ++i) bytes[i] = view_.at(offset + i);
}

// Where a copy loop would begin: the last read through a pointer that holds
// an address in ROM, and whether a write through a pointer came after it.
void Tracer::BeforeExecute(PathModel& model, const Location& at, std::uint8_t opcode) const {
  if (ReadsRomThroughPointer(opcode)) {
    const Value pointer =
        ReadPair(model.state, opcode == 0x0A ? kBc : opcode == 0x1A ? kDe : kHl);
    if (pointer.IsKnown() && pointer.value < kSwitchedBankEnd) {
      model.loop_start_valid = true;
      model.stored_since = false;
      model.loop_start = at;
      model.loop_state = model.state;
    }
  }
  if (WritesThroughPointer(opcode)) model.stored_since = true;
}

StateRef Tracer::Keep(const CpuState& state) {
  kept_.push_back(state);
  return {static_cast<std::uint32_t>(kept_.size() - 1), kKeptState};
}

// The model of a path just before its instruction at offset, worked out
// from its last checkpoint there or from its start; steps counts the
// instructions that took.
PathModel Tracer::ModelBefore(std::uint32_t path, std::uint32_t offset, std::uint32_t* steps) {
  const WalkedPath& walked = paths_[path];
  Location at = walked.start;
  PathModel model;
  bool from_checkpoint = false;
  for (std::uint32_t i = walked.first_checkpoint + walked.checkpoints;
       i-- > walked.first_checkpoint;) {
    if (checkpoints_[i].resume <= offset) {
      model = checkpoints_[i].model;
      at.offset = checkpoints_[i].resume;
      from_checkpoint = true;
      break;
    }
  }
  if (!from_checkpoint) model.state = StartState(path);
  auto here = view_.CpuAddress(at);
  while (at.offset < offset) {
    const std::uint32_t length = detail::kLengths[view_.at(at.offset)];
    std::uint8_t bytes[3];
    ReadInstruction(at.offset, length, bytes);
    Replay(model, at, here, bytes);
    at.offset += length;
    here = static_cast<std::uint16_t>(here + length);
    if (steps != nullptr) ++*steps;
  }
  return model;
}

// The registers a path started with. Paths queued by paths whose own start
// is not known yet wait for it: the chain is worked out from its first
// path that can be.
CpuState Tracer::StartState(std::uint32_t path) {
  if (paths_[path].start_state == kKeptState) {
    std::vector<std::uint32_t> waiting{path};
    while (!StartCanBeWorkedOut(waiting.back())) {
      waiting.push_back(paths_[waiting.back()].state.index);
    }
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) WorkOutStart(*it);
  }
  return kept_[paths_[path].start_state];
}

bool Tracer::StartCanBeWorkedOut(std::uint32_t path) const {
  const WalkedPath& walked = paths_[path];
  if (walked.start_state != kKeptState || walked.state.kept()) return true;
  const WalkedPath& from = paths_[walked.state.index];
  if (from.start_state != kKeptState) return true;
  return from.checkpoints != 0 && checkpoints_[from.first_checkpoint].resume <= walked.state.offset;
}

void Tracer::WorkOutStart(std::uint32_t path) {
  if (paths_[path].start_state != kKeptState) return;
  const StateRef ref = paths_[path].state;
  CpuState state = ref.kept() ? kept_[ref.index] : StatePassed(ref.index, ref.offset);
  const Location start = paths_[path].start;
  // A path in a switched bank sees that bank at 4000-7FFF.
  if (start.copy == 0 && start.offset >= kBankSize) {
    state.bank = static_cast<std::int32_t>(BankOf(start.offset));
  }
  paths_[path].start_state = Keep(state).index;
}

// The registers that the jump or call at offset of a walked path passed to
// its target.
CpuState Tracer::StatePassed(std::uint32_t path, std::uint32_t offset) {
  PathModel model = ModelBefore(path, offset, nullptr);
  const Location at{offset, paths_[path].start.copy};
  const std::uint8_t opcode = view_.at(offset);
  std::uint8_t bytes[3];
  ReadInstruction(offset, detail::kLengths[opcode], bytes);
  ExecuteAgain(model, at, bytes, replay_memory_);
  return PassedOn(model.state, opcode);
}

// What Step does to the registers of an instruction after which the path
// goes on, and which ran no routine and no loop: the walk left it without
// a checkpoint, so the same is done again here, without what Step does
// beyond the registers.
void Tracer::Replay(PathModel& model, const Location& at, std::uint16_t here,
                    const std::uint8_t* bytes) {
  ExecuteAgain(model, at, bytes, replay_memory_);
  AfterFlow(model.state, at, here, bytes);
}

void Tracer::ExecuteAgain(PathModel& model, const Location& at, const std::uint8_t* bytes,
                          WalkMemory& memory) const {
  BeforeExecute(model, at, bytes[0]);
  memory.SetPlace(at);
  Execute(model.state, memory, bytes);
}

// What a jump or call that the path goes on after does to the registers
// once executed: the compare's bound on the way on, what the callee may
// change.
void Tracer::AfterFlow(CpuState& state, const Location& at, std::uint16_t here,
                       const std::uint8_t* bytes) {
  const std::uint8_t opcode = bytes[0];
  const OpcodeEntry& entry = PrimaryTable[opcode];
  switch (entry.Flow) {
    case FlowKind::ConditionalJump:
      if (NarrowsIndex(state)) NarrowIndex(opcode, false, state);
      return;
    case FlowKind::Call:
    case FlowKind::ConditionalCall:
    case FlowKind::Restart: {
      const auto next_address = static_cast<std::uint16_t>(here + detail::kLengths[opcode]);
      const std::uint16_t target = TargetOf(bytes, entry, next_address);
      Location callee{0, 0};
      std::int32_t bank = 0;
      if (!view_.RomOffsetFor(target, at, state.bank, callee.offset, bank)) {
        ForgetRegisters(state, 0xFF);
      } else {
        ForgetRegisters(state, scanner_.FactsOf(callee, state.bank).clobbers);
      }
      return;
    }
    default:
      return;
  }
}

// The registers a jump or call passes to its target once executed.
CpuState Tracer::PassedOn(const CpuState& state, std::uint8_t opcode) {
  CpuState passed = state;
  if (PrimaryTable[opcode].Flow == FlowKind::ConditionalJump && NarrowsIndex(passed)) {
    NarrowIndex(opcode, true, passed);
  }
  return passed;
}

// Where a CPU address reached from `at` lies: the ROM's, or in RAM the
// copies that hold it (up to `room`). None reports why, or keeps a RAM
// target for when a copy turns up.
int Tracer::Resolve(const Location& at, std::uint32_t from, std::uint16_t target,
                    std::int32_t bank, StateRef state, std::uint32_t after_call, Location* out,
                    int room) {
  if (target >= kSwitchedBankEnd) {
    const int found = view_.CopiesAt(target, out, room);
    if (found == 0) pending_ram_.push_back({target, state, from, after_call});
    return found;
  }
  std::int32_t meant = 0;
  out[0].copy = 0;
  if (view_.RomOffsetFor(target, at, bank, out[0].offset, meant)) return 1;
  if (meant < 0) {
    Report(TraceFindingKind::UnknownBank, from, target);
  } else {
    Report(TraceFindingKind::OutsideRom, from, target, meant);
  }
  return 0;
}

// Queues the path at a CPU address, reached from the instruction at from
// with the registers at hand.
void Tracer::Follow(const Location& at, std::uint32_t from, std::uint16_t target,
                    const CpuState& state, std::uint32_t after_call) {
  Location to[4];
  StateRef kept;
  const bool ram = target >= kSwitchedBankEnd;
  if (ram) kept = Keep(state);  // a RAM target waits with them for its copy
  const int found = Resolve(at, from, target, state.bank, kept, after_call, to, 4);
  for (int i = 0; i < found; ++i) Queue(to[i], ram ? nullptr : &state, kept, from, after_call);
}

// The same from a path walked without its registers: the target's are the
// ones the jump at from passed, worked out if they are needed.
void Tracer::FollowLater(const Walk& walk, std::uint32_t from, std::uint16_t target) {
  Location to[4];
  const StateRef passed{walk.path, from};
  const int found = Resolve(walk.at, from, target, kUnknownBank, passed, walk.after_call, to, 4);
  for (int i = 0; i < found; ++i) {
    if (map_.IsStart(to[i].offset) && map_.IsCode(to[i].offset)) continue;
    const PathStart start = StartAt(to[i], passed, from, walk.after_call);
    const bool ahead = to[i].copy == walk.at.copy && to[i].offset > from && to[i].offset < walk.end;
    if (ahead) {
      WaitAhead(start);
    } else {
      worklist_.push_back(start);
    }
  }
}

// Queues a path with the registers at hand (state, kept here) or those ref
// names.
void Tracer::Queue(const Location& to, const CpuState* state, StateRef ref, std::uint32_t from,
                   std::uint32_t after_call) {
  if (map_.IsStart(to.offset) && map_.IsCode(to.offset)) return;
  worklist_.push_back(StartAt(to, state != nullptr ? Keep(*state) : ref, from, after_call));
}

Tracer::PathStart Tracer::StartAt(const Location& to, StateRef state, std::uint32_t from,
                                  std::uint32_t after_call) {
  PathStart start{to, state, from, kNoPlace};
  // A jump soon after a call may be bytes the routine reads, decoded.
  if (after_call != kNoPlace && from - after_call <= kNearCall) start.after_call = after_call;
  return start;
}

// A call or rst: queues the routine and says whether, and with what
// registers, the path goes on after it (next). False ends the path.
bool Tracer::FollowCall(const Location& at, std::uint32_t offset, std::uint16_t target,
                        Location& next, std::uint16_t next_address, CpuState& state) {
  const OpcodeEntry& entry = PrimaryTable[view_.at(offset)];
  // rst 38 at 0038, the fill of erased ROM, calls itself for ever.
  const bool returns_here = !(entry.Flow == FlowKind::Restart && target == view_.CpuAddress(at));
  // What a call into RAM does depends on the copies found so far.
  if (target >= kSwitchedBankEnd) ran_pattern_ = true;
  Location callees[4];
  const StateRef kept = target >= kSwitchedBankEnd ? Keep(state) : StateRef{};
  const int found = Resolve(at, offset, target, state.bank, kept, kNoPlace, callees, 4);
  if (found == 0) {
    ForgetRegisters(state, 0xFF);
    return GoOn(at, offset, next, next_address, state, returns_here);
  }
  for (int i = 0; i < found; ++i) Queue(callees[i], &state, StateRef{}, offset, kNoPlace);
  const Location callee = callees[0];
  const RoutineFacts& facts = scanner_.FactsOf(callee, state.bank);
  const std::uint8_t clobbers = facts.clobbers;
  // A conditional call goes on after it either way.
  if (entry.Flow == FlowKind::ConditionalCall ||
      (!facts.NeedsSimulation() && !(facts.copies && HasCopyArguments(state)))) {
    ForgetRegisters(state, clobbers);
    return GoOn(at, offset, next, next_address, state, returns_here);
  }
  ran_pattern_ = true;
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
      Follow(at, offset, run.address, state, kNoPlace);
      return false;
    case SimulationEnd::NoReturn:
      return false;
    case SimulationEnd::IndirectJump: {
      resolved_indirect_.push_back(run.jump.offset);
      CpuState far = run.state;
      ForgetRegisters(far, 0xFF);
      Follow(run.context, offset, run.address, far, kNoPlace);
      for (const std::uint16_t word : run.pushed_words) {
        if (word != next_address) Follow(run.context, offset, word, far, kNoPlace);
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

// The path goes on at next (true), or beyond its bank or copy through the
// CPU address that follows (false: queued as a path of its own).
bool Tracer::GoOn(const Location& at, std::uint32_t offset, const Location& next,
                  std::uint16_t next_address, const CpuState& state, bool returns_here) {
  if (!returns_here) return false;
  if (next.offset < view_.RegionEnd(at)) return true;
  Follow(at, offset, next_address, state, offset);
  return false;
}

// jp (hl): through a table whose index the registers show, or left to a
// simulation from a call to resolve.
void Tracer::FollowIndirect(const Location& at, std::uint32_t offset, const CpuState& state) {
  walked_indirect_.push_back(offset);
  const Value hl = ReadPair(state, kHl);
  if ((hl.kind == ValueKind::TableWord || hl.kind == ValueKind::Indexed) &&
      AddTable(hl, at, state.bank, offset)) {
    resolved_indirect_.push_back(offset);
  }
}

// After halt the CPU goes on once an interrupt has been served; the byte
// after it is taken as code unless it is in the header or undefined.
bool Tracer::MayBeCode(std::uint32_t offset) const {
  return Role(offset) != kMarked && PrimaryTable[view_.at(offset)].Flow != FlowKind::Undefined;
}

// A loop that reads through a pointer into the ROM and writes through
// another: run from its first read to see what it copies to RAM and what
// the registers hold once it ends.
void Tracer::SimulateCopyLoop(const Location& start, const CpuState& state, std::uint16_t first,
                              std::uint16_t end, bool conditional, CpuState& after) {
  const SimulationResult run = simulator_.RunLoop(start, state, first, end);
  AddCopies(run.copies);
  if (conditional && run.end == SimulationEnd::LeftRange && run.address == end) {
    after = run.state;
  }
}

void Tracer::AddCopies(const std::vector<CopyRun>& runs) {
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

// A table of words (TableWord) or of jumps (Indexed), its first entry at
// the CPU address in `table` as code at `at` sees it. With a bound on the
// index every entry is read at once; without one, one entry more each time
// the walk has followed those before, so that the code the entries lead
// to, which often begins right after the table, ends it.
bool Tracer::AddTable(const Value& table, const Location& at, std::int32_t bank,
                      std::uint32_t from) {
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
  result_.jump_tables.push_back(
      {open.base, from, static_cast<std::uint8_t>(stride), !open.words, {}});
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

// The next entry of a table, when it looks like one: queued, true.
bool Tracer::AddTableEntry(OpenTable& open) {
  JumpTable& table = result_.jump_tables[open.index];
  const std::uint32_t entry =
      open.base + open.stride * static_cast<std::uint32_t>(table.entries.size());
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
            ? static_cast<std::uint16_t>(address + 2 +
                                         static_cast<std::int8_t>(view_.at(entry + 1)))
            : static_cast<std::uint16_t>(view_.at(entry + 1) | view_.at(entry + 2) << 8);
    if ((opcode == 0x18 || opcode == 0xC3) &&
        view_.RomOffsetFor(to, base, open.bank, lands, meant) && lands > entry) {
      open.code_begins = std::min(open.code_begins, lands);
    }
  }
  table.entries.push_back(target);
  CpuState state;
  state.bank = open.bank;
  Queue({target, 0}, &state, StateRef{}, table.from, kNoPlace);
  return true;
}

// One entry more for each table without a bound; false once none grew.
bool Tracer::ExtendTables() {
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

bool Tracer::LooksLikeCode(std::uint32_t offset) const {
  const ByteRole role = Role(offset);
  return role != ByteRole::InstructionBody && role != kMarked &&
         PrimaryTable[view_.at(offset)].Flow != FlowKind::Undefined;
}

// Calls and jumps into RAM seen before the copy that explains them.
bool Tracer::QueueRamTargets() {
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
      Queue(to[i], nullptr, pending.state, pending.from, pending.after_call);
      queued = true;
    }
  }
  pending_ram_ = std::move(still);
  return queued;
}

// What the paths that may write to IE write there: each run from the place
// where IE's address, or a write to it, came into its registers, with its
// registers, while they may reach IE, into the paths it queued meanwhile.
// Once a value is unknown, every vector is allowed and the rest need not
// be run.
void Tracer::ResolveInterruptEnable() {
  while (ie_resolved_ < ie_suspects_.size() && !interrupts_.unknown_value) {
    const auto [path, offset] = ie_suspects_[ie_resolved_++];
    RunWithInterruptEnable(path, offset);
  }
  ie_resolved_ = ie_suspects_.size();
}

void Tracer::RunWithInterruptEnable(std::uint32_t path, std::uint32_t offset) {
  PathModel model = ModelBefore(path, offset, nullptr);
  const WalkedPath walked = paths_[path];
  Location at{offset, walked.start.copy};
  auto here = view_.CpuAddress(at);
  std::uint32_t checkpoint = walked.first_checkpoint;
  const std::uint32_t checkpoints_end = walked.first_checkpoint + walked.checkpoints;
  while (checkpoint < checkpoints_end && checkpoints_[checkpoint].after < offset) ++checkpoint;
  while (at.offset < walked.stop) {
    const std::uint8_t opcode = view_.at(at.offset);
    const std::uint32_t length = detail::kLengths[opcode];
    std::uint8_t bytes[3];
    ReadInstruction(at.offset, length, bytes);
    ExecuteAgain(model, at, bytes, memory_);
    if (PassesRegisters(PrimaryTable[opcode].Flow) &&
        MayWriteInterruptEnable(PassedOn(model.state, opcode))) {
      CarryInterruptEnable({path, at.offset});
    }
    if (checkpoint < checkpoints_end && checkpoints_[checkpoint].after == at.offset) {
      // What the walk did there is kept: a routine run, a loop, inline data.
      model = checkpoints_[checkpoint].model;
      at.offset = checkpoints_[checkpoint].resume;
      ++checkpoint;
    } else {
      AfterFlow(model.state, at, here, bytes);
      at.offset += length;
    }
    here = view_.CpuAddress(at);
    if (!MayWriteInterruptEnable(model.state)) return;
  }
}

// The paths queued by the jump or call `ref` names start with IE's address
// in a register: those walked are run from their start, those walked
// later will be.
void Tracer::CarryInterruptEnable(StateRef ref) {
  if (CarriesInterruptEnable(ref)) return;
  ie_refs_.push_back(ref);
  for (std::uint32_t path = ref.index + 1; path < paths_.size(); ++path) {
    const StateRef from = paths_[path].state;
    if (from.index == ref.index && from.offset == ref.offset) {
      ie_suspects_.push_back({path, paths_[path].start.offset});
    }
  }
}

bool Tracer::CarriesInterruptEnable(StateRef ref) const {
  return std::any_of(ie_refs_.begin(), ie_refs_.end(), [&](const StateRef& carrying) {
    return carrying.index == ref.index && carrying.offset == ref.offset;
  });
}

// Once the program enables interrupts: the vectors that IE allows, or all
// five where a value written to IE is unknown or none was seen.
bool Tracer::QueueInterruptVectors() {
  ResolveInterruptEnable();
  if (!interrupts_.enabled) return false;
  const bool ie_known = interrupts_.written && !interrupts_.unknown_value;
  const std::uint8_t allowed = ie_known ? interrupts_.mask : 0x1F;
  const auto added = static_cast<std::uint8_t>(allowed & ~result_.interrupt_vectors);
  bool queued = false;
  for (int vector = 0; vector < kInterruptVectors; ++vector) {
    const std::uint32_t offset = kFirstInterruptVector + 8 * vector;
    // FF, the fill of an unused vector, is no handler.
    if ((added & (1 << vector)) && offset < view_.size() &&
        view_.at(offset) != kUnusedVectorFill) {
      AddEntry(offset);
      result_.interrupt_vectors |= static_cast<std::uint8_t>(1 << vector);
      queued = true;
    }
  }
  return queued;
}

}  // namespace gbtrox
