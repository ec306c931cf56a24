// Tells code from data by following the program from its entry points.
//
// The tracer walks every path the CPU can take from the entry points with a
// worklist (no recursion), decoding each instruction once, and marks the
// bytes it decodes in a code map of one byte per ROM byte. Whatever no path
// reaches is data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gbtrox {

// What one ROM byte is, as the trace found it.
enum class ByteRole : std::uint8_t {
  Data = 0,              // reached by no path
  InstructionStart = 1,  // the opcode byte of an instruction a path decodes
  InstructionBody = 2,   // an operand byte of such an instruction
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
  std::vector<ByteRole> code_map;       // one per ROM byte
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
