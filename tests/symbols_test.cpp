// Reading and writing .sym files, the names made portable, and what a
// listing with names shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run/run.h"
#include "symbols/hardware_registers.h"
#include "symbols/sym_file.h"
#include "symbols/symbol_table.h"
#include "test_support.h"

namespace gbtrox {
namespace {

namespace fs = std::filesystem;

// One name as "BB:AAAA Name", "AAAA Name" without a bank.
std::string Describe(const SymName& name) {
  // A bank of up to four digits, the colon and a four-digit address take nine characters and the
  // closing zero, which leaves room to spare.
  char place[16];
  if (name.place.bank) {
    // The width of two is a minimum: bank 0 prints as 00, while bank 1FF keeps its three digits.
    // The expected names in the cases below rely on this.
    std::snprintf(place, sizeof place, "%02X:%04X", *name.place.bank, name.place.address);
  } else {
    std::snprintf(place, sizeof place, "%04X", name.place.address);
  }
  return std::string(place) + " " + name.name;
}

// Turns a parsed file into one string per name, in the order the file's names are held, with "
// data" behind those that lie in a data block. A single comparison of lists then checks place,
// name, order and block membership together.
std::vector<std::string> Describe(const SymFile& file) {
  std::vector<std::string> names;
  for (const SymName& name : file.names) {
    names.push_back(Describe(name) + (file.IsData(name) ? " data" : ""));
  }
  return names;
}

struct ReadCase {
  const char* what;
  std::string text;
  std::vector<std::string> names;  // as Describe writes them
};

TEST(SymFileTest, ReadsTheLinesOfTheFormat) {
  // The block cases turn on where a block ends: .data:200 at 4800 covers 4800 to 49FF, because
  // 4800 + 200 = 4A00 is the first address behind it. So LastByte at 49FF is data and After at
  // 4A00 is not. The block's length is read as hexadecimal.
  const ReadCase cases[] = {
      {"two-digit bank", "00:0150 Main\n", {"00:0150 Main"}},
      {"one-digit bank, short address", "0:150 Main\n", {"00:0150 Main"}},
      {"wide bank", "0001FF:7FFF Far\n", {"1FF:7FFF Far"}},
      {"lower-case digits", "1f:4a2b low\n", {"1F:4A2B low"}},
      {"no bank", "C000 wVar\n", {"C000 wVar"}},
      {"CR LF", "00:0150 Main\r\n00:0160 Next\r\n", {"00:0150 Main", "00:0160 Next"}},
      {"no line end at the end", "00:0150 Main", {"00:0150 Main"}},
      {"a UTF-8 byte order mark", "\xEF\xBB\xBF" "00:0150 Main\n", {"00:0150 Main"}},
      {"comments and blank lines",
       "; made by hand\n\n  \t\n00:0150 Main ; the entry\n;00:0160 Gone\n\t00:0170 Tabbed\t\n",
       {"00:0150 Main", "00:0170 Tabbed"}},
      {"comment right after the name", "00:0150 Main;entry\n", {"00:0150 Main"}},
      {"words after the name are ignored", "01:4000 Code ROMX\n", {"01:4000 Code"}},
      {"a local joins the global above it", "00:0150 Main\n00:0152 .loop\n",
       {"00:0150 Main", "00:0152 Main.loop"}},
      {"a local after a full local name", "00:0150 Main.a\n00:0152 .b\n",
       {"00:0150 Main.a", "00:0152 Main.b"}},
      {"the global above in the file, not in address order",
       "00:0200 Later\n00:0100 Earlier\n00:0210 .x\n",
       {"00:0200 Later", "00:0100 Earlier", "00:0210 Earlier.x"}},
      {"characters of the format", "00:0150 a_b@c#d$e\n", {"00:0150 a_b@c#d$e"}},
      {"boot ROM lines are skipped", "BOOT:0072 RTile\nboot:007A RTile.end\n00:0150 Main\n",
       {"00:0150 Main"}},
      {"the same entry twice counts once", "00:0150 Main\n00:0150 Main\n", {"00:0150 Main"}},
      {"two names at one place", "00:0150 Main\n00:0150 Start\n",
       {"00:0150 Main", "00:0150 Start"}},
      {"names inside a data block are data",
       "0D:4800 Level\n0D:4800 .data:200\n0D:49FF LastByte\n0D:4A00 After\n",
       {"0D:4800 Level data", "0D:49FF LastByte data", "0D:4A00 After"}},
      {"text and image blocks are data, code blocks are not",
       "00:3D00 Name\n00:3D00 .text:10\n02:791A Tiles\n02:791A .image:500:w128,pe4\n"
       "03:4000 Code\n03:4000 .code:100\n",
       {"00:3D00 Name data", "02:791A Tiles data", "03:4000 Code"}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The text is parsed straight from memory; "x.sym" is just the name that error messages would
    // carry.
    EXPECT_EQ(Describe(ParseSymFile(c.text, "x.sym")), c.names);
  }
}

// An input that must be refused. The message is compared whole, so a change of its wording, its
// line number or its escaping has to be made here as well.
struct BadCase {
  const char* what;
  std::string text;
  std::string message;  // the whole message
};

TEST(SymFileTest, ABadLineIsAnErrorNamingTheFileAndTheLine) {
  const BadCase cases[] = {
      {"no name", "00:0150 Main\n00:0160\n",
       "x.sym:2: no name after \"00:0160\"; a line is \"BB:AAAA Name\""},
      {"bank not hexadecimal", "\n\nzz:0150 X\n",
       "x.sym:3: the bank \"zz\" is not hexadecimal from 0 to FFFF"},
      {"bank too large", "10000:4000 X\n",
       "x.sym:1: the bank \"10000\" is not hexadecimal from 0 to FFFF"},
      {"address of five digits", "00:12345 TooLarge\n",
       "x.sym:1: \"00:12345\" is not a place; a line starts with BB:AAAA or AAAA in hexadecimal"},
      {"no address", "00: NoAddress\n",
       "x.sym:1: \"00:\" is not a place; a line starts with BB:AAAA or AAAA in hexadecimal"},
      {"no bank before the colon", ":1234 NoBank\n",
       "x.sym:1: the bank \"\" is not hexadecimal from 0 to FFFF"},
      {"a blank inside the place", "0 : 1 Spaced\n",
       "x.sym:1: the name \":\" has a character other than letters, digits and _ @ # $ ."},
      {"bad character", "00:0150 Bad!Chars\n",
       "x.sym:1: the name \"Bad!Chars\" has a character other than letters, digits and _ @ # $ ."},
      {"a CR inside a line, escaped in the message", "00:0150 Ma\rin\n",
       "x.sym:1: the name \"Ma\\rin\" has a character other than letters, digits and _ @ # $ ."},
      {"first character a digit", "00:0150 1st\n", "x.sym:1: the name \"1st\" starts with a digit"},
      {"local with no global", "; top\n00:0152 .loop\n",
       "x.sym:2: the local name \".loop\" has no global name above it"},
      {"one name, two places", "00:0150 Main\n00:0160 Main\n",
       "x.sym:2: the name \"Main\" was already given another place on line 1"},
      {"block without a length", "0D:4800 .data:zz\n",
       "x.sym:1: the block \".data:zz\" has no length in hexadecimal bytes"},
      {"block with a control character", "0D:4800 .data:20\rx\n",
       "x.sym:1: the block \".data:20\\rx\" has a character other than letters, digits and : , ."},
      {"name too long", "00:0150 " + std::string(256, 'n') + "\n",
       "x.sym:1: the name \"" + std::string(kLongestQuotedWord, 'n') +
           "\"... (256 characters) is longer than 255 characters"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ParseSymFile(c.text, "x.sym");
      // Reached when the parser accepts the bad text. The failure is recorded without leaving the
      // test, so the remaining cases still run.
      ADD_FAILURE() << "read without an error";
    } catch (const SymError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// A line of megabytes (a file that is no .sym, or a name pasted whole) is
// named by its line and the first of its words, not quoted whole.
TEST(SymFileTest, AnErrorQuotesOnlyTheStartOfALongWord) {
  const std::string word(10'000'000, 'x');
  // The long word stands once as the name and once as the place, since the two are refused with
  // different messages and both have to shorten what they quote.
  for (const std::string& text : {"00:0150 " + word + "!\n", word + " Name\n"}) {
    try {
      ParseSymFile(text, "x.sym");
      ADD_FAILURE() << "read without an error";
    } catch (const SymError& error) {
      const std::string message = error.what();
      // The bound is far below the ten million characters of the word, yet leaves room for the
      // file, the line and the explanation. The failure output is cut to 300 characters too, so
      // that a failing test doesn't print the whole word.
      EXPECT_LT(message.size(), 300u) << message.substr(0, 300);
      EXPECT_TRUE(message.starts_with("x.sym:1: ")) << message.substr(0, 300);
      // A shortened word shows its first kLongestQuotedWord characters, then the closing quote,
      // then three dots; the dots outside the quotes tell it from a word that really ends there.
      EXPECT_NE(message.find("\"" + std::string(kLongestQuotedWord, 'x') + "\"..."),
                std::string::npos)
          << message.substr(0, 300);
    }
  }
}

TEST(SymFileTest, WritesBanksAsTwoDigitsBelow100AndFourFrom100) {
  // A place without a bank still gets one when written: 00 below 4000, 01 from 4000 to 7FFF, and
  // 00 again for RAM at C000. Reading such a line back therefore gives a place with a bank.
  const struct {
    SymPlace place;
    const char* line;
  } cases[] = {
      {{0u, 0x0150}, "00:0150 N\n"},
      {{0xFFu, 0x4000}, "FF:4000 N\n"},
      {{0x100u, 0x4000}, "0100:4000 N\n"},
      {{0x1FFu, 0x7FFF}, "01FF:7FFF N\n"},
      {{std::nullopt, 0x0150}, "00:0150 N\n"},
      {{std::nullopt, 0x4000}, "01:4000 N\n"},  // bank 01 is the one seen there unswitched
      {{std::nullopt, 0xC000}, "00:C000 N\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSymLine(c.place, "N"), c.line);
}

TEST(SymFileTest, RomOffsetsOfPlaces) {
  // In the switched area the offset is bank * 4000 + (address - 4000), in hexadecimal: 02:4000
  // gives 8000, and 1FF:7FFF gives 7FC000 + 3FFF = 7FFFFF. Bank 00 with an address from 4000 to
  // 7FFF is taken as a plain offset, so 00:4000 and 01:4000 are the same byte. A bank other than
  // 00 below 4000 has no offset, and neither has RAM or a register, with or without a bank.
  const struct {
    SymPlace place;
    std::optional<std::int64_t> offset;
  } cases[] = {
      {{0u, 0x0150}, 0x0150},          {{std::nullopt, 0x3FFF}, 0x3FFF},
      {{0u, 0x4000}, 0x4000},          {{1u, 0x4000}, 0x4000},
      {{2u, 0x4000}, 0x8000},          {{0x1FFu, 0x7FFF}, 0x7FFFFF},
      {{1u, 0x0150}, std::nullopt},    {{0u, 0xC000}, std::nullopt},
      {{std::nullopt, 0xFF40}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.place.RomOffset(), c.offset) << std::hex << c.place.address;
  }
}

TEST(SymbolNamesTest, NamesBecomePortable) {
  // Three changes are covered. A character outside letters, digits, _ and . becomes _; a name that
  // would then start with _ gets an L in front; a name that reads as a register, a condition or
  // hli, in either case, or that has the form of a made label or bank name, gets a _ behind. The
  // near misses stay as they are: B01_4A2 has one digit too few, Bank01 is not in capitals, and
  // BANK has no number.
  const struct {
    const char* name;
    const char* portable;
  } cases[] = {
      {"Main", "Main"},           {"Main.loop", "Main.loop"}, {"_start", "L_start"},
      {"a@b", "a_b"},             {"x$y#z", "x_y_z"},         {"@home", "L_home"},
      {"hl", "hl_"},              {"HL", "HL_"},              {"nz", "nz_"},
      {"c", "c_"},                {"hli", "hli_"},            {"abc", "abc"},
      {"pc", "pc"},               {"ix", "ix"},               {"ld", "ld"},
      {"B01_4A2F", "B01_4A2F_"},  {"BANK01", "BANK01_"},      {"B1FF_7FF0", "B1FF_7FF0_"},
      {"B01_4A2", "B01_4A2"},     {"Bank01", "Bank01"},       {"BANK", "BANK"},
  };
  for (const auto& c : cases) EXPECT_EQ(PortableName(c.name), c.portable) << c.name;
}

TEST(SymbolNamesTest, LongNamesAreCut) {
  EXPECT_EQ(PortableName(std::string(100, 'x')), std::string(64, 'x'));
  // The L in front counts towards the 64 characters: "L_" and 62 of the x's are left of the 101
  // characters given.
  EXPECT_EQ(PortableName("_" + std::string(100, 'x')), "L_" + std::string(62, 'x'));
}

// Whichever of the two the portable form changed, and whether it is the
// first or the second: the second gets its place behind.
TEST(SymbolNamesTest, TwoNamesOfOnePortableFormStayApart) {
  for (const char* file :
       {"00:0150 a@b\n00:0160 a#b\n", "00:0150 a@b\n00:0160 a_b\n", "00:0150 a_b\n00:0160 a@b\n"}) {
    // All three files end in the same two names, because the suffix depends on the order of the
    // names and not on which of them had to be changed. It is made of bank and address, _00_0160
    // here.
    const SymbolTable table(ParseSymFile(file, "x.sym"), false, 0x8000);
    EXPECT_EQ(table.NameAtRomOffset(0x150), "a_b") << file;
    EXPECT_EQ(table.NameAtRomOffset(0x160), "a_b_00_0160") << file;
  }
}

// A file of thousands of names: each is still told from every other, a
// repeated line is dropped, a name given a second place is an error naming
// both lines, and names of one portable form stay apart.
TEST(SymbolNamesTest, ThousandsOfNamesKeepTheRulesOfAFew) {
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    char line[32];
    // Pass i writes two lines, 2i + 1 and 2i + 2 of the file, for two names that both become n_i
    // in portable form. Their addresses are 4000 + 2i and 4001 + 2i, so no two names share a
    // place, and the last one, at 576F, is still inside bank 01. The longest pair of lines takes
    // 30 characters and the closing zero, which fits the buffer.
    std::snprintf(line, sizeof line, "01:%04X n@%d\n01:%04X n#%d\n", 0x4000 + 2 * i, i,
                  0x4001 + 2 * i, i);
    text += line;
  }
  text += "01:4000 n@0\n";  // line 6001: the first line again
  const SymFile file = ParseSymFile(text, "x.sym");
  // 6001 lines were read; the repeated one adds no name.
  ASSERT_EQ(file.names.size(), 6000u);
  const SymbolTable table(file, false, 0x8000);
  EXPECT_EQ(table.NameAtRomOffset(0x4000), "n_0");
  EXPECT_EQ(table.NameAtRomOffset(0x4001), "n_0_01_4001");
  EXPECT_EQ(table.NameAtRomOffset(0x4000 + 2 * 2999), "n_2999");
  EXPECT_EQ(table.NameAtRomOffset(0x4001 + 2 * 2999), "n_2999_01_576F");
  try {
    ParseSymFile(text + "02:4000 n#1234\n", "x.sym");
    ADD_FAILURE() << "read without an error";
  } catch (const SymError& error) {
    EXPECT_STREQ(error.what(),
                 "x.sym:6002: the name \"n#1234\" was already given another place on line 2470");
  }
}

TEST(SymbolNamesTest, CodeEntriesAreTheNamesInTheRomNotMarkedAsData) {
  // Each name left out has its own reason: C000 is RAM, Table and InTable lie in the block from
  // 3000 to 300F, and 04:4000 is offset 10000, the first one behind a ROM of 0x10000 bytes. After,
  // at 3010, is just past the block and stays. Main and Start share an offset that is listed once,
  // and the result is sorted although Far comes first in the file.
  const SymbolTable table(
      ParseSymFile("02:4000 Far\n00:0150 Main\n00:0150 Start\nC000 wVar\n00:3000 Table\n"
                   "00:3000 .data:10\n00:300F InTable\n00:3010 After\n04:4000 PastTheEnd\n",
                   "x.sym"),
      false, 0x10000);
  EXPECT_EQ(table.CodeEntryOffsets(), (std::vector<std::uint32_t>{0x0150, 0x3010, 0x8000}));
}

// Labels of code copied to RAM stand where it runs, in the order of the
// file's lines by bank and address: after bank 00's ROM and the file's name
// of the same place, before bank 01; none where the file names the ROM
// offset, whose name the source's label takes.
TEST(SymbolNamesTest, LabelsOfCodeRunInRamStandWhereItRunsSorted) {
  const SymbolTable table(
      ParseSymFile("01:4000 Far\n00:FF80 hDma\n00:0204 Named\n01:D000 wRoutine\n", "x.sym"),
      false, 0x8000);
  // An offset becomes a label when it is both the start of an instruction and the target of a
  // jump, so the loop below sets each one in both sets.
  ByteBits starts(0x8000), targets(0x8000);
  for (const std::int64_t label : {0x0150, 0x0200, 0x0202, 0x0204, 0x0300, 0x0302, 0x4100}) {
    starts.Set(label);
    targets.Set(label);
  }
  // Each entry gives the ROM range the code is stored in, its end not included, then the address
  // and the bank it runs at. A label moves by its distance from the start: 0202 is 2 into the
  // first range and becomes FF80 + 2 = FF82, and 0302 becomes D002 in bank 01. 0150 and 4100 are
  // in neither range and keep their ROM places.
  const CodeInRam in_ram[] = {{0x0200, 0x0208, 0xFF80, 0}, {0x0300, 0x0310, 0xD000, 1}};
  // 0204 lies in the first range too, but the file names that offset, so no line for FF84 is made.
  // At FF80 and D000 the file's name and the made label both appear, the file's first.
  EXPECT_EQ(table.WriteSym(starts, targets, 0, in_ram),
            "00:0150 B00_0150\n"
            "00:0204 Named\n"
            "00:FF80 hDma\n"
            "00:FF80 B00_FF80\n"
            "00:FF82 B00_FF82\n"
            "01:4000 Far\n"
            "01:4100 B01_4100\n"
            "01:D000 wRoutine\n"
            "01:D000 B00_D000\n"
            "01:D002 B00_D002\n");
}

// Where a CPU address an instruction uses lies, by the rule of the
// cartridge's banks: 0000-3FFF bank 00, 4000-7FFF the instruction's own
// switched bank (bank 01 from bank 00 in a ROM of 32 KiB or less, unknown
// from bank 00 in a larger one), 8000-FFFF RAM and the registers.
TEST(SymbolNamesTest, CpuAddressesResolveByTheBankOfTheInstruction) {
  constexpr std::int64_t kBig = 0x80000;  // 512 KiB
  // One lookup: the ROM offset of the instruction, the CPU address it uses and the length of the
  // ROM, then what must come out. The value is a ROM offset for Rom, the address itself for Memory
  // and 0 for Unknown.
  struct Case {
    std::int64_t instruction;
    std::uint32_t address;
    std::int64_t rom_length;
    ResolvedAddress::Kind kind;
    std::int64_t value;
  };
  // The instruction at 7C123 is in bank 1F, which starts at 7C000, so 5678 resolves to 7C000 +
  // 5678 - 4000 = 7D678. An instruction in bank 00 gets an answer for 4ABC in a ROM of 0x8000
  // bytes but not in the big one. The result can lie behind the ROM's end: 7FFF is returned for a
  // ROM of 0x4000 bytes, so a caller that reads there has to compare it with the length first.
  const Case cases[] = {
      {0x0150, 0x0038, kBig, ResolvedAddress::Rom, 0x0038},
      {0x14000, 0x3FFF, kBig, ResolvedAddress::Rom, 0x3FFF},
      {0x14000, 0x4000, kBig, ResolvedAddress::Rom, 0x14000},
      {0x17FFF, 0x7FFF, kBig, ResolvedAddress::Rom, 0x17FFF},
      {0x7C123, 0x5678, kBig, ResolvedAddress::Rom, 0x7D678},
      {0x4000, 0x4ABC, kBig, ResolvedAddress::Rom, 0x4ABC},
      {0x0150, 0x4ABC, kBig, ResolvedAddress::Unknown, 0},
      {0x0150, 0x4ABC, 0x8000, ResolvedAddress::Rom, 0x4ABC},
      {0x0150, 0x7FFF, 0x4000, ResolvedAddress::Rom, 0x7FFF},
      {0x0150, 0x8000, kBig, ResolvedAddress::Memory, 0x8000},
      {0x14000, 0xC123, kBig, ResolvedAddress::Memory, 0xC123},
      {0x0150, 0xFFFF, 0x8000, ResolvedAddress::Memory, 0xFFFF},
  };
  for (const Case& c : cases) {
    const ResolvedAddress resolved = ResolveCpuAddress(c.instruction, c.address, c.rom_length);
    EXPECT_EQ(resolved.kind, c.kind) << std::hex << c.instruction << " " << c.address;
    EXPECT_EQ(resolved.value, c.value) << std::hex << c.instruction << " " << c.address;
  }
}

TEST(HardwareRegistersTest, NamesFromTheHardwareDocumentation) {
  const struct {
    std::uint16_t address;
    const char* name;
  } cases[] = {
      {0xFF00, "P1"},    {0xFF01, "SB"},    {0xFF02, "SC"},    {0xFF04, "DIV"},
      {0xFF05, "TIMA"},  {0xFF06, "TMA"},   {0xFF07, "TAC"},   {0xFF0F, "IF"},
      {0xFF10, "NR10"},  {0xFF14, "NR14"},  {0xFF16, "NR21"},  {0xFF1A, "NR30"},
      {0xFF1E, "NR34"},  {0xFF20, "NR41"},  {0xFF23, "NR44"},  {0xFF24, "NR50"},
      {0xFF26, "NR52"},  {0xFF40, "LCDC"},  {0xFF41, "STAT"},  {0xFF42, "SCY"},
      {0xFF43, "SCX"},   {0xFF44, "LY"},    {0xFF45, "LYC"},   {0xFF46, "DMA"},
      {0xFF47, "BGP"},   {0xFF48, "OBP0"},  {0xFF49, "OBP1"},  {0xFF4A, "WY"},
      {0xFF4B, "WX"},    {0xFF4D, "KEY1"},  {0xFF4F, "VBK"},   {0xFF51, "HDMA1"},
      {0xFF55, "HDMA5"}, {0xFF56, "RP"},    {0xFF68, "BCPS"},  {0xFF69, "BCPD"},
      {0xFF6A, "OCPS"},  {0xFF6B, "OCPD"},  {0xFF70, "SVBK"},  {0xFFFF, "IE"},
  };
  for (const auto& c : cases) {
    const HardwareRegister* reg = HardwareRegisterAt(c.address);
    // A null result ends the test here, before the next line reads the name through the pointer.
    ASSERT_NE(reg, nullptr) << std::hex << c.address;
    EXPECT_EQ(reg->name, c.name);
  }
  // Addresses the hardware leaves without a register.
  for (const int address : {0xFF03, 0xFF08, 0xFF15, 0xFF27, 0xFF80, 0xFFFE}) {
    EXPECT_EQ(HardwareRegisterAt(address), nullptr) << std::hex << address;
  }
}

// Listings of small ROMs with names.
class NamedListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gbtrox-sym-XXXXXX";
    // The fatal form of the check leaves SetUp at once, so dir_ isn't set from a pattern that
    // names no directory.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the bytes exactly as given, replacing a file of that name, and returns its full path
  // for use in a request. The stream closes within the statement, so the content is complete when
  // the path is handed on.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string Read(const std::string& path) {
    // Binary mode keeps the CR LF line ends, which the expected listings spell out.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The listing's lines after its header, hex offsets and instructions only.
  std::string List(const std::string& rom_bytes, const std::string& sym, bool hw_names = false,
                   std::string* written_sym = nullptr, bool bank_address = false) {
    RunRequest request{.rom_path = Write("rom.gb", rom_bytes),
                       .listing_path = (dir_ / "rom.lst").string(),
                       .options = {.Hex = true, .Dec = false, .Opc = false, .Ins = true}};
    // An empty text means a run without any symbol file, which is not the same as a run with an
    // empty one.
    if (!sym.empty()) request.sym_path = Write("in.sym", sym);
    request.hardware_names = hw_names;
    request.bank_address = bank_address;
    if (written_sym != nullptr) request.write_sym_path = (dir_ / "out.sym").string();
    const RunResult result = RunDisassembly(request, nullptr);
    EXPECT_TRUE(result.ok()) << result.message;
    // Read after the run, because the names are written by it. With a null written_sym no output
    // path is set.
    if (written_sym != nullptr) *written_sym = Read(request.write_sym_path);
    std::string listing = Read(request.listing_path);
    std::size_t body = 0;
    // Each pass moves body just behind the next CR LF, so four passes skip the four header lines.
    // If the header gains or loses a line, this count has to follow, or every comparison in these
    // tests shifts.
    for (int line = 0; line < 4; ++line) body = listing.find("\r\n", body) + 2;
    return listing.substr(body);
  }

  fs::path dir_;
};

// Builds a ROM from numbers. Appending byte by byte keeps zeros, at which a string made from a
// plain literal would end, and the cast takes values above 7F, which would not fit a signed char
// in braces.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (const int b : bytes) text += static_cast<char>(b);
  return text;
}

TEST_F(NamedListingTest, WhatTheListingShows) {
  const struct {
    const char* what;
    std::string rom;
    std::string sym;
    bool hw_names;
    std::string listing;
  } cases[] = {
      {"a label line before the instruction at a name", Bytes({0x00, 0x00}), "00:0001 Here\n",
       false, "00000 nop\r\nHere:\r\n00001 nop\r\n"},
      {"a name inside an instruction", Bytes({0x01, 0x34, 0x12, 0x00}), "00:0002 High\n", false,
       "High = 0002\r\n00000 ld   bc,1234\r\n00003 nop\r\n"},
      {"a name at the byte after stop", Bytes({0x10, 0x00, 0x00}), "00:0001 Skipped\n", false,
       "Skipped = 0001\r\n00000 stop\r\n00002 nop\r\n"},
      {"several names, in the file's order at one place", Bytes({0x00}),
       "00:0000 First\n00:0000 Second\n", false, "First:\r\nSecond:\r\n00000 nop\r\n"},
      {"a name past the end of the file is not shown", Bytes({0x00}), "00:0001 Past\n", false,
       "00000 nop\r\n"},
      {"a name in a cut last instruction", Bytes({0x00, 0xC3}), "00:0002 Cut\n", false,
       "00000 nop\r\n00001 jp   0000\r\n"},
      {"jr to a name", Bytes({0x00, 0x18, 0xFD}), "00:0000 Top\n", false,
       "Top:\r\n00000 nop\r\n00001 jr   Top\r\n"},
      {"jr to the CPU address it lands on: back past 0000 into high RAM", Bytes({0x18, 0x80}),
       "FF82 hWrap\n", false, "00000 jr   hWrap\r\n"},
      {"jr nz, jp z, call c to names",
       Bytes({0x20, 0x00, 0xCA, 0x00, 0x00, 0xDC, 0x02, 0x00}),
       "00:0000 A0\n00:0002 A2\n", false,
       "A0:\r\n00000 jr   nz,A2\r\nA2:\r\n00002 jp   z,A0\r\n00005 call c,A2\r\n"},
      {"rst to a name", Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xCF}),
       "00:0008 Vector08\n", false,
       "00000 nop\r\n00001 nop\r\n00002 nop\r\n00003 nop\r\n00004 nop\r\n00005 nop\r\n"
       "00006 nop\r\n00007 nop\r\nVector08:\r\n00008 rst  Vector08\r\n"},
      {"ld with a 16-bit address in RAM and in ROM",
       Bytes({0xFA, 0x00, 0xC0, 0xEA, 0x01, 0xC0, 0x08, 0x10, 0xC0, 0xFA, 0x00, 0x00}),
       "C000 wA\n00:C001 wB\n00:C010 wSP\n00:0000 Start\n", false,
       "Start:\r\n00000 ld   a,(wA)\r\n00003 ld   (wB),a\r\n00006 ld   (wSP),sp\r\n"
       "00009 ld   a,(Start)\r\n"},
      {"ldh to a name in high RAM", Bytes({0xE0, 0x80, 0xF0, 0x81}), "FF80 hA\nFF81 hB\n", false,
       "00000 ld   (hA),a\r\n00002 ld   a,(hB)\r\n"},
      {"immediate values are not names", Bytes({0x21, 0x00, 0xC0, 0x3E, 0x80}),
       "C000 wA\nFF80 hA\n", false, "00000 ld   hl,C000\r\n00003 ld   a,80\r\n"},
      {"hardware names in every mode", Bytes({0xE0, 0x40, 0xF0, 0x44, 0xEA, 0xFF, 0xFF, 0xFA, 0x0F, 0xFF}),
       "", true,
       "00000 ld   (LCDC),a\r\n00002 ld   a,(LY)\r\n00004 ld   (IE),a\r\n00007 ld   a,(IF)\r\n"},
      {"no hardware names without --hw-names", Bytes({0xE0, 0x40}), "", false,
       "00000 ld   (FF00+40),a\r\n"},
      {"an address without a register keeps its value", Bytes({0xE0, 0x03}), "", true,
       "00000 ld   (FF00+03),a\r\n"},
      {"a name of the file wins over the register's", Bytes({0xE0, 0x40}), "FF40 rLCDC\n", true,
       "00000 ld   (rLCDC),a\r\n"},
      {"a register whose name the file gives another place is left out", Bytes({0xE0, 0x40}),
       "C000 LCDC\n", true, "00000 ld   (FF00+40),a\r\n"},
      {"names are shown in their portable form", Bytes({0x18, 0xFE}), "00:0000 _loop\n", false,
       "L_loop:\r\n00000 jr   L_loop\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(List(c.rom, c.sym, c.hw_names), c.listing);
  }
}

TEST_F(NamedListingTest, JumpsIntoTheSwitchedBankUseTheBankTheyAreIn) {
  // 64 KiB: banks 00 to 03. Bank 02 jumps to 4000 of its own bank; bank 00
  // jumps there too, but which bank it reaches is not known.
  std::string rom(0x10000, '\0');
  rom.replace(0x0000, 3, Bytes({0xC3, 0x00, 0x40}));
  // Offset 8010 is CPU address 4010 in bank 02. Its call to 4000 therefore means offset 8000,
  // where InTwo stands, and not 4000, where InOne does.
  rom.replace(0x8010, 3, Bytes({0xCD, 0x00, 0x40}));
  const std::string listing = List(rom, "01:4000 InOne\n02:4000 InTwo\n");
  // The number stays a number here: the ROM has three switched banks, and choosing InOne or InTwo
  // would be a guess.
  EXPECT_TRUE(listing.starts_with("00000 jp   4000\r\n")) << listing.substr(0, 40);
  EXPECT_NE(listing.find("\r\nInTwo:\r\n08000 nop\r\n"), std::string::npos);
  EXPECT_NE(listing.find("\r\n08010 call InTwo\r\n"), std::string::npos);
  EXPECT_NE(listing.find("\r\nInOne:\r\n04000 nop\r\n"), std::string::npos);
}

TEST_F(NamedListingTest, NamesWithBankAddresses) {
  std::string rom(0x8000, '\0');
  // 4000 holds a jr to itself, so Mid at 4001 falls on its second byte. 4002 holds a jp to 4010,
  // which has no name.
  rom.replace(0x4000, 5, Bytes({0x18, 0xFE, 0xC3, 0x10, 0x40}));
  const std::string listing = List(rom, "01:4000 Loop\n01:4001 Mid\n", false, nullptr, true);
  // The bank is written wherever a place appears as a number: at the start of a line, in the
  // assignment for Mid and in the unnamed jump target. A named target shows the name alone.
  EXPECT_NE(listing.find("\r\nLoop:\r\nMid = 01:4001\r\n01:4000 jr   Loop\r\n"
                         "01:4002 jp   01:4010\r\n01:4005 nop\r\n"),
            std::string::npos);
  EXPECT_TRUE(listing.starts_with("00:0000 nop\r\n")) << listing.substr(0, 40);
}

TEST_F(NamedListingTest, AThirtyTwoKibRomReachesBankOneFromBankZero) {
  std::string rom(0x8000, '\0');
  // The same jump as in the 64 KiB test above. With just one switched bank in the ROM, 4000 can
  // only be bank 01, so the name is used.
  rom.replace(0x0000, 3, Bytes({0xC3, 0x00, 0x40}));
  const std::string listing = List(rom, "01:4000 InOne\n");
  // The first 20 characters are the whole first line, its CR LF and the first two digits of the
  // next, which shows that no label line comes between.
  EXPECT_EQ(listing.substr(0, 20), "00000 jp   InOne\r\n00");
}

TEST_F(NamedListingTest, WritesTheNamesReadAndTheLabelsMadeSorted) {
  // 0000 jp 0010; 0003 jr 0000; 0005 call 0102 (inside the ld at 0100,
  // so no label); 0008 rst 10 (0010 is named); 0100 ld bc,... ; a name in RAM.
  std::string rom(0x0200, '\0');
  rom.replace(0x0000, 3, Bytes({0xC3, 0x10, 0x00}));
  rom.replace(0x0003, 2, Bytes({0x18, 0xFB}));
  rom.replace(0x0005, 3, Bytes({0xCD, 0x02, 0x01}));
  rom.replace(0x0008, 1, Bytes({0xD7}));
  rom.replace(0x0100, 3, Bytes({0x01, 0x34, 0x12}));
  std::string written;
  // The names include a comment, a block and a place without a bank, to show what becomes of each
  // in the written file: the comment is dropped, the block line is kept behind the name at its
  // place, and C000 is given bank 00.
  List(rom, "C000 wVar\n00:0010 Ten ; named\n00:0150 Later\n00:0150 .data:10\n", false, &written);
  // Of the jump targets just 0000 gets a made label, since 0010 has its name from the file and
  // 0102 begins no instruction. The order is by bank and address, so wVar, first in the input,
  // comes last.
  EXPECT_EQ(written,
            "00:0000 B00_0000\n"
            "00:0010 Ten\n"
            "00:0150 Later\n"
            "00:0150 .data:10\n"
            "00:C000 wVar\n");
}

TEST_F(NamedListingTest, AStoppedRunWritesNoSym) {
  testing::StopOnceStarted stop;
  // Eight banks, twice the four that one read window holds.
  RunRequest request{.rom_path = Write("rom.gb", std::string(0x20000, '\0')),
                     .listing_path = (dir_ / "rom.lst").string(),
                     .options = {},
                     .stop = stop.flag()};
  request.sym_path = Write("in.sym", "00:0150 Main\n");
  // The output exists before the run with a content of its own, so the check below can tell a file
  // left alone from one emptied or rewritten.
  request.write_sym_path = Write("out.sym", "00:0000 Old\n");
  const RunResult result = RunDisassembly(request, &stop);
  EXPECT_EQ(result.status, RunStatus::Stopped) << result.message;
  EXPECT_EQ(Read(request.write_sym_path), "00:0000 Old\n");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++files;
  // The count catches a temporary file that a stopped run would leave beside its outputs; four is
  // what the test itself and the listing account for.
  EXPECT_EQ(files, 4u) << "rom.gb, rom.lst, in.sym, out.sym and nothing else";
}

TEST_F(NamedListingTest, AMissingSymFileIsAnErrorNamingItAndTheListingStays) {
  RunRequest request{.rom_path = Write("rom.gb", Bytes({0x00})),
                     .listing_path = Write("rom.lst", "old listing\n"),
                     .options = {}};
  request.sym_path = (dir_ / "missing.sym").string();
  const RunResult result = RunDisassembly(request, nullptr);
  EXPECT_EQ(result.status, RunStatus::Failed);
  // The end of the message is the system's text for a file that does not exist, so both the path
  // and the cause reach the user.
  EXPECT_EQ(result.message,
            "Cannot read the symbol file \"" + request.sym_path + "\": No such file or directory");
  EXPECT_EQ(Read(request.listing_path), "old listing\n");
}

TEST_F(NamedListingTest, WriteSymAloneLeavesTheListingAsItIs) {
  // The jp goes to 0150, far behind the end of this five-byte ROM. No label can stand there, so
  // there is no line to write, and the listing shows the target as a number.
  const std::string rom = Bytes({0x00, 0xC3, 0x50, 0x01, 0xF3});
  std::string written;
  EXPECT_EQ(List(rom, "", false, &written), "00000 nop\r\n00001 jp   0150\r\n00004 di\r\n");
  EXPECT_EQ(written, "");
}

}  // namespace
}  // namespace gbtrox
