// A ROM held in memory, for tests and fuzzing. Bytes past the end read as 00,
// as they do from a ROM file.
#pragma once

#include <cstdint>
#include <span>

namespace gbtrox {

class MemoryRom {
 public:
  explicit MemoryRom(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t ReadRomByte(std::int64_t position) const {
    const auto index = static_cast<std::uint64_t>(position - 1);
    return index < bytes_.size() ? bytes_[index] : 0;
  }

  std::int64_t Length() const { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace gbtrox
