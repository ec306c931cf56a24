// The two opcode tables the decoder looks up, joined at compile time from
// the per-range sources so that a lookup is a single index.
#pragma once

#include <array>
#include <cstddef>

#include "decoder/cb_opcodes.h"
#include "decoder/opcode_entry.h"
#include "decoder/opcodes_00_3f.h"
#include "decoder/opcodes_40_bf.h"
#include "decoder/opcodes_c0_ff.h"

namespace gbtrox {

namespace detail {

consteval std::array<OpcodeEntry, 0x100> JoinPrimaryRanges() {
  std::array<OpcodeEntry, 0x100> table{};
  std::size_t next = 0;
  for (const OpcodeEntry& entry : kOpcodes00To3F) table[next++] = entry;
  for (const OpcodeEntry& entry : kOpcodes40ToBF) table[next++] = entry;
  for (const OpcodeEntry& entry : kOpcodesC0ToFF) table[next++] = entry;
  return table;
}

}  // namespace detail

static_assert(kOpcodes00To3F.size() + kOpcodes40ToBF.size() + kOpcodesC0ToFF.size() == 0x100,
              "the three primary ranges must cover every opcode value once");

inline constexpr std::array<OpcodeEntry, 0x100> PrimaryTable = detail::JoinPrimaryRanges();
inline constexpr const std::array<TableText, 0x100>& CbTable = kCbOpcodes;

namespace detail {

// The kinds of operand a form can carry: the bytes the listing reads and
// what they mean must agree.
consteval bool KindFitsForm(OperandKind kind, OperandForm form) {
  using enum OperandKind;
  switch (form) {
    case OperandForm::NoOperand: return kind == None || kind == Vector;
    case OperandForm::Imm8: return kind == Immediate8 || kind == HighPage8 || kind == Offset8;
    case OperandForm::Imm16: return kind == Immediate16 || kind == Address16 || kind == Jump16;
    case OperandForm::Rel8: return kind == Relative8;
    case OperandForm::CbPrefix: return kind == CbSelector;
    case OperandForm::Skip8: return kind == StopByte;
  }
  return false;
}

// A jump or call names its target; rst calls its vector; nothing else
// names a place control goes to.
consteval bool KindFitsFlow(OperandKind kind, FlowKind flow) {
  switch (flow) {
    case FlowKind::Jump:
    case FlowKind::ConditionalJump:
      return kind == OperandKind::Jump16 || kind == OperandKind::Relative8;
    case FlowKind::Call:
    case FlowKind::ConditionalCall:
      return kind == OperandKind::Jump16;
    case FlowKind::Restart:
      return kind == OperandKind::Vector;
    case FlowKind::Stop:
      return kind == OperandKind::StopByte;
    default:
      return kind != OperandKind::Jump16 && kind != OperandKind::Relative8 &&
             kind != OperandKind::Vector && kind != OperandKind::StopByte;
  }
}

consteval int HexDigitValue(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Each record agrees with its own text: the undefined opcodes read
// "Undefined Opcode", an rst's text names its vector ("rst  38H"), a
// high-page operand stands after "FF00+".
consteval bool RecordFitsText(const OpcodeEntry& entry) {
  const std::string_view text = entry.Before.view();
  if ((entry.Flow == FlowKind::Undefined) != (text == "Undefined Opcode")) return false;
  if (entry.Operand == OperandKind::Vector) {
    return text.size() == 8 && text.substr(0, 5) == "rst  " && text[7] == 'H' &&
           HexDigitValue(text[5]) * 16 + HexDigitValue(text[6]) == entry.Vector;
  }
  if (entry.Operand == OperandKind::HighPage8) return text.ends_with("(FF00+");
  return true;
}

consteval bool EveryRecordIsWhole() {
  for (const OpcodeEntry& entry : PrimaryTable) {
    if (!KindFitsForm(entry.Operand, entry.Form) || !KindFitsFlow(entry.Operand, entry.Flow) ||
        !RecordFitsText(entry)) {
      return false;
    }
  }
  return true;
}

}  // namespace detail

static_assert(detail::EveryRecordIsWhole(),
              "each opcode's operand kind fits its form, its flow and its text");

}  // namespace gbtrox
