// The cartridge header in words: one "Name: value" line per field, for
// --header and for the comments of an assembler source.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "cartridge/header_fields.h"

namespace gbtrox {

// What the report reads of a ROM: the header's bytes, the file's size, and
// the sum the global checksum is checked against. It is gathered in one
// pass over the ROM, so that the ROM need not be held whole for it.
class CartridgeHeader {
 public:
  // Takes the next bytes of the ROM, from its first byte on, in order.
  void Read(std::span<const std::uint8_t> bytes) { Read(rom_size_, bytes); }

  // Takes the bytes of the ROM from offset on; the parts of a ROM may come
  // in any order (Add joins what other headers took), each byte once.
  void Read(std::int64_t offset, std::span<const std::uint8_t> bytes);
  void Add(const CartridgeHeader& part);

  std::span<const std::uint8_t> bytes() const { return header_; }
  std::int64_t rom_size() const { return rom_size_; }
  std::uint16_t global_sum() const { return global_sum_; }

 private:
  std::array<std::uint8_t, kHeaderEnd> header_{};
  std::int64_t rom_size_ = 0;
  std::uint16_t global_sum_ = 0;  // of every byte but the global checksum's own
};

// The header of a ROM held whole.
CartridgeHeader HeaderOf(std::span<const std::uint8_t> rom);

// What a field holds, as its report line shows it after "Name: ". The ROM
// holds at least the header.
std::string HeaderFieldValue(HeaderField field, const CartridgeHeader& header);

// The whole report, each line ended by a line feed. The ROM is at least
// kHeaderEnd bytes long.
std::string HeaderReport(const CartridgeHeader& header);

}  // namespace gbtrox
