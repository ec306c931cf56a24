// Runs over ROMs larger than one read window, with instructions of every
// length placed across a window's end and across the end of the file. The
// expected listing comes from a walk written here: the ROM is built from a
// handful of instructions whose texts are known, and each line is written
// as it is added, so neither the engine's decoder nor its formatter is used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "run/run.h"
#include "walk/rom_windows.h"
#include "test_support.h"

namespace gbtrox {
namespace {

namespace fs = std::filesystem;
using testing::FirstDifference;
using testing::ReadWholeFile;

enum class Kind {
  LoadBc,     // 01 lo hi  ld   bc,HILO
  LoadA,      // FA lo hi  ld   a,(HILO)
  Jump,       // C3 lo hi  jp   HILO
  LoadImm,    // 3E n      ld   a,NN
  HighStore,  // E0 n      ld   (FF00+NN),a
  RelJump,    // 18 d      jr   target
  Swap,       // CB 37     swap a
  BitTest,    // CB 7C     bit  7,h
  Stop,       // 10 n      stop
};

constexpr Kind kAllKinds[] = {Kind::LoadBc,  Kind::LoadA,     Kind::Jump,
                              Kind::LoadImm, Kind::HighStore, Kind::RelJump,
                              Kind::Swap,    Kind::BitTest,   Kind::Stop};

// One-byte instructions that fill the gaps. None is 00, so a byte that is
// left over from an earlier window shows where 00 belongs.
struct OneByte {
  std::uint8_t opcode;
  const char* text;
};
constexpr OneByte kFiller[] = {{0x47, "ld   b,a"},        {0xAF, "xor  a"}, {0x2F, "cpl"},
                               {0xFF, "rst  38H"},        {0x76, "halt"},   {0x7E, "ld   a,(hl)"},
                               {0xD3, "Undefined Opcode"}};

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// A ROM and, line by line, the listing it must give with all four columns.
class RomBuilder {
 public:
  // The first `offset` bytes of a builder that holds only filler so far.
  RomBuilder Prefix(std::size_t offset) const {
    RomBuilder prefix;
    prefix.bytes_.assign(bytes_.begin(), bytes_.begin() + static_cast<long>(offset));
    prefix.lines_ = lines_.substr(0, line_starts_[offset]);
    prefix.line_starts_.assign(line_starts_.begin(),
                               line_starts_.begin() + static_cast<long>(offset) + 1);
    prefix.filler_ = offset;
    return prefix;
  }

  void Fill(std::size_t up_to_offset) {
    while (bytes_.size() < up_to_offset) {
      const OneByte& one = kFiller[filler_++ % std::size(kFiller)];
      Line({one.opcode}, one.text);
    }
  }

  // An instruction with its operand bytes; with `keep` below its length it
  // is cut short by the end of the file, and its missing bytes read as 00.
  void Add(Kind kind, std::uint8_t a, std::uint8_t b, std::size_t keep = 3) {
    const std::size_t offset = bytes_.size();
    const std::size_t length = kind <= Kind::Jump ? 3 : 2;
    if (keep < 2) a = 0x00;
    if (keep < 3) b = 0x00;
    const auto word = [&](const char* before, const char* after) {
      return std::string(before) + Hex2(b) + Hex2(a) + after;
    };
    std::vector<std::uint8_t> all;
    std::string text;
    switch (kind) {
      case Kind::LoadBc:
        all = {0x01, a, b};
        text = word("ld   bc,", "");
        break;
      case Kind::LoadA:
        all = {0xFA, a, b};
        text = word("ld   a,(", ")");
        break;
      case Kind::Jump:
        all = {0xC3, a, b};
        text = word("jp   ", "");
        break;
      case Kind::LoadImm:
        all = {0x3E, a};
        text = "ld   a," + Hex2(a);
        break;
      case Kind::HighStore:
        all = {0xE0, a};
        text = "ld   (FF00+" + Hex2(a) + "),a";
        break;
      case Kind::RelJump: {
        all = {0x18, a};
        const long long target = static_cast<long long>(offset) + 2 + static_cast<std::int8_t>(a);
        char digits[24];
        std::snprintf(digits, sizeof digits, "%04llX", target);
        text = std::string("jr   ") + digits;
        break;
      }
      // A prefix cut off from its selector reads selector 00, "rlc  b".
      case Kind::Swap:
        all = {0xCB, keep < 2 ? std::uint8_t{0x00} : std::uint8_t{0x37}};
        text = keep < 2 ? "rlc  b" : "swap a";
        break;
      case Kind::BitTest:
        all = {0xCB, keep < 2 ? std::uint8_t{0x00} : std::uint8_t{0x7C}};
        text = keep < 2 ? "rlc  b" : "bit  7,h";
        break;
      case Kind::Stop:
        all = {0x10, a};
        text = "stop";
        break;
    }
    Line(all, text, std::min(keep, length));
  }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  const std::string& lines() const { return lines_; }

 private:
  // The line of an instruction of which the file holds `stored` bytes.
  void Line(const std::vector<std::uint8_t>& all, const std::string& text, std::size_t stored = 3) {
    const std::size_t offset = bytes_.size();
    stored = std::min(stored, all.size());
    bytes_.insert(bytes_.end(), all.begin(), all.begin() + static_cast<long>(stored));
    // stop shows its opcode alone; every other instruction its bytes.
    const std::size_t shown = all[0] == 0x10 ? 1 : all.size();
    std::string fields;
    for (std::size_t i = 0; i < 3; ++i) {
      if (i > 0) fields += ' ';
      fields += i < shown ? Hex2(all[i]) : "  ";
    }
    char columns[64];
    std::snprintf(columns, sizeof columns, "%05zX %06zu  ", offset, offset);
    lines_ += columns + fields + "   " + text + "\r\n";
    line_starts_.push_back(lines_.size());
  }

  std::vector<std::uint8_t> bytes_;
  std::string lines_;
  std::vector<std::size_t> line_starts_{0};  // where each line begins, and the end
  std::size_t filler_ = 0;
};

class ReadWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gbtrox-window-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Lists the built ROM and compares the whole listing with the built one.
  void ExpectListing(const RomBuilder& rom, const std::string& what) {
    const std::string rom_path = (dir_ / "rom.gb").string();
    const std::string listing = (dir_ / "rom.lst").string();
    std::ofstream(rom_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.bytes().data()),
               static_cast<std::streamsize>(rom.size()));
    const RunResult result =
        RunDisassembly({.rom_path = rom_path, .listing_path = listing, .options = {}}, nullptr);
    ASSERT_TRUE(result.ok()) << what << ": " << result.message;
    const std::string expected = "ROM Deassembled: " + rom_path +
                                 "\r\n\r\nHEX   DEC     Opcode     Instruction\r\n\r\n" +
                                 rom.lines();
    const std::string actual = ReadWholeFile(listing);
    EXPECT_TRUE(actual == expected)
        << what << " (a ROM of " << rom.size() << " bytes): " << FirstDifference(expected, actual);
  }

  fs::path dir_;
};

constexpr std::size_t kWindow = kWindowSize;

std::string Describe(Kind kind, std::size_t offset) {
  static const char* const names[] = {"ld bc,nn", "ld a,(nn)", "jp nn",   "ld a,n", "ld (FF00+n),a",
                                      "jr",       "swap a",    "bit 7,h", "stop"};
  return std::string(names[static_cast<int>(kind)]) + " at offset " + std::to_string(offset);
}

// Filler over more than three windows, which the cases begin with.
const RomBuilder& FillerRom() {
  static const RomBuilder filler = [] {
    RomBuilder rom;
    rom.Fill(3 * kWindow);
    return rom;
  }();
  return filler;
}

// Every instruction kind begins at each of the last bytes of the first
// window and the first bytes after it, and the ROM goes on past it.
TEST_F(ReadWindowTest, InstructionsAcrossTheEndOfAWindow) {
  for (const Kind kind : kAllKinds) {
    for (std::size_t offset = kWindow - 4; offset <= kWindow + 1; ++offset) {
      RomBuilder rom = FillerRom().Prefix(offset);
      rom.Add(kind, 0x34, 0x12);
      rom.Fill(kWindow + 64);
      ExpectListing(rom, Describe(kind, offset));
    }
  }
}

// The file ends inside an instruction, in the second or third window and
// right at a window's size, so the last window is short and its buffer
// still holds bytes of the window before.
TEST_F(ReadWindowTest, InstructionsCutShortByTheEndOfTheFile) {
  const std::size_t ends[] = {kWindow - 1, kWindow, kWindow + 1, kWindow + 2, 2 * kWindow + 777};
  for (const std::size_t end : ends) {
    for (const Kind kind : kAllKinds) {
      const std::size_t length = kind <= Kind::Jump ? 3 : 2;
      for (std::size_t keep = 1; keep < length; ++keep) {
        RomBuilder rom = FillerRom().Prefix(end - keep);
        rom.Add(kind, 0x34, 0x12, keep);
        ExpectListing(rom, Describe(kind, end - keep) + ", " + std::to_string(keep) +
                               " of its bytes in the file");
      }
    }
  }
}

// A seeded mix of every kind and the filler over several windows, so that
// windows begin and end wherever the walk happens to be.
TEST_F(ReadWindowTest, MixedInstructionsOverSeveralWindows) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    RomBuilder rom = FillerRom().Prefix(256);  // no jump then reaches before the file
    while (rom.size() < 3 * kWindow + 5000) {
      if (random() % 3 == 0) {
        rom.Fill(rom.size() + 1 + random() % 4);
      } else {
        rom.Add(kAllKinds[random() % std::size(kAllKinds)], static_cast<std::uint8_t>(random()),
                static_cast<std::uint8_t>(random()));
      }
    }
    rom.Add(Kind::Jump, 0x34, 0x12, 1 + seed % 2);
    ExpectListing(rom, "the mix of seed " + std::to_string(seed));
  }
}

}  // namespace
}  // namespace gbtrox
