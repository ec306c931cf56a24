// The syntaxes a source can be written in: GNU as in gbz80 mode, sdcc's
// sdasgb and RGBDS, with the way each lays out the banks of a ROM.
#include <algorithm>
#include <string>

#include "decoder/bank_address.h"
#include "decoder/hex_text.h"
#include "source/dialect.h"
#include "source/label_names.h"
#include "source/source_lines.h"
#include "source/syntax_cb.h"
#include "source/syntax_primary.h"
#include "source/syntax_rgbds.h"

namespace gbtrox {

namespace {

constexpr std::string_view kNamesAsConstants =
    "; Names that are no label here, as the CPU addresses they stand for.\n";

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

constexpr BankLayout kGasLayout{&GasOpening,          &FileShift, &GasBeginBank,
                                &ShiftedLabelOperand, nullptr,    nullptr,
                                kShiftedLabels,       kGasLength, nullptr, {}};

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

constexpr BankLayout kSdasLayout{&SdasOpening,         &SdasShift, &SdasBeginBank,
                                 &ShiftedLabelOperand, nullptr,    nullptr,
                                 kShiftedLabels,       kSdasLength, nullptr, {}};

// RGBDS: a section per bank, as its projects write them, fixed at the
// bank's place: ROM0 for bank 00, ROMX in its bank for the others. A label
// is the CPU address it stands at in every section and bank, so operands
// name labels plainly and rgblink counts a jr's distance between CPU
// addresses. rgbasm refuses a ROMX section longer than 16 KiB and rgblink
// a ROM0 one.
constexpr std::string_view kPlainLabels =
    "; Labels are named after their bank and CPU address: B01_4A2F is 4A2F in bank 01.\n"
    "; A label is the CPU address it stands at, so jr, jp and call name it plainly\n"
    "; and reach it wherever an edit moves it. Bytes that are no instruction are\n"
    "; data, with the reason.\n";

constexpr std::string_view kRgbdsLength =
    "; Each bank is a section of its own, so a bank that an edit makes longer than\n"
    "; 16 KiB stops rgbasm (\"grew too big\") or, for bank 00, rgblink.\n";

// rgbasm 1.0.3's keywords (src/asm/lexer.cpp), which it takes whatever their
// case and never as a name.
constexpr std::string_view kRgbdsKeywords[] = {
    "ADC", "ADD", "AND", "BIT", "CALL", "CCF", "CPL", "CP", "DAA", "DEC", "DI", "EI", "HALT", "INC",
    "JP", "JR", "LD", "LDI", "LDD", "LDH", "NOP", "OR", "POP", "PUSH", "RES", "RETI", "RET", "RLCA",
    "RLC", "RLA", "RL", "RRC", "RRCA", "RRA", "RR", "RST", "SBC", "SCF", "SET", "SLA", "SRA", "SRL",
    "STOP", "SUB", "SWAP", "XOR", "NZ", "Z", "NC", "AF", "BC", "DE", "HL", "SP", "HLD", "HLI", "A",
    "B", "C", "D", "E", "H", "L", "DEF", "FRAGMENT", "BANK", "ALIGN", "SIZEOF", "STARTOF", "ROUND",
    "CEIL", "FLOOR", "DIV", "MUL", "FMOD", "POW", "LOG", "SIN", "COS", "TAN", "ASIN", "ACOS", "ATAN",
    "ATAN2", "HIGH", "LOW", "ISCONST", "BITWIDTH", "TZCOUNT", "BYTELEN", "READFILE", "STRBYTE",
    "STRCAT", "STRCHAR", "STRCMP", "STRFIND", "STRFMT", "STRIN", "STRLEN", "STRLWR", "STRRFIND",
    "STRRIN", "STRRPL", "STRSLICE", "STRSUB", "STRUPR", "CHARCMP", "CHARLEN", "CHARSIZE",
    "CHARSUB", "CHARVAL", "INCHARMAP", "REVCHAR", "INCLUDE", "PRINT", "PRINTLN", "EXPORT", "DS",
    "DB", "DW", "DL", "SECTION", "ENDSECTION", "PURGE", "RSRESET", "RSSET", "INCBIN", "CHARMAP",
    "NEWCHARMAP", "SETCHARMAP", "PUSHC", "POPC", "FAIL", "WARN", "FATAL", "ASSERT",
    "STATIC_ASSERT", "MACRO", "ENDM", "SHIFT", "REPT", "FOR", "ENDR", "BREAK", "LOAD", "ENDL", "IF",
    "ELSE", "ELIF", "ENDC", "UNION", "NEXTU", "ENDU", "WRAM0", "VRAM", "ROMX", "ROM0", "HRAM",
    "WRAMX", "SRAM", "OAM", "RB", "RW", "EQU", "EQUS", "REDEF", "PUSHS", "POPS", "PUSHO", "POPO",
    "OPT",
};
static_assert(std::size(kRgbdsKeywords) == 171);

// "$nn" for a bank, in the digits of the ROM's labels.
char* PutBank(char* out, const Dialect& dialect, std::uint32_t bank, const LabelNames& names) {
  return PutHex(out, dialect.hex_prefix, bank, names.bank_digits());
}

std::string NoOpening(std::int64_t) { return {}; }

std::int64_t NoShift(std::uint32_t, std::int64_t) { return 0; }

void RgbdsBeginBank(SourceLines& lines, const Dialect& dialect, std::uint32_t bank, std::int64_t,
                    const LabelNames& names) {
  char* line = PutBank(Put(lines.Begin(), "SECTION \"ROM Bank "), dialect, bank, names);
  if (bank == 0) {
    lines.End(Put(line, "\", ROM0[$0000]"));
    return;
  }
  line = Put(line, "\", ROMX[$4000], BANK[");
  lines.End(Put(PutBank(line, dialect, bank, names), "]"));
}

char* PlainLabelOperand(char* out, const LabelNames& names, std::int64_t label_offset,
                        std::int64_t, bool) {
  return names.Write(label_offset, out);
}

// rgblink writes whole banks, and the rebuild commands cut its ROM back to
// the ROM's length; so a last bank that the ROM's end cuts short may not
// grow, or the cut would take its end away without a word.
void RgbdsEndSource(SourceLines& lines, const Dialect& dialect, std::int64_t rom_length,
                    const LabelNames& names) {
  if (rom_length % kBankSize == 0) return;
  const BankAddress end = BankAddressOf(rom_length - 1);
  const std::uint32_t limit = end.address + 1u;
  char* line = PutHex(Put(lines.Begin(), "\tASSERT\t@ <= "), dialect.hex_prefix, limit, 4);
  line = WriteHex(end.bank, names.bank_digits(), Put(line, ", \"bank "));
  line = WriteHex(limit, 4, Put(line, " outgrew the ROM's end at "));
  lines.End(Put(line, ": raise this and truncate -s\""));
}

// The section types of RGBDS by CPU address, with the banks rgblink takes.
struct SectionType {
  std::uint32_t first;
  std::uint32_t last;
  std::string_view name;
  std::uint32_t first_bank;
  std::uint32_t last_bank;  // 0 for a type of one bank, which names none
};
constexpr SectionType kSectionTypes[] = {
    {0x0000, 0x3FFF, "ROM0", 0, 0},  {0x4000, 0x7FFF, "ROMX", 1, 0xFFFF},
    {0x8000, 0x9FFF, "VRAM", 0, 1},  {0xA000, 0xBFFF, "SRAM", 0, 255},
    {0xC000, 0xCFFF, "WRAM0", 0, 0}, {0xD000, 0xDFFF, "WRAMX", 1, 7},
    {0xFE00, 0xFE9F, "OAM", 0, 0},   {0xFF80, 0xFFFE, "HRAM", 0, 0},
};

// A name at a place in ROM or RAM is a label in a section of no bytes
// there, so that rgblink's .sym gives it with its bank, as the written .sym
// does; not in a ROM bank past the ROM's last, which would make rgblink's
// ROM longer. The I/O registers and echo RAM have no section type.
bool RgbdsNameSection(std::string& line, const Dialect& dialect, const SymPlace& place,
                      std::int64_t rom_length) {
  const std::uint32_t bank = place.WrittenBank();
  const auto type = std::find_if(std::begin(kSectionTypes), std::end(kSectionTypes),
                                 [&place](const SectionType& t) {
                                   return place.address >= t.first && place.address <= t.last;
                                 });
  if (type == std::end(kSectionTypes) || bank < type->first_bank ||
      bank > std::max(type->first_bank, type->last_bank)) {
    return false;
  }
  if (type->first < kSwitchedBankEnd && rom_length > 0 &&
      bank > BankOf(rom_length - 1) && bank > 0) {
    return false;
  }
  char text[96];
  const int digits = bank > 0xFF ? 4 : 2;
  char* out = Put(text, "SECTION \"Names at ");
  out = WriteHex(place.address, 4, Put(WriteHex(bank, digits, out), ":"));
  out = Put(Put(Put(out, "\", "), type->name), "[");
  out = Put(PutHex(out, dialect.hex_prefix, place.address, 4), "]");
  if (type->last_bank != 0) {
    out = Put(PutHex(Put(out, ", BANK["), dialect.hex_prefix, bank, digits), "]");
  }
  line.assign(text, out);
  return true;
}

// Code copied to RAM is a LOAD block: its bytes stay in the bank's section,
// its labels are the RAM addresses it runs at.
void RgbdsRamBlockBegin(SourceLines& lines, const Dialect& dialect, std::int64_t first,
                        std::uint16_t ram_address, const LabelNames& names) {
  const auto type = std::find_if(std::begin(kSectionTypes), std::end(kSectionTypes),
                                 [ram_address](const SectionType& t) {
                                   return ram_address >= t.first && ram_address <= t.last;
                                 });
  char* line = Put(lines.Begin(), "\tLOAD\t\"Run at ");
  line = WriteHex(ram_address, 4, line);
  line = WriteHex(BankOf(first), names.bank_digits(), Put(line, " from bank "));
  line = Put(Put(Put(line, "\", "), type->name), "[");
  lines.End(Put(PutHex(line, dialect.hex_prefix, ram_address, 4), "]"));
}

constexpr BankLayout kRgbdsLayout{&NoOpening,         &NoShift,        &RgbdsBeginBank,
                                  &PlainLabelOperand, &RgbdsEndSource, &RgbdsNameSection,
                                  kPlainLabels,       kRgbdsLength,    &RgbdsRamBlockBegin,
                                  "\tENDL"};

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
    .word_directive = "\t.dw\t",
    .data_separator = ",",
    .fill_before = "\t.ds\t",
    .fill_between = ",",
    .fill_after = "",
    .include_before = "\t.include\t\"",
    .include_after = "\"",
    .here = ".",
    .high_page_whole_address = false,
    .offset_plus = "",
    .relative_takes_constants = false,
    .stop = StopForm::OneByte,
    .constant_before = "",
    .name_constant_before = "",
    .constant_between = " = ",
    .names_apart_note = kNamesAsConstants,
    .name_rules = {},
    .largest_rom = 0,
    .too_large = "",
    .rebuild_commands = "z80-unknown-coff-as -march=gbz80 -o rom.o {source}\n"
                        "z80-unknown-coff-objcopy -O binary rom.o rebuilt.gb\n"
                        "cmp {rom} rebuilt.gb\n",
    .whole_banks_rebuilt = false,
    .after_edit_note = "",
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
    .word_directive = "\t.dw\t",
    .data_separator = ",",
    // sdasgb's .ds reserves bytes without a value: a repeated .db fills them.
    .fill_before = "\t.rept\t",
    .fill_between = "\n\t.db\t",
    .fill_after = "\n\t.endm",
    .include_before = "\t.include\t\"",
    .include_after = "\"",
    .here = ".",
    .high_page_whole_address = false,
    .offset_plus = "",
    .relative_takes_constants = false,
    .stop = StopForm::ZeroSecond,
    .constant_before = "",
    .name_constant_before = "",
    .constant_between = " = ",
    .names_apart_note = kNamesAsConstants,
    .name_rules = {},
    // sdldgb numbers the banks of its output with 8 bits.
    .largest_rom = std::int64_t{256} * kBankSize,
    .too_large = "sdldgb numbers banks with 8 bits, so an sdasgb source rebuilds ROMs of up to "
                 "4 MiB; use --syntax gas",
    .rebuild_commands = "sdasgb -o rom.rel {source}\n"
                        "sdldgb -i rom.ihx rom.rel\n"
                        "z80-unknown-coff-objcopy -I ihex -O binary rom.ihx rebuilt.gb\n"
                        "cmp {rom} rebuilt.gb\n",
    .whole_banks_rebuilt = false,
    .after_edit_note = "",
    .layout = kSdasLayout,
};

constinit const Dialect kRgbdsDialect{
    .name = "rgbds",
    .assemblers = "RGBDS's rgbasm and rgblink",
    .assembler = "RGBDS (rgbasm, rgblink)",
    .file_extension = ".asm",
    .primary = kRgbdsPrimarySyntax,
    .cb = kRgbdsCbSyntax,
    .hex_prefix = "$",
    .immediate_prefix = "",
    .byte_directive = "\tdb\t",
    .word_directive = "\tdw\t",
    .data_separator = ", ",
    .fill_before = "\tds\t",
    .fill_between = ", ",
    .fill_after = "",
    .include_before = "INCLUDE \"",
    .include_after = "\"",
    .here = "@",
    .high_page_whole_address = true,
    // rgbasm takes sp+$80 as the byte 80: the sign is always written.
    .offset_plus = "+",
    .relative_takes_constants = true,
    .stop = StopForm::AnySecond,
    .constant_before = "DEF ",
    .name_constant_before = "EXPORT DEF ",
    .constant_between = " EQU ",
    .names_apart_note =
        "; Names at places where no instruction begins: labels in sections of no bytes\n"
        "; at their places, and constants where RGBDS has no section (I/O, echo RAM).\n",
    .name_rules = {.keywords = kRgbdsKeywords, .scoped_dots = true},
    // rgblink would go on to 65535 banks; 512 is the most a cartridge switches.
    .largest_rom = std::int64_t{512} * kBankSize,
    .too_large = "an RGBDS source is written for ROMs of up to 8 MiB (512 banks, the most "
                 "a cartridge's MBC5 switches); use --syntax gas",
    // Each command only once the one before it has worked: rgbasm and
    // rgblink leave an older output where they fail.
    .rebuild_commands = "rgbasm -o rom.o {source} &&\n"
                        "rgblink -n rebuilt.sym -o rebuilt.gb rom.o &&\n"
                        "truncate -s {size} rebuilt.gb &&\n"
                        "cmp {rom} rebuilt.gb\n",
    .whole_banks_rebuilt = true,
    .after_edit_note =
        "; After an edit, rgbfix -f hg rebuilt.gb mends the header checksum and the\n"
        "; global checksum (rgbfix -v does too, and also writes Nintendo's logo into\n"
        "; 0104-0133).\n",
    .layout = kRgbdsLayout,
};

const Dialect* FindDialect(std::string_view name) {
  const auto found = std::find_if(std::begin(kDialects), std::end(kDialects),
                                  [name](const Dialect* dialect) { return dialect->name == name; });
  return found == std::end(kDialects) ? nullptr : *found;
}

}  // namespace gbtrox
