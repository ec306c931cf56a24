// The syntaxes a source can be written in: GNU as in gbz80 mode and sdcc's
// sdasgb, with the way each lays out the banks of a ROM.
#include <algorithm>
#include <string>

#include "decoder/bank_address.h"
#include "source/dialect.h"
#include "source/label_names.h"
#include "source/source_lines.h"
#include "source/syntax_cb.h"
#include "source/syntax_primary.h"

namespace gbtrox {

namespace {

// Both lay out a bank's labels at a place that less BANKnn is their CPU address.
constexpr std::string_view kShiftedLabels =
    "; Labels are named after their bank and CPU address: B01_4A2F is 4A2F in bank 01.\n"
    "; BANKnn is where the labels of bank nn stand less their CPU addresses, so a\n"
    "; jp or call names the CPU address of a label as Bnn_xxxx-BANKnn; a jr names\n"
    "; a label of its own bank plainly, one in bank 00 from a switched bank nn as\n"
    "; B00_xxxx-BANK00+BANKnn. Bytes that are no instruction are data, with the reason.\n";

// A label of bank nn stands at a place that less BANKnn is its CPU address.
// A jr within its bank names the label: the assembler counts the distance.
// From a switched bank into bank 00 it names the place in its own bank's
// numbering that stands for that CPU address.
char* ShiftedLabelOperand(char* out, const LabelNames& names, std::int64_t label_offset,
                          std::int64_t from_offset, bool relative) {
  const std::uint32_t from = BankOf(from_offset);
  if (relative && BankOf(label_offset) == from) return names.Write(label_offset, out);
  out = names.WriteAddress(label_offset, out);
  if (!relative) return out;
  *out++ = '+';
  return names.WriteBankSymbol(from, out);
}

// GNU as: one section, every bank at its place in the file. BANKnn is a
// place in the section, so that a label less it is a plain number and the
// object needs no relocation.
constexpr std::string_view kGasLength =
    "; Each bank begins with its .org, so a bank that an edit makes longer than\n"
    "; 16 KiB stops the assembler (\"attempt to move .org backwards\").\n";

std::string GasOpening(std::int64_t) { return "\t.text\n"; }

std::int64_t FileShift(std::uint32_t bank, std::int64_t) {
  return bank == 0 ? 0 : BankStart(bank) - kSwitchedBankBase;
}

void GasBeginBank(SourceLines& lines, const Dialect& dialect, std::uint32_t bank, std::int64_t,
                  const LabelNames& names) {
  lines.End(PutHex(Put(lines.Begin(), "\t.org\t"), dialect.hex_prefix,
                   static_cast<std::uint64_t>(BankStart(bank)), 4));
  char* line = names.WriteBankSymbol(bank, lines.Begin());
  lines.End(Put(line, bank == 0 ? " = ." : " = . - 0x4000"));
}

constexpr BankLayout kGasLayout{&GasOpening, &FileShift, &GasBeginBank, &ShiftedLabelOperand,
                                kShiftedLabels, kGasLength};

// sdasgb: a ROM of up to two banks is one absolute area from 0000. A larger
// one puts each bank in an absolute area of its own at the linker address
// sdldgb maps to the bank: bank n at n:4000, that is n * 10000h + 4000h.
// sdasgb takes an .org back over bytes already placed without a word, so
// each bank is followed by a check of its length.
constexpr std::int64_t kOneAreaLimit = 2 * kBankSize;

constexpr std::string_view kSdasLength =
    "; Each bank ends in a check of its length, so a bank that an edit makes longer\n"
    "; than 16 KiB stops the assembler on the line Bnn_is_longer_than_16_KiB.\n";

// Stops sdasgb when bank `bank` has grown past 16 KiB: an unknown word in
// a conditional that holds only then (sdasgb has no .error).
void SdasBankLengthCheck(SourceLines& lines, std::uint32_t bank, const LabelNames& names) {
  char* line = Put(lines.Begin(), "\t.ifgt\t. - ");
  line = names.WriteBankSymbol(bank, line);
  lines.End(Put(line, "$ - 0x4000"));
  line = Put(lines.Begin(), "\tB");
  line = WriteHex(bank, names.bank_digits(), line);
  line = Put(line, "_is_longer_than_16_KiB\t; an edit made bank ");
  line = WriteHex(bank, names.bank_digits(), line);
  lines.End(Put(line, " run into the next one"));
  lines.End(Put(lines.Begin(), "\t.endif"));
}

std::string SdasOpening(std::int64_t rom_length) {
  return rom_length > kOneAreaLimit ? "" : "\t.area\t_ROM (ABS)\n";
}

std::int64_t SdasShift(std::uint32_t bank, std::int64_t rom_length) {
  if (bank != 0 && rom_length > kOneAreaLimit) return std::int64_t{bank} << 16;
  return FileShift(bank, rom_length);
}

void SdasBeginBank(SourceLines& lines, const Dialect& dialect, std::uint32_t bank,
                   std::int64_t rom_length, const LabelNames& names) {
  const bool areas = rom_length > kOneAreaLimit;
  if (bank != 0) SdasBankLengthCheck(lines, bank - 1, names);
  if (areas) {
    char* line = Put(lines.Begin(), "\t.area\t_BANK");
    line = WriteHex(bank, names.bank_digits(), line);
    lines.End(Put(line, " (ABS)"));
  }
  const std::int64_t shift = SdasShift(bank, rom_length);
  const std::int64_t origin = areas ? shift + BankAddressOf(BankStart(bank)).address : BankStart(bank);
  lines.End(PutHex(Put(lines.Begin(), "\t.org\t"), dialect.hex_prefix,
                   static_cast<std::uint64_t>(origin), 4));
  char* line = Put(names.WriteBankSymbol(bank, lines.Begin()), " = ");
  lines.End(PutHex(line, dialect.hex_prefix, static_cast<std::uint64_t>(shift), 4));
  // The bank's first byte, for the check of its length: no name of a .sym
  // file holds a "$".
  lines.End(Put(names.WriteBankSymbol(bank, lines.Begin()), "$:"));
}

constexpr BankLayout kSdasLayout{&SdasOpening, &SdasShift, &SdasBeginBank, &ShiftedLabelOperand,
                                 kShiftedLabels, kSdasLength};

}  // namespace

constinit const Dialect kGasDialect{
    .name = "gas",
    .assemblers = "GNU as in gbz80 mode",
    .assembler = "GNU as (gbz80)",
    .file_extension = ".s",
    .primary = kPrimarySyntax,
    .cb = kCbSyntax,
    .hex_prefix = "0x",
    .immediate_prefix = "",
    .byte_directive = "\t.db\t",
    .here = ".",
    .constant_before = "",
    .constant_between = " = ",
    .stop_takes_two_bytes = false,
    .largest_rom = 0,
    .too_large = "",
    .rebuild_commands = "z80-unknown-coff-as -march=gbz80 -o rom.o SOURCE\n"
                        "z80-unknown-coff-objcopy -O binary rom.o rebuilt.gb\n"
                        "cmp ROM rebuilt.gb\n",
    .layout = kGasLayout,
};

constinit const Dialect kSdasDialect{
    .name = "sdas",
    .assemblers = "sdcc's sdasgb and sdldgb",
    .assembler = "sdasgb",
    .file_extension = ".s",
    .primary = kPrimarySyntax,
    .cb = kCbSyntax,
    .hex_prefix = "0x",
    .immediate_prefix = "#",
    .byte_directive = "\t.db\t",
    .here = ".",
    .constant_before = "",
    .constant_between = " = ",
    .stop_takes_two_bytes = true,
    // sdldgb numbers the banks of its output with 8 bits.
    .largest_rom = std::int64_t{256} * kBankSize,
    .too_large = "sdldgb numbers banks with 8 bits, so an sdasgb source rebuilds ROMs of up to "
                 "4 MiB; use --syntax gas",
    .rebuild_commands = "sdasgb -o rom.rel SOURCE\n"
                        "sdldgb -i rom.ihx rom.rel\n"
                        "z80-unknown-coff-objcopy -I ihex -O binary rom.ihx rebuilt.gb\n"
                        "cmp ROM rebuilt.gb\n",
    .layout = kSdasLayout,
};

const Dialect* FindDialect(std::string_view name) {
  const auto found = std::find_if(std::begin(kDialects), std::end(kDialects),
                                  [name](const Dialect* dialect) { return dialect->name == name; });
  return found == std::end(kDialects) ? nullptr : *found;
}

}  // namespace gbtrox
