// What a walk of the ROM yields, in file order: the instructions it
// decodes, the runs of bytes it leaves as data, and the labels that stand
// among them. Every output is a writer of these records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/bank_address.h"
#include "decoder/decoder.h"
#include "decoder/instruction_fields.h"
#include "decoder/tables.h"
#include "walk/rom_windows.h"

namespace gbtrox {

// An instruction, read through the window that holds it. Everything is
// derived on demand, so a writer pays only for what it looks at.
struct InstructionRecord {
  // Where the CPU runs the instruction when it is not the bank address of
  // its file offset (code copied elsewhere before it runs).
  static constexpr std::int32_t kAtBankAddress = -1;

  const RomWindow& window;
  std::int64_t position;  // 1-based, as the decoder takes it
  std::uint8_t opcode;
  std::uint8_t length;
  std::int32_t placed_at = kAtBankAddress;

  std::int64_t offset() const { return position - 1; }
  std::int64_t end() const { return offset() + length; }
  const OpcodeEntry& record() const { return PrimaryTable[opcode]; }
  // The byte at offset() + index; past the end of the file 00.
  std::uint8_t Byte(int index) const { return window.ReadRomByte(position + index); }
  GBTROX_ALWAYS_INLINE DecodedInstruction Decode() const {
    return DecodeInstruction(window, position);
  }
  GBTROX_ALWAYS_INLINE InstructionFields Fields() const {
    return DecodeInstructionFields(window, position);
  }
  std::uint16_t CpuAddress() const {
    return placed_at == kAtBankAddress ? BankAddressOf(offset()).address
                                       : static_cast<std::uint16_t>(placed_at);
  }
};

// Why a run of bytes is data.
enum class DataReason : std::uint8_t {
  Marked,        // the walk's map says so: the cartridge header, bytes no path reaches
  Undefined,     // an opcode the CPU does not define
  CutByFileEnd,  // the ROM ends inside the instruction
  RunsOverBank,  // the instruction would run over the bank's end
  RunsIntoData,  // the instruction would run into bytes marked as data
  AfterCall,     // bytes after a call that the routine called reads and returns past
};

// What the bytes of a run are: bytes, little-endian words (a table of
// addresses), or one value over and over.
enum class DataForm : std::uint8_t { Bytes, Words, Fill };

// A run of data within one window: bytes[0] is the byte at `first`.
struct DataRecord {
  std::int64_t first;
  std::int64_t end;  // exclusive
  const std::uint8_t* bytes;
  DataReason reason;
  DataForm form = DataForm::Bytes;

  std::int64_t size() const { return end - first; }
};

// A place with a label, met before the instruction or data it lies in;
// index is what the label source knows it by.
struct LabelRecord {
  std::int64_t offset;
  std::size_t index;
};

}  // namespace gbtrox
