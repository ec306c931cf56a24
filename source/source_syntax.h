// The records of the assembler-source tables: how one opcode is spelled in
// a source that GNU as (gbz80) and sdasgb both accept, the operand's kind
// deciding how its value is written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decoder/opcode_entry.h"
#include "decoder/tables.h"

namespace gbtrox {

enum class SourceOperand : std::uint8_t {
  None,       // the text alone
  Imm8,       // an immediate byte: 0x05 (sdas: #0x05)
  Imm16,      // an immediate word: 0xC000 (sdas: #0xC000)
  Address16,  // a memory address in parentheses: 0xC000
  HighPage8,  // the offset into FF00-FFFF of ldh: 0x44 (both take the low byte)
  Offset8,    // a signed offset to sp: -0x02, 0x7F (sdas: #-0x02)
  Jump16,     // a jp or call target: a label, or the address
  Relative8,  // a jr target: a label, or .+0x10 / .-0x7E
  CbPage,     // the instruction behind the prefix CB, from its own table
  Stop,       // stop, whose second byte each assembler keeps its own way
  Undefined,  // no instruction of the CPU: written as data
};

struct SourceSyntax {
  TableText before;  // the mnemonic, a tab, and any operand text before the value
  SourceOperand operand = SourceOperand::None;
  TableText after;   // what follows the value, such as "),a"

  constexpr SourceSyntax() = default;
  constexpr SourceSyntax(TableText before_value, SourceOperand kind = SourceOperand::None,
                         TableText after_value = {})
      : before(before_value), operand(kind), after(after_value) {}
};

namespace syntax_detail {

// The operand kind of the decoder's record that a spelling's operand writes.
consteval bool SpellsKind(SourceOperand spelled, const OpcodeEntry& record) {
  using enum OperandKind;
  switch (spelled) {
    case SourceOperand::None:  // rst keeps its number in the text
      return (record.Operand == None || record.Operand == Vector) &&
             record.Flow != FlowKind::Undefined;
    case SourceOperand::Imm8: return record.Operand == Immediate8;
    case SourceOperand::Imm16: return record.Operand == Immediate16;
    case SourceOperand::Address16: return record.Operand == Address16;
    case SourceOperand::HighPage8: return record.Operand == HighPage8;
    case SourceOperand::Offset8: return record.Operand == Offset8;
    case SourceOperand::Jump16: return record.Operand == Jump16;
    case SourceOperand::Relative8: return record.Operand == Relative8;
    case SourceOperand::CbPage: return record.Operand == CbSelector;
    case SourceOperand::Stop: return record.Operand == StopByte;
    case SourceOperand::Undefined: return record.Flow == FlowKind::Undefined;
  }
  return false;
}

// A text's mnemonic: up to its first blank or tab.
consteval std::string_view MnemonicOf(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
  return text.substr(0, end);
}

// The mnemonics the assemblers write for the listing's: the post-increment
// loads are ld, the high page has ldh, ld hl,sp+d is ldhl for some.
consteval bool SameMnemonic(std::string_view listing, std::string_view spelled) {
  if (listing == spelled) return true;
  if (listing == "ldi" || listing == "ldd") return spelled == "ld";
  if (listing == "ld") return spelled == "ldh" || spelled == "ldhl";
  return false;
}

}  // namespace syntax_detail

// Whether a table of spellings writes every opcode as the decoder's record
// says it is: the same mnemonic, and an operand of the record's kind. Each
// syntax's table is checked with it at compile time.
template <std::size_t N>
consteval bool SpellsEveryRecord(const std::array<SourceSyntax, N>& table) {
  static_assert(N == 0x100);
  for (std::size_t opcode = 0; opcode < N; ++opcode) {
    const SourceSyntax& row = table[opcode];
    const OpcodeEntry& record = PrimaryTable[opcode];
    if (!syntax_detail::SpellsKind(row.operand, record)) return false;
    if (row.operand == SourceOperand::Undefined || row.operand == SourceOperand::CbPage) continue;
    if (!syntax_detail::SameMnemonic(record.Mnemonic(),
                                     syntax_detail::MnemonicOf(row.before.view()))) {
      return false;
    }
  }
  return true;
}

// The same for the page behind CB: the mnemonic of each selector's text.
template <std::size_t N>
consteval bool SpellsEveryCbText(const std::array<TableText, N>& table) {
  static_assert(N == 0x100);
  for (std::size_t selector = 0; selector < N; ++selector) {
    if (syntax_detail::MnemonicOf(CbTable[selector].view()) !=
        syntax_detail::MnemonicOf(table[selector].view())) {
      return false;
    }
  }
  return true;
}

}  // namespace gbtrox
