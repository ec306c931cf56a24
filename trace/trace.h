// Tells code from data by following the program from its entry points.
//
// The tracer walks every path the CPU can take from the entry points with a
// worklist (no recursion), decoding each instruction once, and marks the
// bytes it decodes in a code map of two bits per ROM byte. Whatever no path
// reaches is data.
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

  // Marks the instruction of `length` bytes at offset.
  void MarkInstruction(std::uint32_t offset, std::uint32_t length) {
    starts_.Set(offset);
    code_.SetFrom(offset, static_cast<int>(length));
  }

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
  UndefinedOpcode,  // a path reached a value the CPU does not define
  UnknownBank,      // a call or jump from bank 0 into 4000-7FFF with no bank selected before it
  OutsideRom,       // a target, or the bank selected for it, lies beyond the end of the file
  CutInstruction,   // an instruction runs over the end of its bank or of the file
  IntoHeader,       // a path runs into the cartridge header 0104-014F
  Overlap,          // a path reaches the middle of an instruction another path decoded
};

struct TraceFinding {
  TraceFindingKind kind;
  std::uint32_t offset;  // the file offset of the instruction (or byte) concerned
  std::uint16_t target;  // the CPU address a call or jump goes to, where it has one
  std::int32_t bank;     // the bank selected for it, for OutsideRom; otherwise unused
};

struct TraceResult {
  TraceCodeMap code_map;               // every ROM byte's role
  std::vector<TraceFinding> findings;   // by offset
  std::uint64_t code_bytes = 0;
  std::uint64_t data_bytes = 0;
  std::uint64_t undefined_opcodes = 0;  // findings of kind UndefinedOpcode
  std::uint64_t unresolved_paths = 0;   // UnknownBank and OutsideRom findings
  std::uint64_t ram_targets = 0;        // calls and jumps to 8000-FFFF, not followed
};

// The file offset of a CPU address in a bank: bank 0 at 0000-3FFF, bank n
// at 4000-7FFF. Addresses outside those give no offset (false).
bool RomOffsetOf(std::int32_t bank, std::uint16_t address, std::uint32_t& offset);

// The entry points every cartridge has, as file offsets: 0100, the restart
// vectors 00-38 and the interrupt vectors 40-60. A vector that lies beyond
// the file, or whose byte is FF (the fill of an unused vector), is left out.
std::vector<std::uint32_t> CartridgeEntryPoints(std::span<const std::uint8_t> rom);

// Traces the ROM from the cartridge's entry points and the extra ones (file
// offsets; those beyond the file are ignored).
TraceResult TraceCode(std::span<const std::uint8_t> rom,
                      std::span<const std::uint32_t> extra_entries = {});

// One finding as a sentence, with the offset as the listing shows it and the
// bank and CPU address: "00153 (00:0153): undefined opcode D3 reached".
std::string DescribeFinding(const TraceFinding& finding, std::span<const std::uint8_t> rom);

// The one-line summary, "trace: " and the bytes of code and of data, paths left unresolved,
// undefined opcodes reached.
std::string DescribeTraceSummary(const TraceResult& result);

}  // namespace gbtrox
