#include "cartridge/header_fields.h"

namespace gbtrox {

const HeaderFieldPlace& HeaderFieldAt(std::int64_t offset) {
  for (const HeaderFieldPlace& place : kHeaderFields) {
    if (offset < place.end) return place;
  }
  return kHeaderFields.back();
}

std::uint8_t ComputeHeaderChecksum(std::span<const std::uint8_t> rom) {
  std::uint8_t sum = 0;
  for (std::size_t offset = 0x134; offset <= 0x14C && offset < rom.size(); ++offset) {
    sum = static_cast<std::uint8_t>(sum - rom[offset] - 1);
  }
  return sum;
}

}  // namespace gbtrox
