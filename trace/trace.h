// Tells code from data by following the program from its entry points.
//
// The tracer walks every path the CPU can take from the entry points with a
// worklist (no recursion), decoding each instruction once, and marks the
// bytes it decodes in a code map of two bits per ROM byte. Whatever no path
// reaches is data. Along a path it keeps what it knows of the registers, and
// where a call's effect matters (a routine that reads the bytes after the
// call, selects a bank, copies code to RAM or jumps through hl) it runs the
// routine from the caller's values to see where it returns.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/byte_bits.h"

namespace gbtrox {

// What one ROM byte is, as the trace found it.
enum class ByteRole : std::uint8_t {
  Data = 0,              // reached by no path
  InstructionStart = 1,  // the opcode byte of an instruction a path decodes
  InstructionBody = 2,   // an operand byte of such an instruction
};

// The role of every ROM byte: a bit for the opcode bytes of instructions,
// and a bit for every byte of an instruction (the code a walk of the traced
// ROM reads).
class TraceCodeMap {
 public:
  explicit TraceCodeMap(std::size_t size = 0) : starts_(Size(size)), code_(Size(size)) {}

  std::size_t size() const { return static_cast<std::size_t>(code_.size()); }
  bool empty() const { return size() == 0; }

  ByteRole operator[](std::size_t offset) const {
    const auto at = static_cast<std::int64_t>(offset);
    if (!code_.Test(at)) return ByteRole::Data;
    return starts_.Test(at) ? ByteRole::InstructionStart : ByteRole::InstructionBody;
  }

  bool IsCode(std::uint32_t offset) const { return code_.Test(offset); }
  bool IsStart(std::uint32_t offset) const { return starts_.Test(offset); }

  // Of the `length` bytes from offset, the index of the first after the
  // first that is code, or length when none is.
  std::uint32_t FirstCodeAfter(std::uint32_t offset, std::uint32_t length) const {
    const std::uint64_t rest = code_.BitsFrom(offset, static_cast<int>(length)) >> 1;
    return rest == 0 ? length : static_cast<std::uint32_t>(std::countr_zero(rest)) + 1;
  }

  // Whether none of the `length` bytes from offset is code or marked.
  bool IsFree(std::uint32_t offset, std::uint32_t length) const {
    const int count = static_cast<int>(length);
    return (code_.BitsFrom(offset, count) | starts_.BitsFrom(offset, count)) == 0;
  }

  // The first offset from `from` below limit that is code or marked;
  // limit when there is none. Looked for a word at a time.
  std::uint32_t FirstTaken(std::uint32_t from, std::uint32_t limit) const {
    if (from >= limit) return limit;
    const std::vector<std::uint64_t>& code = code_.words();
    const std::vector<std::uint64_t>& starts = starts_.words();
    std::size_t word = from >> 6;
    std::uint64_t bits = (code[word] | starts[word]) & (~std::uint64_t{0} << (from & 63));
    const std::size_t last = (limit - 1) >> 6;
    while (bits == 0) {
      if (word == last) return limit;
      ++word;
      bits = code[word] | starts[word];
    }
    const auto found = static_cast<std::uint32_t>(word * 64 + std::countr_zero(bits));
    return found < limit ? found : limit;
  }

  // The parts of MarkInstruction, for a run of instructions one after the
  // other: the start of each, and the code bits of them all at once.
  void MarkStart(std::uint32_t offset) { starts_.Set(offset); }
  // The starts of the 64 bytes from offset (a multiple of 64), the first in
  // the lowest bit.
  void MarkStarts(std::uint32_t offset, std::uint64_t bits) { starts_.SetWord(offset, bits); }
  void MarkCode(std::uint32_t first, std::uint32_t end) { code_.SetRange(first, end); }

  // Marks the instruction of `length` bytes at offset.
  void MarkInstruction(std::uint32_t offset, std::uint32_t length) {
    starts_.Set(offset);
    code_.SetFrom(offset, static_cast<int>(length));
  }

  // Bytes no path may decode (the header, the user's data marks) are
  // marked while the trace runs: a start bit without a code bit.
  bool IsMarked(std::uint32_t offset) const { return starts_.Test(offset) && !code_.Test(offset); }
  void Mark(std::uint32_t offset) { starts_.Set(offset); }
  void Unmark(std::uint32_t offset) { starts_.Clear(offset); }

  const ByteBits& code() const { return code_; }
  const ByteBits& starts() const { return starts_; }

  // What a walk keeps of the map once the trace is over: the code bits.
  ByteBits TakeCode() && { return std::move(code_); }

 private:
  static std::int64_t Size(std::size_t size) { return static_cast<std::int64_t>(size); }

  ByteBits starts_;
  ByteBits code_;
};

enum class TraceFindingKind : std::uint8_t {
  UndefinedOpcode,   // a path reached a value the CPU does not define
  UnknownBank,       // a call or jump from bank 0 into 4000-7FFF with no bank selected before it
  OutsideRom,        // a target, or the bank selected for it, lies beyond the end of the file
  CutInstruction,    // an instruction runs over the end of its bank or of the file
  IntoHeader,        // a path runs into the cartridge header 0104-014F
  Overlap,           // a path reaches the middle of an instruction another path decoded
  IntoMarkedData,    // a path runs into bytes the symbol file marks as data
  UnknownInlineData, // a call of a routine that reads the bytes after the call, how many unknown
};

struct TraceFinding {
  TraceFindingKind kind;
  std::uint32_t offset;  // the file offset of the instruction (or byte) concerned
  std::uint16_t target;  // the CPU address a call or jump goes to, where it has one
  std::int32_t bank;     // the bank selected for it, for OutsideRom; otherwise unused
  // Overlap: the offset of the instruction's middle the path met; offset is
  // where the path went wrong (the call after which it ran on, or the jump
  // that started it), or the same place when the trace cannot tell.
  std::uint32_t meets = 0;
};

// Bytes of the ROM that the program copies to RAM (C000-DFFF, FF80-FFFE).
struct CopiedRegion {
  std::uint32_t rom_offset = 0;
  std::uint32_t length = 0;
  std::uint16_t ram_address = 0;
  bool runs = false;  // a path runs in it: its bytes are code at their ROM offset
  std::uint32_t from = 0;  // the file offset of the store that copied its first byte
};

// A table the program jumps through: words that are addresses (dw), or
// jump instructions that a jp (hl) lands on.
struct JumpTable {
  std::uint32_t offset = 0;   // the file offset of its first entry
  std::uint32_t from = 0;     // the jp (hl), call or rst that jumps through it
  std::uint8_t stride = 2;    // bytes from one entry to the next
  bool of_jumps = false;      // entries are instructions, not words
  std::vector<std::uint32_t> entries;  // the file offsets the entries lead to, in order
};

// Bytes after a call that the routine called reads and returns past.
struct InlineData {
  std::uint32_t call = 0;    // the file offset of the call (or rst)
  std::uint32_t offset = 0;  // of the first byte after it
  std::uint32_t length = 0;
};

struct TraceResult {
  TraceCodeMap code_map;                // every ROM byte's role
  std::vector<TraceFinding> findings;   // by offset
  std::uint64_t code_bytes = 0;
  std::uint64_t data_bytes = 0;
  std::uint64_t undefined_opcodes = 0;  // findings of kind UndefinedOpcode
  std::uint64_t unresolved_paths = 0;   // UnknownBank, OutsideRom and UnknownInlineData findings
  std::uint64_t ram_targets = 0;        // calls and jumps into RAM that no copy explains
  std::vector<CopiedRegion> copies;     // by the order found; those that run are code at their offset
  std::vector<JumpTable> jump_tables;   // by offset
  std::vector<InlineData> inline_data;  // by offset
  std::vector<std::uint32_t> unresolved_jumps;  // offsets of each jp (hl) left unresolved
  std::uint8_t interrupt_vectors = 0;   // bit n: the vector 40 + 8n was traced
};

// Bytes that stay data whatever reaches them: [first, end) of the file.
struct TraceRange {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};

struct TraceOptions {
  std::span<const std::uint32_t> extra_entries;  // file offsets; those beyond the file are ignored
  std::span<const TraceRange> data_ranges;       // the bytes a symbol file marks as data
};

// The file offset of a CPU address in a bank: bank 0 at 0000-3FFF, bank n
// at 4000-7FFF. Addresses outside those give no offset (false).
bool RomOffsetOf(std::int32_t bank, std::uint16_t address, std::uint32_t& offset);

// The entry point every cartridge has, as a file offset: 0100, when the
// file reaches it. Restart vectors are entries only once an rst to them is
// reached, interrupt vectors once the program enables interrupts.
std::vector<std::uint32_t> CartridgeEntryPoints(std::span<const std::uint8_t> rom);

// Traces the ROM from the cartridge's entry point and the extra ones (file
// offsets; those beyond the file are ignored).
TraceResult TraceCode(std::span<const std::uint8_t> rom,
                      std::span<const std::uint32_t> extra_entries = {});

// The same, with bytes the trace must take as data.
TraceResult TraceCode(std::span<const std::uint8_t> rom, const TraceOptions& options);

// One finding as a sentence, with the offset as the listing shows it and the
// bank and CPU address: "00153 (00:0153): undefined opcode D3 reached".
std::string DescribeFinding(const TraceFinding& finding, std::span<const std::uint8_t> rom);

// The one-line summary, "trace: " and the bytes of code and of data, paths left unresolved,
// undefined opcodes reached; then, where there are any, calls and jumps into
// RAM not followed, the blocks copied to RAM that run there, the jump tables,
// and each jp (hl) left unresolved with its bank and address.
std::string DescribeTraceSummary(const TraceResult& result);

}  // namespace gbtrox
