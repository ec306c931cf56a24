/*
 * Picks out, 64 bytes at a time, the instructions that a loop over straight code has to look at,
 * from the bits kStraightSteps holds for each opcode and the byte after it. One path goes through
 * the start bits one by one; the other classifies all 64 positions with AVX2 and then keeps the
 * requested starts. Both work from the same table, so they give the same mask, and the processor
 * is asked at run time which path to take.
 */
#include "trace/straight_look.h"

#include <array>
#include <bit>

#include "trace/straight_steps.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define GBTROX_STRAIGHT_LOOK_AVX2 1
#endif

namespace gbtrox {

namespace {

// Gives 0 or 1 without a branch: adding 1 carries into bit 8 only for operand FF. For E0 FF the
// step is 2 + 4 = 6, so 6 >> 4 is 0, 6 >> 2 is 1, and the result is 1; for E0 80 it is 0.
inline std::uint64_t LookBit(std::uint8_t opcode, std::uint8_t operand) {
  const std::uint32_t step = kStraightSteps[opcode];
  const std::uint32_t operand_is_ff = (operand + 1u) >> 8;
  return (step >> 4) | ((step >> 2) & operand_is_ff);
}

#ifdef GBTROX_STRAIGHT_LOOK_AVX2

// A set of opcodes as two tables of 16 bytes for a byte shuffle: byte `low`
// of half h has bit (high & 7) set when the opcode high:low is in the set,
// half 0 for the high nibbles 0 to 7, half 1 for 8 to F.
struct NibbleSet {
  std::array<std::uint8_t, 16> halves[2];
};

consteval NibbleSet MakeNibbleSet(std::uint8_t step_bit) {
  NibbleSet set{};
  for (unsigned opcode = 0; opcode < 0x100; ++opcode) {
    if ((kStraightSteps[opcode] & step_bit) == 0) continue;
    const unsigned high = opcode >> 4;
    // Opcode EA, for example, sets bit 6 of byte A in half 1.
    set.halves[high >> 3][opcode & 0xF] |= static_cast<std::uint8_t>(1u << (high & 7));
  }
  return set;
}

constexpr NibbleSet kLookAlwaysSet = MakeNibbleSet(kStraightLookAlways);
constexpr NibbleSet kCheckedSet = MakeNibbleSet(kStraightChecked);

// The bit of a high nibble within its half, 0 in the other half.
constexpr std::array<std::uint8_t, 16> kLowHalfBit = {1, 2, 4, 8, 16, 32, 64, 128,
                                                      0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 16> kHighHalfBit = {0, 0, 0, 0, 0, 0, 0, 0,
                                                       1, 2, 4, 8, 16, 32, 64, 128};

// The byte shuffle looks up within each 128-bit lane, so both lanes need their own copy of the 16
// bytes.
__attribute__((target("avx2"))) inline __m256i Table(const std::array<std::uint8_t, 16>& bytes) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data())));
}

// 0xFF in each byte whose opcode is in the set.
__attribute__((target("avx2"))) inline __m256i InSet(__m256i low, __m256i low_half_bit,
                                                     __m256i high_half_bit, const NibbleSet& set) {
  const __m256i rows = _mm256_or_si256(
      _mm256_and_si256(_mm256_shuffle_epi8(Table(set.halves[0]), low), low_half_bit),
      _mm256_and_si256(_mm256_shuffle_epi8(Table(set.halves[1]), low), high_half_bit));
  // A zero row means the opcode is not in the set; the comparison marks those bytes, and the xor
  // turns the marks round.
  return _mm256_xor_si256(_mm256_cmpeq_epi8(rows, _mm256_setzero_si256()),
                          _mm256_set1_epi8(static_cast<char>(0xFF)));
}

__attribute__((target("avx2"))) std::uint32_t LookMask32(const std::uint8_t* bytes) {
  const __m256i opcodes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  // Byte i here is the operand of opcode i, which is why the last 32 positions of a word reach
  // bytes[64].
  const __m256i operands = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 1));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_and_si256(opcodes, nibble);
  // The shift works on 16-bit units and pulls in bits of the neighbouring byte, which the mask
  // clears.
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(opcodes, 4), nibble);
  const __m256i low_half_bit = _mm256_shuffle_epi8(Table(kLowHalfBit), high);
  const __m256i high_half_bit = _mm256_shuffle_epi8(Table(kHighHalfBit), high);
  const __m256i always = InSet(low, low_half_bit, high_half_bit, kLookAlwaysSet);
  const __m256i checked = InSet(low, low_half_bit, high_half_bit, kCheckedSet);
  const __m256i operand_is_ff =
      _mm256_cmpeq_epi8(operands, _mm256_set1_epi8(static_cast<char>(0xFF)));
  const __m256i look = _mm256_or_si256(always, _mm256_and_si256(checked, operand_is_ff));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(look));
}

__attribute__((target("avx2"))) std::uint64_t LookMaskAvx2(const std::uint8_t* bytes) {
  return std::uint64_t{LookMask32(bytes)} | std::uint64_t{LookMask32(bytes + 32)} << 32;
}

// The functions built for avx2 may run only where this is true; the processor is asked once and
// the answer kept.
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

#endif

}  // namespace

std::uint64_t StraightLookMaskByStarts(const std::uint8_t* bytes, std::uint64_t starts) {
  std::uint64_t mask = 0;
  for (; starts != 0; starts &= starts - 1) {
    const auto place = static_cast<unsigned>(std::countr_zero(starts));
    mask |= LookBit(bytes[place], bytes[place + 1]) << place;
  }
  return mask;
}

bool StraightLookMaskIsVectorized() {
#ifdef GBTROX_STRAIGHT_LOOK_AVX2
  return HasAvx2();
#else
  return false;
#endif
}

std::uint64_t StraightLookMask(const std::uint8_t* bytes, std::uint64_t starts) {
#ifdef GBTROX_STRAIGHT_LOOK_AVX2
  if (HasAvx2()) return LookMaskAvx2(bytes) & starts;
#endif
  return StraightLookMaskByStarts(bytes, starts);
}

}  // namespace gbtrox
