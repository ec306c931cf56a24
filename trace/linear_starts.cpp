#include "trace/linear_starts.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

#include "base/sized_thread.h"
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
// at a time.
void ReadBanks(std::span<const std::uint8_t> rom, std::uint32_t first_bank,
               std::uint32_t end_bank, ByteBits& starts) {
  const auto& lengths = detail::kLengths;
  const auto size = static_cast<std::uint32_t>(rom.size());
  for (std::uint32_t bank = first_bank; bank < end_bank; bank += kSideBySide) {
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

ByteBits LinearStarts(std::span<const std::uint8_t> rom) {
  ByteBits starts(static_cast<std::int64_t>(rom.size()));
  const auto banks = static_cast<std::uint32_t>((rom.size() + kBank - 1) / kBank);
  const unsigned parts = rom.size() < kThreadedFrom ? 1 : kThreads;
  const std::uint32_t per_part = (banks + parts - 1) / parts;
  {
    std::vector<std::unique_ptr<SizedThread>> helpers;
    for (unsigned part = 1; part < parts; ++part) {
      const std::uint32_t first = std::min(banks, part * per_part);
      const std::uint32_t end = std::min(banks, first + per_part);
      const auto read = [rom, first, end, &starts] { ReadBanks(rom, first, end, starts); };
      try {
        helpers.push_back(std::make_unique<SizedThread>(kStack, read));
      } catch (const std::system_error&) {
        read();  // no thread to be had: this one reads them
      }
    }
    ReadBanks(rom, 0, std::min(banks, per_part), starts);
  }  // joins the helpers
  return starts;
}

}  // namespace gbtrox
