// The walk of the source writers: the ROM bank by bank, from the first byte
// to the last, split into instructions and runs of data. It is the linear
// walk of the listing with the rules a source needs to rebuild the ROM:
// every bank stands on its own (an instruction that would run over a bank's
// end is data, and the next bank starts afresh), bytes the code map marks
// as data stay data, and bytes that are no instruction are data.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>

#include "decoder/bank_address.h"
#include "decoder/instruction_fields.h"
#include "decoder/memory_rom.h"
#include "source/code_map.h"

namespace gbtrox {

// Why a run of bytes is written as data.
enum class DataReason : std::uint8_t {
  Marked,        // the code map says so (the cartridge header, for one)
  Undefined,     // an opcode the CPU does not define
  CutByFileEnd,  // the ROM ends inside the instruction
  RunsOverBank,  // the instruction would run over the bank's end
  RunsIntoData,  // the instruction would run into bytes marked as data
};

// Walks rom, calling visitor.BankStart(bank), visitor.Instruction(offset,
// fields) and visitor.Data(first, end, reason) in file order. When
// stop_requested is set and turns true, the walk ends before the next bank.
// Returns the offset it reached: the ROM's length when it walked it whole.
template <class Visitor>
std::int64_t WalkSource(std::span<const std::uint8_t> rom, const CodeMap& map, Visitor& visitor,
                        const std::atomic<bool>* stop_requested = nullptr) {
  const auto length = static_cast<std::int64_t>(rom.size());
  const MemoryRom bytes(rom);
  for (std::int64_t bank_start = 0; bank_start < length; bank_start += kBankSize) {
    if (stop_requested != nullptr && stop_requested->load(std::memory_order_relaxed)) {
      return bank_start;
    }
    visitor.BankStart(BankOf(bank_start));
    const std::int64_t end = std::min(bank_start + kBankSize, length);
    std::int64_t offset = bank_start;
    while (offset < end) {
      if (map.IsData(offset)) {
        std::int64_t last = offset + 1;
        while (last < end && map.IsData(last)) ++last;
        visitor.Data(offset, last, DataReason::Marked);
        offset = last;
        continue;
      }
      const std::uint8_t opcode = rom[static_cast<std::size_t>(offset)];
      if (PrimaryTable[opcode].Flow == FlowKind::Undefined) {
        visitor.Data(offset, offset + 1, DataReason::Undefined);
        ++offset;
        continue;
      }
      const std::int64_t next = offset + InstructionLength(opcode);
      if (next > end) {
        visitor.Data(offset, end,
                     end == length ? DataReason::CutByFileEnd : DataReason::RunsOverBank);
        offset = end;
        continue;
      }
      std::int64_t marked = offset + 1;
      while (marked < next && !map.IsData(marked)) ++marked;
      if (marked < next) {
        visitor.Data(offset, marked, DataReason::RunsIntoData);
        offset = marked;
        continue;
      }
      visitor.Instruction(offset, DecodeInstructionFields(bytes, offset + 1));
      offset = next;
    }
  }
  return length;
}

}  // namespace gbtrox
