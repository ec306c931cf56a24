// The patterns of real programs the tracer follows, each on a ROM that
// places the pattern's code among pseudo-random data: code copied to RAM,
// routines that read the bytes after their call, jump tables, banks
// selected through routines, and bytes the user marked as data. Every byte
// placed as an instruction must come out as code, every other one as data.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "synthetic_rom.h"
#include "trace/trace.h"

namespace gbtrox {
namespace {

struct ExpectedCopy {
  std::uint32_t rom_offset;
  std::uint32_t length;
  std::uint16_t ram_address;
  bool runs;
};

void ExpectCopies(const TraceResult& result, const std::vector<ExpectedCopy>& expected) {
  ASSERT_EQ(result.copies.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(result.copies[i].rom_offset, expected[i].rom_offset) << "copy " << i;
    EXPECT_EQ(result.copies[i].length, expected[i].length) << "copy " << i;
    EXPECT_EQ(result.copies[i].ram_address, expected[i].ram_address) << "copy " << i;
    EXPECT_EQ(result.copies[i].runs, expected[i].runs) << "copy " << i;
  }
}

// The sprite-DMA routine: copied to FF80 by a loop through ld (c),a, then
// called there; its jr runs at its RAM address.
TEST(TracePatterns, CodeCopiedToHramRunsThere) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x150, {{0x0E, 0x80},         // ld c,80
                    {0x06, 0x08},         // ld b,08
                    {0x21, 0x00, 0x02},   // ld hl,0200
                    {0x2A},               // ld a,(hl+)
                    {0xE2},               // ld (c),a
                    {0x0C},               // inc c
                    {0x05},               // dec b
                    {0x20, 0xFA},         // jr nz,0157
                    {0xCD, 0x80, 0xFF},   // call FF80
                    {0x18, 0xFE}})        // jr 0160
      .Code(0x200, {{0x3E, 0xC0},         // FF80 ld a,C0
                    {0xE0, 0x46},         // FF82 ldh (46),a
                    {0x3D},               // FF84 dec a
                    {0x20, 0xFD},         // FF85 jr nz,FF84
                    {0xC9}});             // FF87 ret
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  ExpectCopies(result, {{0x200, 8, 0xFF80, true}});
  EXPECT_EQ(result.ram_targets, 0u);
  EXPECT_TRUE(result.findings.empty());
}

// A memcpy routine called with source, destination and count: a routine
// copied to C100 that jumps inside itself by its RAM addresses and calls a
// ROM routine nothing else reaches; and initial values copied to C000,
// which never run and stay data.
TEST(TracePatterns, CodeCopiedToWramByACopyRoutine) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x150, {{0x21, 0x00, 0x03},   // ld hl,0300
                    {0x11, 0x00, 0xC1},   // ld de,C100
                    {0x01, 0x07, 0x00},   // ld bc,0007
                    {0xCD, 0x00, 0x02},   // call 0200
                    {0x21, 0x40, 0x03},   // ld hl,0340
                    {0x11, 0x00, 0xC0},   // ld de,C000
                    {0x01, 0x04, 0x00},   // ld bc,0004
                    {0xCD, 0x00, 0x02},   // call 0200
                    {0xCD, 0x00, 0xC1},   // call C100
                    {0x18, 0xFE}})        // jr 016B
      .Code(0x200, {{0x2A}, {0x12}, {0x13}, {0x0B},  // ld a,(hl+) ; ld (de),a ; inc de ; dec bc
                    {0x78}, {0xB1}, {0x20, 0xF8},    // ld a,b ; or c ; jr nz,0200
                    {0xC9}})
      .Code(0x300, {{0xCD, 0x80, 0x02},   // C100 call 0280
                    {0xC3, 0x06, 0xC1},   // C103 jp C106
                    {0xC9}})              // C106 ret
      .Code(0x280, {{0x3E, 0x01}, {0xC9}})
      .Data(0x340, {0x3E, 0x01, 0xC3, 0x00});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  ExpectCopies(result, {{0x300, 7, 0xC100, true}, {0x340, 4, 0xC000, false}});
  EXPECT_TRUE(result.findings.empty());
}

// The call into RAM comes before the copy on the walk: it waits for it.
TEST(TracePatterns, ACallIntoRamWaitsForTheCopyThatExplainsIt) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x150, {{0xCD, 0x00, 0xC2},   // call C200, nothing copied yet
                    {0xCD, 0x00, 0x02},   // call 0200, which copies it
                    {0xCD, 0x00, 0xD0},   // call D000, which nothing explains
                    {0x18, 0xFE}})
      .Code(0x200, {{0x21, 0x00, 0x03},   // ld hl,0300
                    {0x11, 0x00, 0xC2},   // ld de,C200
                    {0x0E, 0x03},         // ld c,03
                    {0x2A}, {0x12}, {0x13}, {0x0D},  // ld a,(hl+) ; ld (de),a ; inc de ; dec c
                    {0x20, 0xFA},         // jr nz,0208
                    {0xC9}})
      .Code(0x300, {{0x3E, 0x07}, {0xC9}});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  ExpectCopies(result, {{0x300, 3, 0xC200, true}});
  EXPECT_EQ(result.ram_targets, 1u);
  EXPECT_NE(DescribeTraceSummary(result).find(", 1 call or jump into RAM not followed, "
                                              "1 block copied to RAM and run there"),
            std::string::npos);
}

// print reads the 00-terminated string after its call and returns past it
// with jp (hl); at_xy reads two bytes and returns with push hl, ret. The
// string "Hello, w" would decode as inc l ; jr nz,+77.
TEST(TracePatterns, CallsFollowedByInlineDataReturnPastIt) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x150, {{0xCD, 0x00, 0x02}})   // call print
      .Data(0x153, {0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x2C, 0x20, 0x77, 0x00})
      .Code(0x15C, {{0xCD, 0x20, 0x02}})   // call at_xy
      .Data(0x15F, {0x03, 0x04})
      .Code(0x161, {{0x18, 0xFE}})
      .Code(0x200, {{0xE1},                // pop hl
                    {0x2A},                // ld a,(hl+)
                    {0xB7},                // or a
                    {0x28, 0x03},          // jr z,0208
                    {0x12},                // ld (de),a
                    {0x18, 0xF9},          // jr 0201
                    {0xE9}})               // jp (hl)
      .Code(0x220, {{0xE1}, {0x2A}, {0x2A}, {0xE5}, {0xC9}});  // pop hl ; 2 x ld a,(hl+) ; push hl ; ret
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_TRUE(result.findings.empty());
  ASSERT_EQ(result.inline_data.size(), 2u);
  EXPECT_EQ(result.inline_data[0].call, 0x150u);
  EXPECT_EQ(result.inline_data[0].offset, 0x153u);
  EXPECT_EQ(result.inline_data[0].length, 9u);
  EXPECT_EQ(result.inline_data[1].offset, 0x15Fu);
  EXPECT_EQ(result.inline_data[1].length, 2u);
  EXPECT_TRUE(result.unresolved_jumps.empty());
}

// The count comes from RAM: the trace cannot tell where the routine
// returns, says so at the call, and decodes nothing after it.
TEST(TracePatterns, InlineDataOfUnknownLengthIsAWarningAtTheCall) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x150, {{0xCD, 0x00, 0x02}})
      .Data(0x153, {0x3E, 0x01, 0xC3, 0x00, 0x05})
      .Code(0x200, {{0xE1},                // pop hl
                    {0xFA, 0x00, 0xC0},    // ld a,(C000)
                    {0x85},                // add a,l
                    {0x6F},                // ld l,a
                    {0xE9}});              // jp (hl)
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_EQ(KeysOf(result), (std::vector<FindingKey>{{Kind::UnknownInlineData, 0x150}}));
  EXPECT_EQ(DescribeFinding(result.findings[0], rom.bytes()),
            "00150 (00:0150): call to 0200: the routine reads the bytes after the call and the "
            "trace cannot tell how many; what follows is not traced");
  EXPECT_EQ(result.unresolved_paths, 1u);
}

// After a call the trace took for an ordinary one, a jr lands in the middle
// of an instruction the same path decoded: the warning names the call.
TEST(TracePatterns, AnOverlapSoonAfterACallIsWarnedAtTheCall) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x150, {{0xCD, 0x00, 0x02},    // call 0200
                    {0x20, 0x01},          // jr nz,0156
                    {0x3E, 0x05},          // ld a,05
                    {0xC9}})
      .Code(0x200, {{0xC9}});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  ASSERT_EQ(KeysOf(result), (std::vector<FindingKey>{{Kind::Overlap, 0x150}}));
  EXPECT_EQ(result.findings[0].meets, 0x156u);
  EXPECT_EQ(DescribeFinding(result.findings[0], rom.bytes()),
            "00150 (00:0150): the path after this call reaches the middle of an instruction "
            "found before at 00156 (00:0156); it stops there");
}

// rst 00 jumps to the a-th word after the rst: the words are data, the
// table ends where the code its first entry leads to begins.
TEST(TracePatterns, RstDispatchThroughTheWordsAfterIt) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x00, {{0xE1}, {0x87}, {0x85}, {0x6F},  // pop hl ; add a,a ; add a,l ; ld l,a
                   {0x30, 0x01}, {0x24},            // jr nc,0007 ; inc h
                   {0x2A}, {0x66}, {0x6F}, {0xE9}}) // ld a,(hl+) ; ld h,(hl) ; ld l,a ; jp (hl)
      .Code(0x150, {{0xF0, 0x80}, {0xC7}})          // ldh a,(80) ; rst 00
      .Data(0x153, {0x59, 0x01, 0x5C, 0x01, 0x5F, 0x01})
      .Code(0x159, {{0x3E, 0x01}, {0xC9}})
      .Code(0x15C, {{0x3E, 0x02}, {0xC9}})
      .Code(0x15F, {{0x3E, 0x03}, {0xC9}});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_TRUE(result.findings.empty());
  ASSERT_EQ(result.jump_tables.size(), 1u);
  const JumpTable& table = result.jump_tables[0];
  EXPECT_EQ(table.offset, 0x153u);
  EXPECT_EQ(table.from, 0x152u);
  EXPECT_FALSE(table.of_jumps);
  EXPECT_EQ(table.entries, (std::vector<std::uint32_t>{0x159, 0x15C, 0x15F}));
  EXPECT_TRUE(result.unresolved_jumps.empty());
}

// jp (hl) after hl is read from a table that and 03 bounds to 4 entries:
// the words after them, which look like entries too, stay data.
TEST(TracePatterns, JpHlThroughATableBoundByAMask) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x150, {{0xF0, 0x80},          // ldh a,(80)
                    {0xE6, 0x03},          // and 03
                    {0x87},                // add a,a
                    {0x5F},                // ld e,a
                    {0x16, 0x00},          // ld d,00
                    {0x21, 0x00, 0x03},    // ld hl,0300
                    {0x19},                // add hl,de
                    {0x2A}, {0x66}, {0x6F}, {0xE9}})  // ld a,(hl+) ; ld h,(hl) ; ld l,a ; jp (hl)
      .Data(0x300, {0x10, 0x03, 0x20, 0x03, 0x30, 0x03, 0x40, 0x03, 0x50, 0x03, 0x60, 0x03})
      .Code(0x310, {{0xC9}})
      .Code(0x320, {{0xC9}})
      .Code(0x330, {{0xC9}})
      .Code(0x340, {{0xC9}})
      .Data(0x350, {0x3E, 0x01, 0xC9})
      .Data(0x360, {0x3E, 0x01, 0xC9});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  ASSERT_EQ(result.jump_tables.size(), 1u);
  EXPECT_EQ(result.jump_tables[0].entries, (std::vector<std::uint32_t>{0x310, 0x320, 0x330, 0x340}));
}

// The form sdcc gives a dense switch: a bound by sub and jr c, then jp (hl)
// into a table of jp instructions, three bytes each.
TEST(TracePatterns, JpHlIntoATableOfJumps) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x150, {{0xF0, 0x80},          // ldh a,(80)
                    {0x4F},                // ld c,a
                    {0x3E, 0x02},          // ld a,02
                    {0x91},                // sub c
                    {0x38, 0x12},          // jr c,016A
                    {0x06, 0x00},          // ld b,00
                    {0x21, 0x61, 0x01},    // ld hl,0161
                    {0x09}, {0x09}, {0x09},// add hl,bc three times
                    {0xE9},                // jp (hl)
                    {0xC3, 0x70, 0x01},    // jp 0170
                    {0xC3, 0x73, 0x01},    // jp 0173
                    {0xC3, 0x76, 0x01},    // jp 0176
                    {0xC9}})               // 016A: the default
      .Code(0x170, {{0x3E, 0x01}, {0xC9}})
      .Code(0x173, {{0x3E, 0x02}, {0xC9}})
      .Code(0x176, {{0x3E, 0x03}, {0xC9}});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  ASSERT_EQ(result.jump_tables.size(), 1u);
  EXPECT_TRUE(result.jump_tables[0].of_jumps);
  EXPECT_EQ(result.jump_tables[0].stride, 3);
  EXPECT_EQ(result.jump_tables[0].entries, (std::vector<std::uint32_t>{0x161, 0x164, 0x167}));
}

TEST(TracePatterns, AJpHlNothingExplainsIsListedInTheSummary) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150().Code(0x150, {{0xFA, 0x00, 0xC0}, {0x6F},   // ld a,(C000) ; ld l,a
                                 {0xFA, 0x01, 0xC0}, {0x67},   // ld a,(C001) ; ld h,a
                                 {0xE9}});                     // jp (hl)
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_EQ(result.unresolved_jumps, (std::vector<std::uint32_t>{0x158}));
  EXPECT_EQ(DescribeTraceSummary(result),
            "trace: 13 bytes of code, 32755 bytes of data, 0 paths left unresolved, 0 undefined "
            "opcodes reached, 1 jp (hl) left unresolved at 00:0158");
}

// ld a,N then a call of a routine that writes a to 2000 (and keeps a copy
// at FF90): the calls after it reach bank N.
TEST(TracePatterns, ABankSelectedThroughARoutine) {
  SyntheticRom rom = SwitchedBankRom();
  rom.StartAt0150()
      .Code(0x150, {{0x3E, 0x02},          // ld a,02
                    {0xCD, 0x00, 0x02},    // call 0200
                    {0xCD, 0x00, 0x40},    // call 4000: bank 2
                    {0x3E, 0x03},          // ld a,03
                    {0xCD, 0x00, 0x02},    // call 0200
                    {0xC3, 0x00, 0x41}})   // jp 4100: bank 3
      .Code(0x200, {{0xE0, 0x90}, {0xEA, 0x00, 0x20}, {0xC9}})  // ldh (90),a ; ld (2000),a ; ret
      .Code(0x8000, {{0xC9}})
      .Code(0xC100, {{0xC9}});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_TRUE(result.findings.empty());
}

// A far call with the bank in b and the address in hl: it selects the bank,
// calls a jp (hl), and selects the caller's bank again.
TEST(TracePatterns, AFarCallWithBankAndAddressInRegisters) {
  SyntheticRom rom = SwitchedBankRom();
  rom.StartAt0150()
      .Code(0x150, {{0x06, 0x02},          // ld b,02
                    {0x21, 0x10, 0x40},    // ld hl,4010
                    {0xCD, 0x00, 0x02},    // call farcall
                    {0x18, 0xFE}})         // jr 0158
      .Code(0x200, {{0xF0, 0x90},          // ldh a,(90)
                    {0xF5},                // push af
                    {0x78},                // ld a,b
                    {0xEA, 0x00, 0x20},    // ld (2000),a
                    {0xCD, 0x20, 0x02},    // call 0220
                    {0xF1},                // pop af
                    {0xEA, 0x00, 0x20},    // ld (2000),a
                    {0xC9}})
      .Code(0x220, {{0xE9}})               // jp (hl)
      .Code(0x8010, {{0x3E, 0x05}, {0xC9}});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_TRUE(result.findings.empty());
  EXPECT_TRUE(result.unresolved_jumps.empty());
}

// Bytes a symbol file marks as data stop every path: one that jumps into
// them (warned at the jump) and one that runs on into them.
TEST(TracePatterns, MarkedBytesStopThePaths) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x150, {{0xCD, 0x00, 0x02},    // call 0200: marked
                    {0x00}})               // runs on into 0154: marked
      .Data(0x154, {0x3E, 0x01, 0xC9})
      .Data(0x200, {0x3E, 0x01, 0xC9});
  const TraceRange marked[] = {{0x154, 0x157}, {0x200, 0x210}};
  TraceOptions options;
  options.data_ranges = marked;
  const TraceResult result = TraceCode(rom.bytes(), options);
  ExpectCodeMap(rom, result);
  EXPECT_EQ(KeysOf(result), (std::vector<FindingKey>{{Kind::IntoMarkedData, 0x150},
                                                     {Kind::IntoMarkedData, 0x154}}));
  EXPECT_EQ(DescribeFinding(result.findings[0], rom.bytes()),
            "00150 (00:0150): a path runs into bytes the symbol file marks as data; it stops there");
}

}  // namespace
}  // namespace gbtrox
