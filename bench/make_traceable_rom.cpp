// Writes a deterministic ROM image whose every bank the code tracer walks
// from end to end: bank 0 selects each bank in turn through a routine (MBC5
// writes to 2000 and 3000) and calls 4000; each bank calls a print routine
// with its string after the call, then is random straight-line code with a
// jr nz over an instruction every few instructions, ending in ret, with no
// push, pop or change of sp. It is the tracer's heaviest case: nearly every
// byte is decoded once.
// Usage: make_traceable_rom SIZE_IN_MIB OUTPUT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "decoder/instruction_fields.h"
#include "decoder/tables.h"

namespace {

// Whether an opcode moves the stack pointer: pop, push, and the changes of
// sp. Left out, so that the random code keeps its stack as routines do and
// the tracer takes each call for one that returns.
bool MovesTheStack(std::uint8_t opcode) {
  return (opcode & 0xCB) == 0xC1 || opcode == 0x31 || opcode == 0x33 || opcode == 0x3B ||
         opcode == 0xE8 || opcode == 0xF9;
}

// One random instruction that goes on to the next one, at at; returns its end.
std::size_t PutInstruction(std::vector<std::uint8_t>& rom, std::size_t at, std::mt19937& random) {
  std::uint8_t opcode;
  do {
    opcode = static_cast<std::uint8_t>(random());
  } while (gbtrox::PrimaryTable[opcode].Flow != gbtrox::FlowKind::None || MovesTheStack(opcode));
  rom[at++] = opcode;
  for (int i = 1; i < gbtrox::InstructionLength(opcode); ++i) {
    rom[at++] = static_cast<std::uint8_t>(random());
  }
  return at;
}

// Random instructions from first to end, every sixth a jr nz over the one
// after it, and ret in the last byte.
void FillWithCode(std::vector<std::uint8_t>& rom, std::size_t first, std::size_t end,
                  std::mt19937& random) {
  std::size_t at = first;
  int since_jump = 0;
  while (at + 6 < end) {
    if (++since_jump == 6) {
      since_jump = 0;
      const std::size_t next = PutInstruction(rom, at + 2, random);
      rom[at] = 0x20;
      rom[at + 1] = static_cast<std::uint8_t>(next - (at + 2));
      at = next;
      continue;
    }
    at = PutInstruction(rom, at, random);
  }
  while (at + 1 < end) rom[at++] = 0x00;
  rom[at] = 0xC9;  // ret
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_traceable_rom SIZE_IN_MIB OUTPUT\n");
    return 2;
  }
  constexpr std::size_t kBank = 0x4000;
  const std::size_t size = std::strtoull(argv[1], nullptr, 10) << 20;
  if (size < 2 * kBank) {
    std::fprintf(stderr, "make_traceable_rom: at least 1 MiB\n");
    return 2;
  }
  std::vector<std::uint8_t> rom(size, 0xFF);
  std::mt19937 random(0x7124CE);  // fixed seed: the same ROM on every machine
  const std::uint8_t start[] = {0x00, 0xC3, 0x50, 0x01};  // nop ; jp 0150
  std::copy(std::begin(start), std::end(start), rom.begin() + 0x100);
  for (std::size_t i = 0x104; i < 0x150; ++i) rom[i] = 0x00;
  rom[0x147] = 0x19;  // MBC5
  // Two routines at the end of bank 0: select (a the bank's low byte, b its
  // ninth bit) and print (the 00-terminated string after its call).
  constexpr std::size_t kSelect = 0x3F00;
  constexpr std::size_t kPrint = 0x3F20;
  const std::uint8_t select_routine[] = {0xEA, 0x00, 0x20, 0x78, 0xEA, 0x00, 0x30, 0xC9};
  const std::uint8_t print_routine[] = {0xE1, 0x2A, 0xB7, 0x20, 0xFC, 0xE9};
  std::copy(std::begin(select_routine), std::end(select_routine), rom.begin() + kSelect);
  std::copy(std::begin(print_routine), std::end(print_routine), rom.begin() + kPrint);
  std::size_t at = 0x150;
  for (std::size_t bank = 1; bank < size / kBank; ++bank) {
    // ld a,low ; ld b,high ; call select ; call 4000
    const std::uint8_t calls[] = {0x3E, static_cast<std::uint8_t>(bank), 0x06,
                                  static_cast<std::uint8_t>(bank >> 8), 0xCD, 0x00, 0x3F,
                                  0xCD, 0x00, 0x40};
    for (const std::uint8_t byte : calls) rom[at++] = byte;
    // Each bank begins with call print and its string.
    const std::uint8_t greeting[] = {0xCD, 0x20, 0x3F, 'B', 'A', 'N', 'K', 0x00};
    std::copy(std::begin(greeting), std::end(greeting), rom.begin() + bank * kBank);
    FillWithCode(rom, bank * kBank + sizeof greeting, (bank + 1) * kBank, random);
  }
  rom[at++] = 0x18;  // jr to itself
  rom[at++] = 0xFE;
  FillWithCode(rom, at, kSelect, random);  // bank 0's rest: never reached
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr || std::fwrite(rom.data(), 1, size, out) != size || std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
