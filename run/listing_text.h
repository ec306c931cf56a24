// The opcode and instruction columns of a listing line, three ways: as the
// decoder writes them; with the targets of jr, jp and call as the CPU
// addresses they reach; and with names in the operands that use a named
// address (and label lines before the instructions and data at named
// places). Each writes the columns of one instruction and returns their end.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "decoder/jump_target.h"
#include "decoder/opcode_entry.h"
#include "run/listing.h"
#include "symbols/symbol_table.h"
#include "walk/walk_records.h"

namespace gbtrox {

// Rewrites the target of a jr, jp or call at a file offset (other
// instructions stay as they are): "BB:AAAA" where the bank it reaches is
// known, the bare CPU address otherwise.
void UseBankAddressTarget(std::int64_t offset, std::uint8_t opcode, std::uint16_t operand,
                          int bank_digits, InstructionText& text);

// Whether the operand of an instruction can show a name: an address it
// reads, writes or goes to (jr, jp, call, rst, ld with a 16-bit address or
// the high page).
constexpr bool CanBeNamed(OperandKind kind) {
  return kind == OperandKind::Relative8 || kind == OperandKind::Jump16 ||
         kind == OperandKind::Address16 || kind == OperandKind::HighPage8 ||
         kind == OperandKind::Vector;
}

namespace detail {

// How an operand's CPU address is made from the instruction's place and
// bytes, as masks over the parts of the sum: a jr's program counter after
// it plus its signed byte, a 16-bit operand's two bytes, the high page's
// FF00 plus its byte, an rst's vector. Made without a branch on the
// operand's kind, which in code the predictor cannot guess.
struct OperandSum {
  std::uint16_t constant = 0;
  std::uint16_t next_pc = 0;
  std::uint16_t signed_low = 0;
  std::uint16_t low = 0;
  std::uint16_t high = 0;
};

consteval std::array<OperandSum, 256> MakeOperandSums() {
  std::array<OperandSum, 256> sums{};
  for (std::size_t opcode = 0; opcode < sums.size(); ++opcode) {
    switch (PrimaryTable[opcode].Operand) {
      case OperandKind::Relative8: sums[opcode] = {0, 0xFFFF, 0xFFFF, 0, 0}; break;
      case OperandKind::Jump16:
      case OperandKind::Address16: sums[opcode] = {0, 0, 0, 0xFFFF, 0xFFFF}; break;
      case OperandKind::HighPage8: sums[opcode] = {0xFF00, 0, 0, 0xFFFF, 0}; break;
      case OperandKind::Vector: sums[opcode] = {PrimaryTable[opcode].Vector, 0, 0, 0, 0}; break;
      default: break;
    }
  }
  return sums;
}

inline constexpr std::array<OperandSum, 256> kOperandSums = MakeOperandSums();

}  // namespace detail

// The target such an operand uses (CanBeNamed), as the instruction at its
// offset with its bytes reaches it: a jr's as the CPU address it lands on
// (the program counter wraps round), found where a jp to that address
// would find it.
GBTROX_ALWAYS_INLINE inline ResolvedAddress OperandTarget(const InstructionRecord& instruction,
                                                          std::int64_t rom_length) {
  const detail::OperandSum& sum = detail::kOperandSums[instruction.opcode];
  const std::int64_t offset = instruction.offset();
  const std::uint32_t low = instruction.Byte(1);
  const std::uint32_t next_pc = BankAddressOf(offset).address + 2u;
  const std::uint32_t signed_low = static_cast<std::uint32_t>(static_cast<std::int8_t>(low));
  const std::uint32_t address =
      (sum.constant + (next_pc & sum.next_pc) + (signed_low & sum.signed_low) + (low & sum.low) +
       ((std::uint32_t{instruction.Byte(2)} << 8) & sum.high)) &
      0xFFFFu;
  return ResolveCpuAddress(offset, address, rom_length);
}

// A label line: "Name:" for a name at the instruction's first byte,
// "Name = 0151" (the ROM offset, as jump targets are written; with bank
// addresses "Name = 00:0151") for one that falls inside the instruction.
// Written to out without the line end; returns its end. bank_digits is 0
// without bank addresses.
char* WriteLabelLine(std::string_view name, std::int64_t name_offset,
                     std::int64_t instruction_offset, int bank_digits, char* out);

// The columns as the decoder writes them.
class DecodedText {
 public:
  DecodedText(const ListingOptions& options, int) : formatter_(options), one_byte_(options) {}

  GBTROX_ALWAYS_INLINE char* Write(const InstructionRecord& instruction,
                                    char* __restrict out) const {
    if (one_byte_.Has(instruction.opcode)) return one_byte_.Write(instruction.opcode, out);
    return formatter_.WriteInstructionColumns(instruction.Decode(), out);
  }

 private:
  ListingLineFormatter formatter_;
  OneByteInstructionColumns one_byte_;
};

// The targets of jr, jp and call as the CPU addresses they reach.
class CpuTargetText {
 public:
  CpuTargetText(const ListingOptions& options, int bank_digits)
      : formatter_(options), one_byte_(options), bank_digits_(bank_digits) {}

  GBTROX_ALWAYS_INLINE char* Write(const InstructionRecord& instruction,
                                    char* __restrict out) const {
    // No instruction of one byte names a target.
    if (one_byte_.Has(instruction.opcode)) return one_byte_.Write(instruction.opcode, out);
    return formatter_.WriteInstructionColumns(Decode(instruction), out);
  }

  DecodedInstruction Decode(const InstructionRecord& instruction) const {
    DecodedInstruction decoded = instruction.Decode();
    if (IsJump(instruction.opcode)) {
      UseBankAddressTarget(instruction.offset(), instruction.opcode, instruction.Fields().operand,
                           bank_digits_, decoded.Text);
    }
    return decoded;
  }

 private:
  ListingLineFormatter formatter_;
  OneByteInstructionColumns one_byte_;
  int bank_digits_;
};

namespace detail {

// How an instruction reads with a name in place of its operand's value:
// the record's text around the value, where the name takes the place of
// the high page's "FF00+" and of the vector of rst.
struct NamedSpelling {
  bool named = false;  // the operand can show a name
  std::string_view before;
  std::string_view after;
};

consteval NamedSpelling NamedSpellingOf(const OpcodeEntry& entry) {
  const std::string_view before = entry.Before.view();
  switch (entry.Operand) {
    case OperandKind::HighPage8:
      return {true, before.substr(0, before.size() - std::string_view("FF00+").size()),
              entry.After.view()};
    case OperandKind::Vector:
      return {true, before.substr(0, 5), {}};  // the mnemonic's field
    default:
      return {true, before, entry.After.view()};
  }
}

consteval std::array<NamedSpelling, 256> MakeNamedSpellings() {
  std::array<NamedSpelling, 256> spellings{};
  for (std::size_t opcode = 0; opcode < spellings.size(); ++opcode) {
    if (CanBeNamed(PrimaryTable[opcode].Operand)) {
      spellings[opcode] = NamedSpellingOf(PrimaryTable[opcode]);
    }
  }
  return spellings;
}

inline constexpr std::array<NamedSpelling, 256> kNamedSpellings = MakeNamedSpellings();

}  // namespace detail

// Names in the operands that use a named address; the other instructions
// as Unnamed writes them.
template <class Unnamed>
class NamedText {
 public:
  NamedText(const ListingOptions& options, int bank_digits, const SymbolTable& names)
      : unnamed_(options, bank_digits),
        opcode_column_({.Hex = false, .Dec = false, .Opc = options.Opc, .Ins = false}),
        names_(names),
        instructions_(options.Ins) {
    // An operand can show a name only where the table has names of its kind.
    for (std::size_t opcode = 0; opcode < may_name_.size(); ++opcode) {
      const OperandKind kind = PrimaryTable[opcode].Operand;
      const bool rom = kind == OperandKind::Relative8 || kind == OperandKind::Vector ||
                       kind == OperandKind::Jump16 || kind == OperandKind::Address16;
      const bool memory = kind == OperandKind::HighPage8 || kind == OperandKind::Jump16 ||
                          kind == OperandKind::Address16 || kind == OperandKind::Relative8;
      may_name_[opcode] = (rom && names.HasRomNames()) || (memory && names.HasMemoryNames());
      // rst's target is its vector wherever it stands: looked at once here.
      if (kind == OperandKind::Vector) {
        may_name_[opcode] = names.MayHaveName({ResolvedAddress::Rom, PrimaryTable[opcode].Vector});
      }
    }
  }

  // Most operands have no name, which two bits say: only a named one
  // leaves the inline path.
  GBTROX_ALWAYS_INLINE char* Write(const InstructionRecord& instruction,
                                    char* __restrict out) const {
    // One call of the unnamed writer, which the compiler then keeps inline.
    if (may_name_[instruction.opcode]) [[unlikely]] {
      const ResolvedAddress target = OperandTarget(instruction, names_.rom_length());
      if (names_.MayHaveName(target)) [[unlikely]] return WriteNamed(instruction, target, out);
    }
    return unnamed_.Write(instruction, out);
  }

 private:
  // The record comes by value: a reference would have the walk store every
  // instruction's record in memory for the few that come here.
  [[gnu::noinline]] char* WriteNamed(InstructionRecord instruction, ResolvedAddress target,
                                     char* out) const {
    const std::string_view name = names_.NameFor(target);
    if (name.empty()) return unnamed_.Write(instruction, out);
    out = opcode_column_.WriteInstructionColumns(instruction.Decode(), out);
    if (!instructions_) return out;
    const detail::NamedSpelling& spelling = detail::kNamedSpellings[instruction.opcode];
    return Put(Put(Put(out, spelling.before), name), spelling.after);
  }

  static char* Put(char* out, std::string_view text) {
    if (text.empty()) return out;  // an empty view may hold no pointer
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  }

  Unnamed unnamed_;
  ListingLineFormatter opcode_column_;
  const SymbolTable& names_;
  bool instructions_;
  std::array<bool, 256> may_name_{};
};

}  // namespace gbtrox
