// The traced listing as the run writes it: code on the lines the listing
// gives instructions, the bytes no path reaches as data lines.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run/run.h"
#include "test_support.h"
#include "trace/trace.h"

namespace gbtrox {
namespace {

namespace fs = std::filesystem;

// 0000-00FF FF (unused vectors), nop and jp 0150 at 0100, a zero header,
// and at 0150: ld a,05 ; jr 0155 ; one byte of data ; ret ; two bytes of
// data, the first an undefined opcode.
std::string SmallRom() {
  // 0x158 bytes is 344 in decimal, the total that the code and data counts in the expected summary
  // must add up to.
  std::string rom(0x158, '\0');
  for (int i = 0; i < 0x100; ++i) rom[i] = '\xFF';
  // The length is passed because the literal starts with a zero byte, where a plain C string would
  // end. The jp operand is stored low byte first: 50 01 is 0150.
  rom.replace(0x100, 4, "\x00\xC3\x50\x01", 4);
  // The jr at 0152 counts from the next instruction, so 0154 + 1 = 0155. It skips the CD at 0154,
  // which read as a call would swallow the ret after it.
  rom.replace(0x150, 8, "\x3E\x05\x18\x01\xCD\xC9\xD3\x01", 8);
  return rom;
}

class TracedListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/gbtrox-traced-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    rom_path_ = (dir_ / "small.gb").string();
    // The temporary stream closes at the end of this statement, so the ROM is fully on disk before
    // a run opens it.
    std::ofstream(rom_path_, std::ios::binary) << SmallRom();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The listing's lines, without their line ends.
  std::vector<std::string> Listing(const ListingOptions& options, bool bank_address,
                                   RunResult* result = nullptr) {
    RunRequest request;
    request.rom_path = rom_path_;
    // Calls within one test share this path, so each listing must be read before the next run.
    request.listing_path = (dir_ / "small.lst").string();
    request.options = options;
    request.bank_address = bank_address;
    request.trace = true;
    const RunResult run = RunDisassembly(request, nullptr);
    // ASSERT macros need a void function, so failures here are only recorded and the reading goes
    // on.
    EXPECT_TRUE(run.ok()) << run.message;
    if (result != nullptr) *result = run;
    std::ifstream in(request.listing_path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      EXPECT_NE(end, std::string::npos) << "a line without CR LF";
      // Without this break, npos + 2 would wrap round to 1 and the loop would never end.
      if (end == std::string::npos) break;
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  fs::path dir_;
  std::string rom_path_;
};

// The format must take the same offset twice, first as hex and then as decimal: 0x108 gives 00108
// 000264.
std::string Line(const char* format, int offset) {
  char line[128];
  std::snprintf(line, sizeof line, format, offset, offset);
  return line;
}

TEST_F(TracedListingTest, AllColumns) {
  std::vector<std::string> expected = {"ROM Deassembled: " + rom_path_, "",
                                       "HEX   DEC     Opcode     Instruction", ""};
  for (int offset = 0; offset < 0x100; offset += 8) {
    expected.push_back(
        Line("%05X %06d  FF FF FF FF FF FF FF FF   db   FF,FF,FF,FF,FF,FF,FF,FF", offset));
  }
  expected.push_back("00100 000256  00         nop");
  expected.push_back("00101 000257  C3 50 01   jp   0150");
  // Four bytes bring the data up to 0108, a multiple of eight; the remaining 72 header bytes then
  // fill nine whole lines.
  expected.push_back("00104 000260  00 00 00 00   db   00,00,00,00");
  for (int offset = 0x108; offset < 0x150; offset += 8) {
    expected.push_back(
        Line("%05X %06d  00 00 00 00 00 00 00 00   db   00,00,00,00,00,00,00,00", offset));
  }
  expected.push_back("00150 000336  3E 05      ld   a,05");
  expected.push_back("00152 000338  18 01      jr   0155");
  expected.push_back("00154 000340  CD         db   CD");
  expected.push_back("00155 000341  C9         ret");
  // No path gets past the ret, so D3 is listed as data and the summary counts no undefined opcode.
  expected.push_back("00156 000342  D3 01      db   D3,01");
  RunResult result;
  EXPECT_EQ(Listing({}, false, &result), expected);
  EXPECT_TRUE(result.warnings.empty());
  // Code is 1 + 3 + 2 + 2 + 1 = 9 bytes; data is 256 + 76 + 1 + 2 = 335.
  EXPECT_EQ(result.summary,
            "trace: 9 bytes of code, 335 bytes of data, 0 paths left unresolved, 0 undefined "
            "opcodes reached");
}

TEST_F(TracedListingTest, ColumnsLeftOutAndBankAddresses) {
  struct Case {
    ListingOptions options;
    bool bank_address;
    std::vector<std::string> tail;  // the last five lines
  };
  // With the instruction column off, the opcode column keeps its padding to eleven characters, so
  // those lines end in spaces. Bank addresses change the jr target as well as the line's own
  // address.
  const Case cases[] = {
      {{.Hex = true, .Dec = false, .Opc = false, .Ins = true},
       false,
       {"00150 ld   a,05", "00152 jr   0155", "00154 db   CD", "00155 ret", "00156 db   D3,01"}},
      {{.Hex = false, .Dec = true, .Opc = true, .Ins = false},
       false,
       {"000336  3E 05      ", "000338  18 01      ", "000340  CD         ", "000341  C9         ",
        "000342  D3 01      "}},
      {{},
       true,
       {"00:0150 000336  3E 05      ld   a,05", "00:0152 000338  18 01      jr   00:0155",
        "00:0154 000340  CD         db   CD", "00:0155 000341  C9         ret",
        "00:0156 000342  D3 01      db   D3,01"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = Listing(c.options, c.bank_address);
    // Fatal, because end() - 5 on a shorter vector would be undefined.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()), c.tail);
  }
}

TEST_F(TracedListingTest, StopsWhenAskedAndSaysHowFarItGot) {
  testing::StopOnceStarted stop;  // once the listing is emptied
  RunRequest request;
  request.rom_path = rom_path_;
  request.listing_path = (dir_ / "stopped.lst").string();
  request.trace = true;
  // The same object supplies this flag and is handed to the run below, so the stop comes during
  // the run and not before it.
  request.stop = stop.flag();
  const RunResult run = RunDisassembly(request, &stop);
  EXPECT_EQ(run.status, RunStatus::Stopped) << run.message;
  EXPECT_EQ(run.stopped_at, 0);
  std::ifstream in(request.listing_path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // The default options match the request, whose options were left untouched.
  EXPECT_EQ(text, ListingHeader(rom_path_, {}));  // the header, and no line
}

}  // namespace
}  // namespace gbtrox
