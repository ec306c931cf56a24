// The bits the walks and the tracer keep per ROM byte: ranges set a word at
// a time, and the tracer's look for the next byte taken, against the
// definition bit by bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "base/byte_bits.h"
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

}  // namespace
}  // namespace gbtrox
