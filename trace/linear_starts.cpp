#include "trace/linear_starts.h"

#include <algorithm>
#include <system_error>

#include "decoder/bank_address.h"
#include "decoder/decoder.h"

namespace gbtrox {

namespace {

constexpr unsigned kThreads = 4;
// Below this a ROM is read on the caller's thread alone.
constexpr std::size_t kThreadedFrom = std::size_t{1} << 20;
// Banks read side by side, so that the processor follows several chains of
// instruction lengths at once.
constexpr std::uint32_t kSideBySide = 8;
constexpr std::size_t kStack = 64 * 1024;
constexpr auto kBank = static_cast<std::uint32_t>(kBankSize);

// Marks the starts of the banks from first_bank below end_bank, kSideBySide
// at a time, until give_up turns true.
void ReadBanks(std::span<const std::uint8_t> rom, std::uint32_t first_bank,
               std::uint32_t end_bank, ByteBits& starts, const std::atomic<bool>& give_up) {
  const auto& lengths = detail::kLengths;
  const auto size = static_cast<std::uint32_t>(rom.size());
  for (std::uint32_t bank = first_bank; bank < end_bank; bank += kSideBySide) {
    if (give_up.load(std::memory_order_relaxed)) return;
    std::uint32_t at[kSideBySide];
    std::uint32_t end[kSideBySide];
    const std::uint32_t count = std::min(kSideBySide, end_bank - bank);
    for (std::uint32_t i = 0; i < count; ++i) {
      at[i] = (bank + i) * kBank;
      end[i] = std::min<std::uint32_t>(at[i] + kBank, size);
    }
    // All side by side while every one is inside its bank, then each to
    // its end.
    if (count == kSideBySide) {
      for (bool inside = true; inside;) {
        for (std::uint32_t i = 0; i < kSideBySide; ++i) {
          starts.Set(at[i]);
          at[i] += lengths[rom[at[i]]];
          inside &= at[i] < end[i];
        }
      }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      for (; at[i] < end[i]; at[i] += lengths[rom[at[i]]]) starts.Set(at[i]);
    }
  }
}

}  // namespace

ByteBits LinearStarts(std::span<const std::uint8_t> rom) { return LinearStartsAhead(rom).Take(); }

LinearStartsAhead::LinearStartsAhead(std::span<const std::uint8_t> rom)
    : rom_(rom), starts_(static_cast<std::int64_t>(rom.size())) {
  const auto banks = static_cast<std::uint32_t>((rom.size() + kBank - 1) / kBank);
  const unsigned count = rom.size() < kThreadedFrom ? 1 : kThreads;
  const std::uint32_t per_part = (banks + count - 1) / count;
  parts_.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    const std::uint32_t first = std::min(banks, i * per_part);
    parts_.push_back({first, std::min(banks, first + per_part), nullptr});
  }
  if (count == 1) return;  // small enough to read when taken
  for (Part& part : parts_) {
    try {
      part.helper = std::make_unique<SizedThread>(kStack, [this, &part] {
        Read(part);
        read_by_helpers_.fetch_add(1, std::memory_order_release);
      });
    } catch (const std::system_error&) {
      return;  // no more threads: the parts left wait for Take()
    }
  }
}

LinearStartsAhead::~LinearStartsAhead() {
  give_up_.store(true, std::memory_order_relaxed);
  for (Part& part : parts_) part.helper.reset();  // joins it
}

ByteBits LinearStartsAhead::Take() {
  for (const Part& part : parts_) {
    if (part.helper == nullptr) Read(part);
  }
  for (Part& part : parts_) part.helper.reset();  // joins it
  return std::move(starts_);
}

void LinearStartsAhead::Read(const Part& part) {
  ReadBanks(rom_, part.first_bank, part.end_bank, starts_, give_up_);
}

}  // namespace gbtrox
