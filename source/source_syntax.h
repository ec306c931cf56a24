// The records of the assembler-source tables: how one opcode is spelled in
// a source that GNU as (gbz80) and sdasgb both accept, the operand's kind
// deciding how its value is written.
#pragma once

#include <cstdint>

#include "decoder/opcode_entry.h"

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

}  // namespace gbtrox
