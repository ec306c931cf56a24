// The cartridge header in words: one "Name: value" line per field, for
// --header and for the comments of an assembler source.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "cartridge/header_fields.h"

namespace gbtrox {

// What a field holds, as its report line shows it after "Name: ". The ROM
// holds at least the header.
std::string HeaderFieldValue(HeaderField field, std::span<const std::uint8_t> rom);

// The whole report, each line ended by a line feed. The ROM is at least
// kHeaderEnd bytes long.
std::string HeaderReport(std::span<const std::uint8_t> rom);

}  // namespace gbtrox
