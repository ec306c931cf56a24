// What differs between the assemblers a source is written for, beyond the
// instruction table they share.
#pragma once

#include <cstdint>
#include <string_view>

namespace gbtrox {

enum class SourceSyntaxKind : std::uint8_t { Gas, Sdas };

struct Dialect {
  SourceSyntaxKind kind;
  std::string_view name;              // as --syntax takes it
  std::string_view immediate_prefix;  // before an immediate value
  // Whether stop alone assembles to its two bytes 10 00 (sdasgb) or to the
  // one byte 10 (GNU as), after which the second byte is data.
  bool stop_takes_two_bytes;
  // The rebuild commands the opening comment names, one per line; %s is the
  // source's file name.
  std::string_view rebuild_commands;
  // The assemblers the source is for, as --help names them.
  std::string_view assemblers;
};

inline constexpr Dialect kGasDialect{
    SourceSyntaxKind::Gas, "gas", "", false,
    "z80-unknown-coff-as -march=gbz80 -o rom.o SOURCE\n"
    "z80-unknown-coff-objcopy -O binary rom.o rebuilt.gb\n"
    "cmp ROM rebuilt.gb\n",
    "GNU as in gbz80 mode"};

inline constexpr Dialect kSdasDialect{
    SourceSyntaxKind::Sdas, "sdas", "#", true,
    "sdasgb -o rom.rel SOURCE\n"
    "sdldgb -i rom.ihx rom.rel\n"
    "z80-unknown-coff-objcopy -I ihex -O binary rom.ihx rebuilt.gb\n"
    "cmp ROM rebuilt.gb\n",
    "sdcc's sdasgb and sdldgb"};

// Every dialect --syntax takes, in the order --help names them.
inline constexpr const Dialect* kDialects[] = {&kGasDialect, &kSdasDialect};

}  // namespace gbtrox
