// Writes a deterministic ROM image that looks like a real cartridge to a
// linear disassembler: runs of code-like random bytes between runs of 00 and
// FF padding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_rom SIZE_IN_MIB OUTPUT\n");
    return 2;
  }
  const std::size_t size = std::strtoull(argv[1], nullptr, 10) << 20;
  std::vector<std::uint8_t> rom(size);
  std::mt19937 random(0x6B7C0DE);  // fixed seed: the same ROM on every machine
  std::size_t at = 0;
  while (at < size) {
    const bool padding = random() % 4 == 0;
    const std::size_t run = padding ? 64 + random() % 4096 : 256 + random() % 16384;
    const std::uint8_t fill = random() % 2 == 0 ? 0x00 : 0xFF;
    for (std::size_t i = 0; i < run && at < size; ++i, ++at) {
      rom[at] = padding ? fill : static_cast<std::uint8_t>(random());
    }
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr || std::fwrite(rom.data(), 1, size, out) != size || std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
