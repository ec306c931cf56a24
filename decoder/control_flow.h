// What each primary opcode does to the flow of control. The code tracer
// reads these records (its model of registers and memory is its own, in
// trace/effects.h); the instruction lengths and operand forms stay in
// PrimaryTable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "decoder/tables.h"

namespace gbtrox {

// Where the CPU goes after an instruction.
enum class FlowKind : std::uint8_t {
  None,               // on to the next instruction
  Jump,               // to its target only (jr, jp)
  ConditionalJump,    // to its target or on
  Call,               // to its target, and on once it returns
  ConditionalCall,    // to its target or on
  Restart,            // rst: a call to the vector in the record
  Return,             // ret, reti: back to a caller unknown here
  ConditionalReturn,  // back, or on
  JumpIndirect,       // jp hl: to a target unknown here
  Stop,               // stop
  Halt,               // halt: on, once an interrupt wakes the CPU
  Undefined,          // a value the CPU does not define
};

struct FlowEntry {
  FlowKind kind = FlowKind::None;
  std::uint8_t vector = 0;  // the target of rst
};

namespace detail {

struct FlowRow {
  std::uint8_t opcode;
  FlowKind kind;
};

// Every opcode that does not simply go on to the next one.
inline constexpr FlowRow kFlowRows[] = {
    {0x10, FlowKind::Stop},
    {0x18, FlowKind::Jump},            {0xC3, FlowKind::Jump},
    {0x20, FlowKind::ConditionalJump}, {0x28, FlowKind::ConditionalJump},
    {0x30, FlowKind::ConditionalJump}, {0x38, FlowKind::ConditionalJump},
    {0xC2, FlowKind::ConditionalJump}, {0xCA, FlowKind::ConditionalJump},
    {0xD2, FlowKind::ConditionalJump}, {0xDA, FlowKind::ConditionalJump},
    {0xCD, FlowKind::Call},
    {0xC4, FlowKind::ConditionalCall}, {0xCC, FlowKind::ConditionalCall},
    {0xD4, FlowKind::ConditionalCall}, {0xDC, FlowKind::ConditionalCall},
    {0xC7, FlowKind::Restart},         {0xCF, FlowKind::Restart},
    {0xD7, FlowKind::Restart},         {0xDF, FlowKind::Restart},
    {0xE7, FlowKind::Restart},         {0xEF, FlowKind::Restart},
    {0xF7, FlowKind::Restart},         {0xFF, FlowKind::Restart},
    {0xC9, FlowKind::Return},          {0xD9, FlowKind::Return},
    {0xC0, FlowKind::ConditionalReturn}, {0xC8, FlowKind::ConditionalReturn},
    {0xD0, FlowKind::ConditionalReturn}, {0xD8, FlowKind::ConditionalReturn},
    {0xE9, FlowKind::JumpIndirect},
    {0x76, FlowKind::Halt},
    {0xD3, FlowKind::Undefined}, {0xDB, FlowKind::Undefined}, {0xDD, FlowKind::Undefined},
    {0xE3, FlowKind::Undefined}, {0xE4, FlowKind::Undefined}, {0xEB, FlowKind::Undefined},
    {0xEC, FlowKind::Undefined}, {0xED, FlowKind::Undefined}, {0xF4, FlowKind::Undefined},
    {0xFC, FlowKind::Undefined}, {0xFD, FlowKind::Undefined},
};

// The restart vectors, in the order of their opcodes C7, CF ... FF.
inline constexpr std::uint8_t kRestartVectors[] = {0x00, 0x08, 0x10, 0x18,
                                                   0x20, 0x28, 0x30, 0x38};

consteval std::array<FlowEntry, 0x100> MakeFlowTable() {
  std::array<FlowEntry, 0x100> table{};
  for (const FlowRow& row : kFlowRows) table[row.opcode].kind = row.kind;
  for (std::size_t i = 0; i < std::size(kRestartVectors); ++i) {
    table[0xC7 + 8 * i].vector = kRestartVectors[i];
  }
  return table;
}

consteval bool UndefinedRowsMatchTheDecoder() {
  constexpr std::array<FlowEntry, 0x100> table = MakeFlowTable();
  for (std::size_t opcode = 0; opcode < table.size(); ++opcode) {
    const bool undefined = PrimaryTable[opcode].Before.view() == "Undefined Opcode";
    if (undefined != (table[opcode].kind == FlowKind::Undefined)) return false;
  }
  return true;
}

}  // namespace detail

inline constexpr std::array<FlowEntry, 0x100> kFlowTable = detail::MakeFlowTable();

static_assert(detail::UndefinedRowsMatchTheDecoder(),
              "the undefined flow rows are the decoder's undefined opcodes");

}  // namespace gbtrox
