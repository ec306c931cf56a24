// The bits the walks and the tracer keep per ROM byte: ranges set a word at
// a time, the names' bits kept by chunks, the tracer's look for the next
// byte taken, and the straight-line reading the tracer falls into step
// with, against the definitions bit by bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include <random>
#include <vector>

#include "base/byte_bits.h"
#include "decoder/instruction_fields.h"
#include "symbols/sparse_byte_bits.h"
#include "trace/linear_starts.h"
#include "trace/trace.h"

namespace gbtrox {
namespace {

TEST(ByteBits, SetRangeSetsExactlyTheRange) {
  constexpr std::int64_t kSize = 300;
  // Empty, inside one word, ending on a word's end, one word whole, from a
  // word's start, over several words, up to the end of the bits.
  const std::pair<std::int64_t, std::int64_t> ranges[] = {
      {5, 5}, {3, 9}, {60, 64}, {64, 128}, {128, 130}, {63, 65}, {1, 257}, {200, kSize}, {0, kSize}};
  for (const auto& [first, end] : ranges) {
    ByteBits bits(kSize);
    bits.Set(0);  // bits set before stay set
    bits.SetRange(first, end);
    for (std::int64_t i = 0; i < kSize; ++i) {
      EXPECT_EQ(bits.Test(i), i == 0 || (i >= first && i < end))
          << "range " << first << "-" << end << ", bit " << i;
    }
    EXPECT_EQ(bits.Count(), first == 0 ? end : 1 + end - first) << "range " << first << "-" << end;
  }
}

// The bits kept only for the chunks that have any: bytes at the ends of
// chunks and of the chunks' words, a chunk with all its bytes, chunks
// next to each other and far apart, the last byte; every byte looked at.
TEST(SparseByteBits, TestFindsExactlyTheBytesSet) {
  constexpr std::int64_t kSize = 3 * 4096 + 100;
  std::vector<std::int64_t> set = {0, 1, 63, 64, 127, 4095, 4096, 4097, 8191, 9000, kSize - 1};
  for (std::int64_t i = 4160; i < 4224; ++i) set.push_back(i);  // the 66th chunk, whole
  std::sort(set.begin(), set.end());
  SparseByteBits bits(kSize);
  for (const std::int64_t index : set) bits.SetInOrder(index);
  for (std::int64_t i = 0; i < kSize; ++i) {
    EXPECT_EQ(bits.Test(i), std::binary_search(set.begin(), set.end(), i)) << "byte " << i;
  }
}

TEST(TraceCodeMap, FirstTakenFindsCodeAndMarkedBytes) {
  TraceCodeMap map(400);
  map.MarkInstruction(70, 3);  // code 70-72
  map.Mark(200);               // a byte no path may decode
  struct Case {
    std::uint32_t from, limit, taken;
  };
  const Case cases[] = {
      {0, 400, 70},    // code in the next word
      {70, 400, 70},   // from the taken byte itself
      {71, 400, 71},   // an operand byte is taken too
      {73, 400, 200},  // a marked byte, words further on
      {0, 70, 70},     // nothing before limit
      {201, 400, 400},
      {399, 400, 400},
      {5, 5, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map.FirstTaken(c.from, c.limit), c.taken) << "from " << c.from << " to " << c.limit;
  }
}

// The straight-line reading: each bank decoded from its first byte, the
// next bank afresh even where an instruction of the one before runs over.
TEST(LinearStarts, EachBankFromItsFirstByte) {
  std::vector<std::uint8_t> rom(0x8000, 0x00);
  const std::uint8_t start[] = {0x01, 0x02, 0x03, 0x00, 0x3E, 0x10, 0xCB, 0x7C};
  std::copy(std::begin(start), std::end(start), rom.begin());  // ld bc ; nop ; ld a ; bit
  rom[0x3FFE] = 0x00;
  rom[0x3FFF] = 0x21;  // ld hl, cut by the bank's end
  const ByteBits starts = LinearStarts(rom);
  for (const std::int64_t at : {0, 3, 4, 6, 8, 0x3FFE, 0x3FFF, 0x4000, 0x4001}) {
    EXPECT_TRUE(starts.Test(at)) << at;
  }
  for (const std::int64_t at : {1, 2, 5, 7}) EXPECT_FALSE(starts.Test(at)) << at;
}

// A ROM large enough to be read on several threads, against one reading
// after another here.
TEST(LinearStarts, ALargeRomReadInPartsAtOnce) {
  std::vector<std::uint8_t> rom((std::size_t{1} << 20) + 0x2345);
  std::mt19937 random(0x11AE);
  for (std::uint8_t& byte : rom) byte = static_cast<std::uint8_t>(random());
  const ByteBits starts = LinearStarts(rom);
  std::int64_t wrong = 0;
  for (std::size_t bank = 0; bank * 0x4000 < rom.size(); ++bank) {
    const std::size_t end = std::min(rom.size(), (bank + 1) * 0x4000);
    std::size_t next = bank * 0x4000;
    for (std::size_t at = bank * 0x4000; at < end; ++at) {
      const bool expected = at == next;
      if (expected) next += InstructionLength(rom[at]);
      if (starts.Test(static_cast<std::int64_t>(at)) != expected && wrong++ < 5) {
        ADD_FAILURE() << "offset " << std::hex << at;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// A reading begun ahead and never taken, as for a trace that reaches
// little: its helpers give up and are joined before the ROM goes (the
// sanitizers' runs see a helper left reading freed memory). One taken
// after other work holds every bank.
TEST(LinearStarts, ReadAheadDroppedOrTakenLate) {
  std::vector<std::uint8_t> rom(std::size_t{4} << 20, 0x01);  // ld bc,nnnn
  for (int round = 0; round < 4; ++round) LinearStartsAhead dropped(rom);
  LinearStartsAhead ahead(rom);
  std::uint64_t sum = 0;
  for (const std::uint8_t byte : rom) sum += byte;  // the caller's own work meanwhile
  ASSERT_EQ(sum, rom.size());
  const ByteBits starts = ahead.Take();
  // Each bank from its first byte: 16,384 = 3 * 5,461 + 1.
  EXPECT_EQ(starts.Count(), 256 * 5462);
  EXPECT_TRUE(starts.Test(0x4000 * 255 + 0x3FFF));
  EXPECT_FALSE(starts.Test(0x4000 * 255 + 0x3FFE));
}

}  // namespace
}  // namespace gbtrox
