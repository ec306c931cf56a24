// The names one run shows: those of a .sym file, the hardware registers,
// and the labels the disassembly makes; looked up by ROM offset or by the
// CPU address an instruction uses.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/byte_bits.h"
#include "symbols/sparse_byte_bits.h"
#include "decoder/always_inline.h"
#include "decoder/bank_address.h"
#include "decoder/hex_text.h"
#include "symbols/sym_file.h"

namespace gbtrox {

// What the assembler a source is written for refuses as a name, beyond
// what every one of them refuses: its keywords (matched whatever their
// case, as the whole name or as the part before its first "."), and
// whether a "." parts a global name from a local one, so that a name holds
// at most one and does not end in it.
struct NameRules {
  std::span<const std::string_view> keywords;
  bool scoped_dots = false;
};

// A name as the listing, the sources and a written .sym show it: a letter,
// then letters, digits, "_" and ".", at most kLongestPortableName
// characters; never a register or condition name of the CPU (a, hl, nz ...).
// Other names are changed to that form: every other character becomes "_",
// a name that does not start with a letter gets an "L" in front ("_start" is
// "L_start"), a longer name is cut, a register name gets "_" behind ("hl" is
// "hl_"), and so does a name of the form the disassembly gives its own labels
// and bank symbols (B01_4A2F, BANK01). Emulators' debuggers and the
// assemblers take such names. With the rules of an assembler, a keyword of
// its gets "_" behind too ("call" is "call_", "ld.x" is "ld_.x"), and with
// scoped dots a second "." and a last one become "_".
inline constexpr std::size_t kLongestPortableName = 64;
std::string PortableName(std::string_view name, const NameRules& rules = {});

// Writes the name the disassembly gives a label of its own at a ROM
// offset whose byte runs at CPU address `runs_at`, after the offset's bank
// and that address (B01_4A2F, the bank in bank_digits digits; B00_FF80
// for code of bank 00 copied to FF80), and returns its end.
inline char* WriteMadeLabelName(std::int64_t rom_offset, std::uint16_t runs_at, int bank_digits,
                                char* out) {
  *out++ = 'B';
  out = WriteHexAtLeast(BankOf(rom_offset), bank_digits, out);
  *out++ = '_';
  return WriteHex4(runs_at, out);
}
// The same for a byte that runs where it lies in the ROM.
inline char* WriteMadeLabelName(std::int64_t rom_offset, int bank_digits, char* out) {
  return WriteMadeLabelName(rom_offset, BankAddressOf(rom_offset).address, bank_digits, out);
}

// Where an address that an instruction uses lies.
struct ResolvedAddress {
  enum Kind { Unknown, Rom, Memory } kind = Unknown;
  std::int64_t value = 0;  // the ROM offset, or the CPU address in RAM and registers
};

// The CPU address `address` as the instruction at ROM offset `instruction`
// reaches it: 0000-3FFF is bank 00; 4000-7FFF is the instruction's own bank
// when it lies in a switched bank, or bank 01 when the ROM has no other
// (32 KiB or less); from bank 00 into a larger ROM it is Unknown. 8000-FFFF
// is Memory.
GBTROX_ALWAYS_INLINE inline ResolvedAddress ResolveCpuAddress(std::int64_t instruction, std::uint32_t address,
                                         std::int64_t rom_length) {
  // Chosen without branches: operands' addresses fall anywhere, which the
  // predictor cannot guess.
  const std::int64_t bank = instruction / kRomBankSize;
  const bool switched = address >= 0x4000;
  const bool in_own_bank = switched && bank >= 1;
  const bool known = !switched || bank >= 1 || rom_length <= 2 * kRomBankSize;
  const std::int64_t rom = in_own_bank ? (bank - 1) * kRomBankSize + address : address;
  if (address >= 0x8000) return {ResolvedAddress::Memory, address};
  return {known ? ResolvedAddress::Rom : ResolvedAddress::Unknown, known ? rom : 0};
}

// Code the program copies from the ROM to RAM and runs there, as a written
// .sym places its labels: the label at ROM offset first + n stands at
// ram_bank:ram_address + n, where a debugger meets it, and is named after
// its own bank and that address (B00_FF80), as the source names it.
struct CodeInRam {
  std::int64_t first = 0;
  std::int64_t end = 0;  // exclusive
  std::uint16_t ram_address = 0;
  std::uint32_t ram_bank = 0;

  bool Holds(std::int64_t offset) const { return offset >= first && offset < end; }
};

class SymbolTable {
 public:
  struct RegisterName {
    std::uint32_t address;
    std::string name;
  };

  struct Entry {
    SymPlace place;
    std::string name;  // in its portable form
    std::int64_t rom_offset = -1;  // -1 for RAM, registers and places outside the ROM
    bool data = false;  // inside a block marked as data
  };

  SymbolTable() = default;
  // The names of `file` (may be empty), and the hardware registers if
  // `hardware_names`, for a ROM of rom_length bytes. A name of the file wins
  // over a register's at the same address, and a register whose name the
  // file gives to another place is left out. Every name, a register's too,
  // keeps the rules of the assembler a source is written for. The file's
  // names differ from each other, as ParseSymFile reads them.
  SymbolTable(const SymFile& file, bool hardware_names, std::int64_t rom_length,
              const NameRules& rules = {});

  // Whether any operand or place can have a name; a place in the ROM; a
  // place in RAM or the registers.
  bool HasNames() const { return !names_.empty() || !registers_.empty(); }
  bool HasRomNames() const { return !by_offset_.empty(); }
  bool HasMemoryNames() const { return !by_memory_.empty() || !registers_.empty(); }
  std::int64_t rom_length() const { return rom_length_; }

  // The names of the file, in the order of the file, with their portable names.
  const std::vector<Entry>& FileNames() const { return names_; }
  // The hardware registers named, by address (none without hardware names).
  const std::vector<RegisterName>& Registers() const { return registers_; }

  // Indexes into FileNames() of the names inside the ROM, by ROM offset (the
  // file's order among names of one offset).
  const std::vector<std::size_t>& ByRomOffset() const { return by_offset_; }

  // The ROM offsets, in order and each once, of the file's names inside the
  // ROM that are not marked as data: where a trace of the code may begin.
  std::vector<std::uint32_t> CodeEntryOffsets() const;

  // The file offsets [first, end) of the blocks the file marks as data
  // (.data, .text, .image) inside the ROM, in the order of the file: bytes
  // a trace of the code must not decode.
  std::vector<std::pair<std::int64_t, std::int64_t>> DataBlockRanges() const;

  // The name an operand shows for an address; empty when it has none. Most
  // addresses have none, which a bit per place says at once.
  std::string_view NameAtRomOffset(std::int64_t offset) const {
    if (!MayBeNamedAtRomOffset(offset)) return {};
    return FindNameAtRomOffset(offset);
  }
  std::string_view NameAtMemory(std::uint32_t address) const {
    if (!MayBeNamedAtMemory(address)) return {};
    return FindNameAtMemory(address);
  }
  // False where NameFor surely finds none, by those bits alone, without a
  // search: most operands.
  GBTROX_ALWAYS_INLINE bool MayHaveName(const ResolvedAddress& address) const {
    switch (address.kind) {
      case ResolvedAddress::Rom: return MayBeNamedAtRomOffset(address.value);
      case ResolvedAddress::Memory:
        return MayBeNamedAtMemory(static_cast<std::uint32_t>(address.value));
      default: return false;
    }
  }
  std::string_view NameFor(const ResolvedAddress& address) const {
    switch (address.kind) {
      case ResolvedAddress::Rom: return NameAtRomOffset(address.value);
      case ResolvedAddress::Memory: return NameAtMemory(static_cast<std::uint32_t>(address.value));
      default: return {};
    }
  }

  // The .sym text of the file's names and blocks together with the labels
  // the disassembly made where the file names none: every offset set in
  // starts and in targets or vectors (the rst vectors reached, bit n for
  // offset n), those inside in_ram (sorted by first, none overlapping) at
  // the RAM address they run at; sorted by bank and address, one
  // "BB:AAAA Name" line each.
  std::string WriteSym(const ByteBits& starts, const ByteBits& targets, std::uint64_t vectors,
                       std::span<const CodeInRam> in_ram = {}) const;
  // The same without labels of the disassembly's.
  std::string WriteSym() const { return WriteSym(ByteBits(), ByteBits(), 0); }

 private:
  static constexpr std::uint32_t kMemoryFirst = 0x8000;
  // The bits: a place past the file's end is searched for.
  GBTROX_ALWAYS_INLINE bool MayBeNamedAtRomOffset(std::int64_t offset) const {
    if (by_offset_.empty()) return false;
    return offset < 0 || offset >= named_offsets_.size() || named_offsets_.Test(offset);
  }
  GBTROX_ALWAYS_INLINE bool MayBeNamedAtMemory(std::uint32_t address) const {
    return address < kMemoryFirst || named_memory_.Test(address - kMemoryFirst);
  }

  std::string_view FindNameAtRomOffset(std::int64_t offset) const;
  std::string_view FindNameAtMemory(std::uint32_t address) const;

  std::vector<Entry> names_;
  std::vector<SymBlock> blocks_;
  std::vector<std::size_t> by_offset_;
  std::vector<std::size_t> by_memory_;  // names at 8000-FFFF, by address, lowest bank first
  std::vector<RegisterName> registers_;  // by address
  std::int64_t rom_length_ = 0;
  SparseByteBits named_offsets_;                  // of the ROM's offsets
  ByteBits named_memory_{0x10000 - kMemoryFirst};  // of 8000-FFFF
};

}  // namespace gbtrox
