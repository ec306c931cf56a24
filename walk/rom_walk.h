// The one walk over the ROM: window by window, from the first byte to the
// last, it decodes instruction after instruction where its map says code,
// and yields runs of data where it says data, each after the labels that
// stand in it. The stop request is looked at once a window, the progress
// rule applied once a record. Every output of a run is a writer over it.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "base/byte_bits.h"
#include "base/progress.h"
#include "decoder/always_inline.h"
#include "decoder/bank_address.h"
#include "decoder/tables.h"
#include "walk/rom_windows.h"
#include "walk/traced_places.h"
#include "walk/walk_records.h"

namespace gbtrox {

// What the outputs ask of a walk beyond its map.
struct WalkRules {
  // Every bank stands on its own: a writer hears of each bank's start, and
  // an instruction that would run over a bank's end (or the file's) is data.
  bool banks_apart;
  // The opcodes the CPU does not define are data rather than instructions.
  bool undefined_as_data;
  // A run of data is yielded in records that end at offsets divisible by
  // this (a power of two, at most a bank), so that a writer's lines and the
  // labels before them fall where they fell when it wrote them itself.
  std::int64_t data_line;
};

// The listing's: every instruction as the decoder reads it; data lines of
// up to 8 bytes, aligned.
inline constexpr WalkRules kListingWalk{.banks_apart = false, .undefined_as_data = false,
                                        .data_line = 8};
// A source's: whatever an assembler would not rebuild is data.
inline constexpr WalkRules kSourceWalk{.banks_apart = true, .undefined_as_data = true,
                                       .data_line = kBankSize};

// Where the walk finds code. Each map gives the end of the run of code or
// of data that begins at an offset, looked up a word of bits at a time.

// Every byte is code but those of one range, which is data whatever it
// holds (the cartridge header, for a source). With a start before the
// range, the code before it ends there and begins anew (the entry at 0100,
// which an instruction before it may not run over).
class CodeOutside {
 public:
  static constexpr bool kHasData = true;
  CodeOutside() = default;
  CodeOutside(std::int64_t data_first, std::int64_t data_end)
      : CodeOutside(data_first, data_end, data_first) {}
  CodeOutside(std::int64_t data_first, std::int64_t data_end, std::int64_t start)
      : data_first_(data_first), data_end_(data_end), start_(std::min(start, data_first)) {}

  std::int64_t CodeEnd(std::int64_t offset, std::int64_t limit) const {
    if (offset < start_) return std::min(limit, start_);
    if (offset < data_first_) return std::min(limit, data_first_);
    return offset < data_end_ ? offset : limit;
  }
  std::int64_t DataEnd(std::int64_t offset, std::int64_t limit) const {
    return offset >= data_first_ && offset < data_end_ ? std::min(limit, data_end_) : offset;
  }

 private:
  std::int64_t data_first_ = 0;
  std::int64_t data_end_ = 0;
  std::int64_t start_ = 0;
};

// The linear listing's map: nothing is data.
struct EveryByteIsCode {
  static constexpr bool kHasData = false;
  static constexpr std::int64_t CodeEnd(std::int64_t, std::int64_t limit) { return limit; }
  static constexpr std::int64_t DataEnd(std::int64_t offset, std::int64_t) { return offset; }
};

// Code where a bit is set (a trace's instructions), less one range of data.
class CodeWhereSet {
 public:
  static constexpr bool kHasData = true;
  explicit CodeWhereSet(const ByteBits& code, std::int64_t data_first = 0,
                        std::int64_t data_end = 0)
      : code_(code), data_(data_first, data_end) {}

  std::int64_t CodeEnd(std::int64_t offset, std::int64_t limit) const {
    return code_.FindClear(offset, data_.CodeEnd(offset, limit));
  }
  std::int64_t DataEnd(std::int64_t offset, std::int64_t limit) const {
    const std::int64_t marked = data_.DataEnd(offset, limit);
    return marked > offset ? marked : code_.FindSet(offset, data_.CodeEnd(offset, limit));
  }

 private:
  const ByteBits& code_;
  CodeOutside data_;
};

// A trace's code with the places it found (code run in RAM, tables of
// words, the bytes after a call): the walk yields each place's records
// apart, and tells a writer that asks where code run in RAM begins and ends.
class TracedCode : public CodeWhereSet {
 public:
  TracedCode(const ByteBits& code, const TracedPlaces& places, std::int64_t data_first = 0,
             std::int64_t data_end = 0)
      : CodeWhereSet(code, data_first, data_end), places_(places) {}
  const TracedPlaces& places() const { return places_; }

 private:
  const TracedPlaces& places_;
};

// Where labels stand: a source of LabelRecords in file order, all inside
// the file. Next() is the offset of the next one (or none), Take() yields it
// and moves on.
struct NoLabels {
  static constexpr std::int64_t Next() { return std::numeric_limits<std::int64_t>::max(); }
  static LabelRecord Take() { return {}; }
};

// Labels where a bit is set in both sets (instruction starts that a jump
// reaches), found a word at a time, from the offset `from` on.
class LabelsInBoth {
 public:
  LabelsInBoth(const ByteBits& a, const ByteBits& b, std::int64_t from = 0) : a_(a), b_(b) {
    Find(from);
  }
  std::int64_t Next() const { return next_; }
  LabelRecord Take() {
    const LabelRecord label{next_, 0};
    Find(next_ + 1);
    return label;
  }

 private:
  void Find(std::int64_t from) {
    const std::size_t words = std::min(a_.words().size(), b_.words().size());
    std::size_t word = static_cast<std::size_t>(from >> 6);
    if (word >= words) {
      next_ = std::numeric_limits<std::int64_t>::max();
      return;
    }
    std::uint64_t both = a_.words()[word] & b_.words()[word] & (~std::uint64_t{0} << (from & 63));
    while (both == 0) {
      if (++word == words) {
        next_ = std::numeric_limits<std::int64_t>::max();
        return;
      }
      both = a_.words()[word] & b_.words()[word];
    }
    next_ = static_cast<std::int64_t>(word) * 64 + std::countr_zero(both);
  }

  const ByteBits& a_;
  const ByteBits& b_;
  std::int64_t next_ = 0;
};

namespace detail {

// The length of each opcode's instruction, 0 for the opcodes the CPU does
// not define: one load tells the walk both.
consteval std::array<std::uint8_t, 0x100> MakeDefinedLengths() {
  std::array<std::uint8_t, 0x100> lengths{};
  for (std::size_t opcode = 0; opcode < lengths.size(); ++opcode) {
    lengths[opcode] = PrimaryTable[opcode].Flow == FlowKind::Undefined ? 0 : kLengths[opcode];
  }
  return lengths;
}

inline constexpr std::array<std::uint8_t, 0x100> kDefinedLengths = MakeDefinedLengths();

}  // namespace detail

// The part of the ROM a walk covers: from `first`, the start of a bank, to
// `end`. With banks apart, the parts of a ROM can be walked each on its
// own, every bank beginning afresh.
struct WalkRange {
  std::int64_t first;
  std::int64_t end;
};

// The writer's side, a class with:
//   void BankStart(std::uint32_t bank);        (only with banks_apart)
//   void PlaceStart(const TracedPlace& place); (optional: code run in RAM
//   void PlaceEnd(const TracedPlace& place);    begins, and it has ended)
//   void Label(const LabelRecord& label, std::int64_t item_offset);
//   void Instruction(const InstructionRecord& instruction);
//   void Data(const DataRecord& data);
//   void WindowEnd();                          (the records so far are whole)
//
// Walks the ROM of `windows` (or the part `range` of it) and returns the
// offset reached: the end when it walked it whole, less once *stop turned
// true.
template <WalkRules kRules, class Windows, class Map, class Labels, class Writer>
std::int64_t WalkRom(Windows& windows, const Map& map, Labels& labels, Writer& writer,
                     ProgressReceiver* progress, const std::atomic<bool>* stop,
                     WalkRange range) {
  const std::int64_t length = windows.length();
  ProgressSteps progress_steps(length, progress);
  // Labels before the record that covers [first, end).
  const auto labels_before = [&](std::int64_t first, std::int64_t end) {
    while (labels.Next() < end) writer.Label(labels.Take(), first);
  };
  // Lines are aligned on the file's offsets, or on the start of the place
  // they lie in: a word a line in a table, the bytes after a call from the call.
  const auto data = [&](const RomWindow& window, std::int64_t first, std::int64_t end,
                        DataReason reason, const TracedPlace& place) {
    std::int64_t base = 0;
    std::int64_t line = kRules.data_line;
    DataForm form = DataForm::Bytes;
    if (place.kind == PlaceKind::Words && (first - place.first) % 2 == 0) {
      base = place.first;
      line = 2;
      form = DataForm::Words;
    } else if (place.kind == PlaceKind::AfterCall) {
      base = place.first;
      reason = DataReason::AfterCall;
    }
    while (first < end) {
      std::int64_t line_end = std::min(end, base + ((first - base) / line + 1) * line);
      if (form == DataForm::Words && line_end - first < 2) form = DataForm::Bytes;
      labels_before(first, line_end);
      writer.Data({first, line_end, window.bytes + (first - window.offset()), reason, form});
      progress_steps.AfterLine(line_end + 1);
      first = line_end;
    }
  };
  constexpr bool kPlaces = requires { map.places(); };
  constexpr bool kTellsPlaces = requires(const TracedPlace& place) {
    writer.PlaceStart(place);
    writer.PlaceEnd(place);
  };

  std::int64_t offset = range.first;
  while (offset < range.end) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return offset;
    const RomWindow window = windows.At(offset);
    const std::int64_t window_end = std::min(window.offset() + kWindowSize, range.end);
    // The opcode is read by its offset from the window's start, kept in
    // registers: the next instruction's offset waits on this read, each
    // step of it costs every instruction of the ROM.
    const std::uint8_t* const window_bytes = window.bytes;
    const std::int64_t window_start = window.offset();
    while (offset < window_end) {
      // The stretch the next run of code or data may fill.
      std::int64_t stretch_end = window_end;
      if constexpr (kRules.banks_apart) {
        if (offset % kBankSize == 0) writer.BankStart(BankOf(offset));
        stretch_end = std::min(stretch_end, BankStart(BankOf(offset) + 1));
      }
      TracedPlace place;
      std::int32_t placed_at = InstructionRecord::kAtBankAddress;
      if constexpr (kPlaces) {
        place = map.places().At(offset, stretch_end);
        stretch_end = place.end;
        if (place.kind == PlaceKind::RunsInRam) {
          placed_at = place.RamAddressOf(offset) - static_cast<std::int32_t>(offset);
          if constexpr (kTellsPlaces) {
            if (offset == place.first) writer.PlaceStart(map.places().At(offset, length));
          }
        }
      }
      const std::int64_t code_end = map.CodeEnd(offset, stretch_end);
      // The stretch's instructions, with the RAM address each runs at, or
      // (nearly always) at their bank addresses: a loop of its own, which
      // keeps the registers of the walk without places.
      const auto code_run = [&](auto in_ram) GBTROX_ALWAYS_INLINE_LAMBDA {
        while (offset < code_end) {
          const std::uint8_t opcode = window_bytes[offset - window_start];
          const std::uint8_t size = kRules.undefined_as_data ? detail::kDefinedLengths[opcode]
                                                             : detail::kLengths[opcode];
          if constexpr (kRules.undefined_as_data) {
            if (size == 0) [[unlikely]] {
              data(window, offset, offset + 1, DataReason::Undefined, place);
              ++offset;
              continue;
            }
          }
          if constexpr (kRules.banks_apart) {
            // The code ends at the bank's end or before: an instruction over
            // it runs over the bank (or the file) or into data.
            if (offset + size > code_end) [[unlikely]] {
              const bool over_bank = offset + size > stretch_end;
              const std::int64_t end = over_bank ? stretch_end : code_end;
              data(window, offset, end,
                   !over_bank               ? DataReason::RunsIntoData
                   : stretch_end == length ? DataReason::CutByFileEnd
                                           : DataReason::RunsOverBank,
                   place);
              offset = end;
              break;
            }
          }
          labels_before(offset, offset + size);
          if constexpr (decltype(in_ram)::value) {
            writer.Instruction(
                {window, offset + 1, opcode, size, placed_at + static_cast<std::int32_t>(offset)});
          } else {
            writer.Instruction({window, offset + 1, opcode, size});
          }
          offset += size;
          progress_steps.AfterLine(offset + 1);
        }
      };
      if (placed_at != InstructionRecord::kAtBankAddress) [[unlikely]] {
        code_run(std::true_type{});
      } else {
        code_run(std::false_type{});
      }
      if constexpr (Map::kHasData) {
        if (offset < stretch_end) {
          const std::int64_t data_end = map.DataEnd(offset, stretch_end);
          data(window, offset, data_end, DataReason::Marked, place);
          offset = data_end;
        }
      }
      if constexpr (kPlaces && kTellsPlaces) {
        if (place.kind == PlaceKind::RunsInRam && offset == place.end &&
            map.places().At(offset - 1, length).end == offset) {
          writer.PlaceEnd(map.places().At(offset - 1, length));
        }
      }
    }
    writer.WindowEnd();  // before the next window's read, which may fail
  }
  return std::min(offset, range.end);
}

template <WalkRules kRules, class Windows, class Map, class Labels, class Writer>
std::int64_t WalkRom(Windows& windows, const Map& map, Labels& labels, Writer& writer,
                     ProgressReceiver* progress, const std::atomic<bool>* stop) {
  return WalkRom<kRules>(windows, map, labels, writer, progress, stop,
                         WalkRange{0, windows.length()});
}

}  // namespace gbtrox
