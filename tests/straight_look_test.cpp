// The tracer's look at a word of straight code: which instructions it stops
// at, as the tracer's rule says, and the vector form bit for bit the same
// as the one that goes a start at a time.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "trace/straight_look.h"

namespace gbtrox {
namespace {

using Word = std::array<std::uint8_t, 65>;  // 64 opcodes and the byte after the last

Word Nops() { return Word{}; }

constexpr std::uint64_t kEvery = ~std::uint64_t{0};

TEST(StraightLook, StopsAtWhatIsNotAPlainStep) {
  const struct {
    const char* what;
    std::uint8_t opcode, operand;
    bool looked_at;
  } cases[] = {
      {"nop", 0x00, 0xFF, false},
      {"ld a,FF: not a load of IE's address", 0x3E, 0xFF, false},
      {"ld l,FF: half of IE's address", 0x2E, 0xFF, true},
      {"ld l,12", 0x2E, 0x12, false},
      {"ld hl,nnnn with a first operand byte FF", 0x21, 0xFF, true},
      {"ld (nnnn),a with a first operand byte 00", 0xEA, 0x00, false},
      {"ld (FF00+FF),a: IE", 0xE0, 0xFF, true},
      {"ei, whatever follows", 0xFB, 0x00, true},
      {"jr nz", 0x20, 0x05, true},
      {"jp", 0xC3, 0x00, true},
      {"ret", 0xC9, 0x00, true},
      {"an undefined opcode", 0xD3, 0x00, true},
      {"the CB prefix", 0xCB, 0xFF, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const int place : {0, 31, 32, 63}) {
      Word word = Nops();
      word[place] = c.opcode;
      word[place + 1] = c.operand;
      const std::uint64_t bit = std::uint64_t{1} << place;
      // The operand byte is an opcode too; only FF (rst 38) is looked at of those here.
      const std::uint64_t operand_bit =
          place < 63 && c.operand == 0xFF ? std::uint64_t{1} << (place + 1) : 0;
      const std::uint64_t expected = (c.looked_at ? bit : 0) | operand_bit;
      EXPECT_EQ(StraightLookMask(word.data(), kEvery), expected) << "at " << place;
      EXPECT_EQ(StraightLookMaskByStarts(word.data(), kEvery), expected) << "at " << place;
      // Only the starts given are looked at.
      EXPECT_EQ(StraightLookMask(word.data(), ~bit), expected & ~bit) << "at " << place;
    }
  }
}

TEST(StraightLook, VectorFormMatchesTheBytes) {
  if (!StraightLookMaskIsVectorized()) GTEST_SKIP() << "this processor has no AVX2";
  for (unsigned opcode = 0; opcode < 0x100; ++opcode) {
    for (const unsigned operand : {0x00u, 0xFEu, 0xFFu}) {
      for (int place = 0; place < 64; ++place) {
        Word word = Nops();
        word[place] = static_cast<std::uint8_t>(opcode);
        word[place + 1] = static_cast<std::uint8_t>(operand);
        ASSERT_EQ(StraightLookMask(word.data(), kEvery),
                  StraightLookMaskByStarts(word.data(), kEvery))
            << "opcode " << opcode << " operand " << operand << " at " << place;
      }
    }
  }
  std::mt19937 random(20261225);
  for (int round = 0; round < 20000; ++round) {
    Word word;
    for (std::uint8_t& byte : word) {
      // FF often, so that checked instructions meet it as their operand.
      byte = random() % 4 == 0 ? 0xFF : static_cast<std::uint8_t>(random());
    }
    const std::uint64_t starts = (std::uint64_t{random()} << 32) | random();
    ASSERT_EQ(StraightLookMask(word.data(), starts), StraightLookMaskByStarts(word.data(), starts))
        << "round " << round;
  }
}

}  // namespace
}  // namespace gbtrox
