// Where the trace lets each of the 256 opcodes send control, against the
// CPU's documentation written out here on its own: one ROM per opcode, the
// opcode at 1000 reached from 0100, a ret at the next instruction and at
// its target, and the code map says which of them a path reached.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decoder/instruction_fields.h"
#include "trace/trace.h"

namespace gbtrox {
namespace {

// Where an instruction can send control, as the CPU's documentation says.
enum class Goes {
  Next,       // on to the next instruction
  Target,     // to its target only: jr e, jp nn
  Both,       // to its target or on: jr cc, jp cc, call, call cc, rst (a call returns)
  Neither,    // ret, reti, jp (hl): to an address not in the instruction; stop
  Undefined,  // not an instruction: the CPU locks up
};

Goes Documented(std::uint8_t opcode) {
  switch (opcode) {
    case 0x18:  // jr e
    case 0xC3:  // jp nn
      return Goes::Target;
    case 0x20: case 0x28: case 0x30: case 0x38:  // jr nz/z/nc/c,e
    case 0xC2: case 0xCA: case 0xD2: case 0xDA:  // jp nz/z/nc/c,nn
    case 0xCD:                                   // call nn
    case 0xC4: case 0xCC: case 0xD4: case 0xDC:  // call nz/z/nc/c,nn
      return Goes::Both;
    case 0xC9:  // ret
    case 0xD9:  // reti
    case 0xE9:  // jp (hl)
    case 0x10:  // stop
      return Goes::Neither;
    case 0xD3: case 0xDB: case 0xDD: case 0xE3: case 0xE4: case 0xEB:
    case 0xEC: case 0xED: case 0xF4: case 0xFC: case 0xFD:
      return Goes::Undefined;
    default:
      break;
  }
  if ((opcode & 0xC7) == 0xC7) return Goes::Both;  // rst n: 11nnn111
  return Goes::Next;  // everything else, ret cc and halt among them
}

constexpr std::uint32_t kAt = 0x1000;
constexpr std::uint8_t kOperandLow = 0x10, kOperandHigh = 0x20;
constexpr std::uint8_t kRet = 0xC9;

// Where the instruction at kAt with the operand bytes above leads.
std::uint32_t TargetOf(std::uint8_t opcode) {
  if ((opcode & 0xC7) == 0xC7) return opcode & 0x38;                      // the vector
  if (opcode == 0x18 || (opcode & 0xE7) == 0x20) return kAt + 2 + kOperandLow;  // jr
  return kOperandLow | kOperandHigh << 8;                                  // jp, call
}

TEST(FlowTable, EveryOpcodeSendsControlWhereTheCpuDocumentationSays) {
  for (int value = 0; value < 256; ++value) {
    const auto opcode = static_cast<std::uint8_t>(value);
    SCOPED_TRACE(::testing::Message() << "opcode " << std::hex << value);
    // FF everywhere: no vector is an entry point, and a byte reached by
    // mistake is code where the test looks for none.
    std::vector<std::uint8_t> rom(0x8000, 0xFF);
    rom[0x100] = 0xC3;  // jp 1000
    rom[0x101] = 0x00;
    rom[0x102] = 0x10;
    rom[kAt] = opcode;
    rom[kAt + 1] = kOperandLow;
    rom[kAt + 2] = kOperandHigh;
    const std::uint32_t next = kAt + InstructionLength(opcode);
    const Goes goes = Documented(opcode);
    const bool jumps = goes == Goes::Target || goes == Goes::Both;
    rom[next] = kRet;
    if (jumps && TargetOf(opcode) >= 0x100) rom[TargetOf(opcode)] = kRet;
    const TraceResult trace = TraceCode(rom);
    const auto is_code = [&](std::uint32_t offset) {
      return trace.code_map[offset] == ByteRole::InstructionStart;
    };
    EXPECT_EQ(is_code(kAt), goes != Goes::Undefined);
    EXPECT_EQ(is_code(next), goes == Goes::Next || goes == Goes::Both) << "the next instruction";
    if (jumps) {
      EXPECT_TRUE(is_code(TargetOf(opcode))) << "the target " << TargetOf(opcode);
    }
  }
}

}  // namespace
}  // namespace gbtrox
