// Writes the ROMs the source round trips assemble again: random ROMs of
// several sizes (one no whole number of banks), ROMs ending in every cut instruction, one with every opcode
// and the operand values that matter in three banks, one with instructions
// across bank ends. The expected side of the round trip is the ROM itself.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

bool Save(const std::string& folder, const std::string& name, const Bytes& rom) {
  const std::string path = folder + "/" + name;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr || std::fwrite(rom.data(), 1, rom.size(), out) != rom.size() ||
      std::fclose(out) != 0) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

Bytes Random(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes rom(size);
  for (auto& byte : rom) byte = static_cast<std::uint8_t>(random());
  return rom;
}

// The opcodes by operand: the values each is written with.
enum class Kind { None, Byte, Word, Relative, Prefix, Stop, Undefined };

Kind KindOf(int opcode) {
  switch (opcode) {
    case 0x10: return Kind::Stop;
    case 0xCB: return Kind::Prefix;
    case 0x18: case 0x20: case 0x28: case 0x30: case 0x38: return Kind::Relative;
    case 0x01: case 0x08: case 0x11: case 0x21: case 0x31: case 0xC2: case 0xC3: case 0xC4:
    case 0xCA: case 0xCC: case 0xCD: case 0xD2: case 0xD4: case 0xDA: case 0xDC: case 0xEA:
    case 0xFA:
      return Kind::Word;
    case 0x06: case 0x0E: case 0x16: case 0x1E: case 0x26: case 0x2E: case 0x36: case 0x3E:
    case 0xC6: case 0xCE: case 0xD6: case 0xDE: case 0xE0: case 0xE6: case 0xE8: case 0xEE:
    case 0xF0: case 0xF6: case 0xF8: case 0xFE:
      return Kind::Byte;
    case 0xD3: case 0xDB: case 0xDD: case 0xE3: case 0xE4: case 0xEB: case 0xEC: case 0xED:
    case 0xF4: case 0xFC: case 0xFD:
      return Kind::Undefined;
    default: return Kind::None;
  }
}

// Every opcode with its operand patterns; words that point into the bank
// itself become labels.
Bytes EveryOpcode(std::uint16_t bank_base) {
  const std::uint8_t bytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
  const std::uint16_t words[] = {0x0000, 0x0150, 0x1234, 0x3FFF, 0x4000, 0x4567, 0x7FFF,
                                 0x8000, 0xFFFF, bank_base, static_cast<std::uint16_t>(bank_base + 1)};
  Bytes out;
  for (int opcode = 0; opcode < 256; ++opcode) {
    const auto op = static_cast<std::uint8_t>(opcode);
    switch (KindOf(opcode)) {
      case Kind::None:
      case Kind::Undefined:
        out.push_back(op);
        break;
      case Kind::Byte:
      case Kind::Relative:
        for (const std::uint8_t value : bytes) out.insert(out.end(), {op, value});
        break;
      case Kind::Word:
        for (const std::uint16_t word : words) {
          out.insert(out.end(), {op, static_cast<std::uint8_t>(word & 0xFF),
                                 static_cast<std::uint8_t>(word >> 8)});
        }
        break;
      case Kind::Prefix:
        for (int selector = 0; selector < 256; ++selector) {
          out.insert(out.end(), {op, static_cast<std::uint8_t>(selector)});
        }
        break;
      case Kind::Stop:
        for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x01}, std::uint8_t{0xFF}}) out.insert(out.end(), {op, value});
        break;
    }
  }
  return out;
}

void Put(Bytes& rom, std::size_t offset, const Bytes& bytes) {
  if (rom.size() < offset + bytes.size()) rom.resize(offset + bytes.size(), 0x00);
  std::copy(bytes.begin(), bytes.end(), rom.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Three banks of every opcode. Bank 00 ends in nops, so the jr at the very
// start of bank 02 that reaches back into it lands on an instruction.
Bytes EveryOpcodeRom() {
  Bytes rom(3 * 0x4000, 0x00);
  Put(rom, 0x150, EveryOpcode(0x0150));
  Put(rom, 0x4000, EveryOpcode(0x4000));
  Put(rom, 0x8000, {0x18, 0x80, 0x20, 0xFE, 0xC3, 0x00, 0x40, 0xCD, 0x80, 0x3F});
  Put(rom, 0x800A, EveryOpcode(0x400A));
  Put(rom, 0xBFFE, {0x18, 0x7F});  // jr at the bank's end, out of the ROM area
  return rom;
}

// 256 banks, the most an sdasgb source can number: random code in the first
// and last four banks, and between them ld bc over and over, which leaves a
// last byte 01 at every bank's end that would run over it. (A whole 4 MiB of
// random code has so many labels that sdasgb takes most of a minute.)
Bytes Wide4MiB() {
  Bytes rom = Random(256 * 0x4000, 0x4B1D);
  for (std::size_t bank = 4; bank < 252; ++bank) {
    for (std::size_t at = 0; at < 0x4000; ++at) {
      const std::uint8_t ld_bc[] = {0x01, 0x34, 0x12};
      rom[bank * 0x4000 + at] = ld_bc[at % 3];
    }
  }
  return rom;
}

// Instructions that would run over a bank's end, and one at the file's end.
Bytes CrossingRom() {
  Bytes rom(4 * 0x4000 + 2, 0x00);
  Put(rom, 0x3FFF, {0xC3, 0x50, 0x01});  // jp cut by bank 00's end
  Put(rom, 0x7FFE, {0xCD, 0x00});        // call cut by bank 01's end
  Put(rom, 0xBFFF, {0xCB});              // CB as a bank's last byte
  Put(rom, 0xFFFF, {0x10});              // stop as a bank's last byte
  Put(rom, 0x10000, {0x01, 0x34});       // ld bc cut by the file's end
  return rom;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_source_roms FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = true;
  const struct {
    const char* name;
    std::size_t size;
  } randoms[] = {{"random-1.gb", 1},
                 {"random-32k.gb", 32 * 1024},
                 {"random-128k.gb", 128 * 1024},
                 {"random-1m.gb", 1024 * 1024},
                 {"random-8m.gb", 8 * 1024 * 1024},
                 {"random-20000.gb", 20000}};
  std::uint32_t seed = 0x5EED;
  for (const auto& r : randoms) ok &= Save(folder, r.name, Random(r.size, seed++));
  // The last instruction of each ROM cut short, or ending in stop or CB.
  const struct {
    const char* name;
    Bytes tail;
  } endings[] = {{"end-imm8-cut.gb", {0x3E}},       {"end-imm16-cut0.gb", {0x21}},
                 {"end-imm16-cut1.gb", {0x21, 0x34}}, {"end-jp-cut1.gb", {0xC3, 0x50}},
                 {"end-jr-cut.gb", {0x18}},          {"end-cb-cut.gb", {0xCB}},
                 {"end-cb.gb", {0xCB, 0x37}},        {"end-stop-cut.gb", {0x10}},
                 {"end-stop-00.gb", {0x10, 0x00}},   {"end-stop-22.gb", {0x10, 0x22}},
                 {"end-undefined.gb", {0xD3}}};
  for (const auto& e : endings) {
    Bytes rom = {0x00, 0x18, 0xFE};
    rom.insert(rom.end(), e.tail.begin(), e.tail.end());
    ok &= Save(folder, e.name, rom);
  }
  ok &= Save(folder, "wide-4m.gb", Wide4MiB());
  ok &= Save(folder, "every-opcode.gb", EveryOpcodeRom());
  ok &= Save(folder, "crossing.gb", CrossingRom());
  return ok ? 0 : 1;
}
