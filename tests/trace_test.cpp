// The code tracer on ROMs built here, with code placed among data at known
// places: every byte the test placed as an instruction must come out as
// code, every other byte as data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "decoder/instruction_fields.h"
#include "synthetic_rom.h"
#include "trace/bank_select.h"
#include "trace/trace.h"

namespace gbtrox {
namespace {

TEST(Trace, FollowsCallChainsFromTheEntryPointAndLeavesDataAfterReturns) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x150, {{0xCD, 0x00, 0x02},    // call 0200
                    {0xCD, 0x00, 0x03},    // call 0300
                    {0x18, 0xF8}})         // jr 0150
      .Data(0x158, {0x3E, 0x01, 0xC3, 0x00, 0x06, 0xCD, 0x00, 0x07})  // would-be code
      .Code(0x200, {{0xCD, 0x80, 0x02},    // call 0280
                    {0xC9}})               // ret
      .Data(0x204, {0x21, 0x00, 0xC0, 0xCD, 0x00, 0x05})
      .Code(0x280, {{0x3E, 0x05}, {0xC9}})  // ld a,05 ; ret
      .Code(0x300, {{0xC4, 0x00, 0x04},    // call nz,0400
                    {0xD0},                // ret nc
                    {0xAF},                // xor a
                    {0xD9}})               // reti
      .Code(0x400, {{0xE9}})               // jp hl
      .Data(0x401, {0xCD, 0x00, 0x05, 0xC3, 0x00, 0x06});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_TRUE(result.findings.empty());
  EXPECT_EQ(result.code_bytes, 4u + 8 + 4 + 3 + 6 + 1);
  EXPECT_EQ(result.data_bytes, 0x8000u - result.code_bytes);
}

TEST(Trace, ConditionalJumpsGoBothWaysAndUnconditionalOnesSkipWhatFollows) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x150, {{0xFE, 0x10},          // cp 10
                    {0x28, 0x05},          // jr z,0159
                    {0xC3, 0x00, 0x02}})   // jp 0200
      .Data(0x157, {0x01, 0x02})           // two bytes of data between
      .Code(0x159, {{0x30, 0x04},          // jr nc,015F
                    {0x18, 0x02}})         // jr 015F
      .Data(0x15D, {0xCD, 0x00})
      .Code(0x15F, {{0xDA, 0x00, 0x03},    // jp c,0300
                    {0xC2, 0x00, 0x04},    // jp nz,0400
                    {0x10, 0x00}})         // stop
      .Data(0x167, {0x3E, 0x10, 0xEA, 0x00, 0x20})
      .Code(0x200, {{0x18, 0xFE}})         // jr 0200
      .Code(0x300, {{0xC9}})
      .Code(0x400, {{0xC8}, {0xC0}, {0xD8}, {0xC9}});  // ret z, ret nz, ret c, ret
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_TRUE(result.findings.empty());
}

TEST(Trace, FollowsTheBankTheCodeJustBeforeSelects) {
  SyntheticRom rom = SwitchedBankRom();
  rom.StartAt0150()
      .Code(0x150, {{0x3E, 0x02},          // ld a,02
                    {0xEA, 0x00, 0x20},    // ld (2000),a
                    {0xCD, 0x00, 0x40},    // call 4000: bank 2
                    {0x21, 0x00, 0x21},    // ld hl,2100
                    {0x36, 0x03},          // ld (hl),03
                    {0xC3, 0x00, 0x41}})   // jp 4100: bank 3
      .Code(0x8000, {{0xCD, 0x00, 0x03},   // call 0300: bank 0 from bank 2
                     {0xC9}})
      .Code(0x300, {{0xC9}})
      .Code(0xC100, {{0xC3, 0x00, 0x42}})  // jp 4200: stays in bank 3
      .Code(0xC200, {{0x3E, 0x21},         // ld a,21
                     {0xEA, 0x00, 0x20},   // a bank write in bank 3 changes nothing here
                     {0x18, 0x10}})        // jr 4217
      .Code(0xC217, {{0xC9}});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_TRUE(result.findings.empty());
}

TEST(Trace, BankSelectionThroughHlAndTheRegisterWrittenTwice) {
  SyntheticRom rom = SwitchedBankRom();
  rom.StartAt0150()
      .Code(0x150, {{0x21, 0x00, 0x20},    // ld hl,2000
                    {0x3E, 0x01},          // ld a,01
                    {0x77},                // ld (hl),a: bank 1
                    {0x3E, 0x03},          // ld a,03
                    {0xEA, 0x00, 0x21},    // ld (2100),a: bank 3
                    {0xCD, 0x00, 0x40},    // call 4000: bank 3
                    {0x00},                // nop
                    {0xCD, 0x00, 0x03},    // call 0300: a and hl unknown after it
                    {0xC3, 0x00, 0x41}})   // jp 4100: still bank 3
      .Code(0x300, {{0xC9}})
      .Code(0xC000, {{0xC9}})
      .Code(0xC100, {{0xC9}});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_TRUE(result.findings.empty());
}

TEST(Trace, CallIntoTheSwitchedAreaWithNoBankWriteIsLeftUnresolved) {
  SyntheticRom rom = SwitchedBankRom();
  rom.StartAt0150()
      .Code(0x150, {{0xCD, 0x00, 0x40},    // call 4000: no bank selected
                    {0x3E, 0x02},          // ld a,02
                    {0xCD, 0x00, 0x03},    // call 0300, which changes a
                    {0xEA, 0x00, 0x20},    // ld (2000),a: an unknown bank
                    {0xCD, 0x00, 0x40},    // call 4000
                    {0x3E, 0x02},          // ld a,02
                    {0x80},                // add a,b: a no longer known
                    {0xEA, 0x00, 0x20},    // ld (2000),a: an unknown bank
                    {0xC3, 0x00, 0x41}})   // jp 4100
      .Code(0x300, {{0x3C}, {0xC9}});      // inc a ; ret
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_EQ(KeysOf(result),
            (std::vector<FindingKey>{{Kind::UnknownBank, 0x150},
                                     {Kind::UnknownBank, 0x15B},
                                     {Kind::UnknownBank, 0x164}}));
  EXPECT_EQ(result.unresolved_paths, 3u);
  EXPECT_EQ(result.findings[0].target, 0x4000);
  EXPECT_EQ(DescribeFinding(result.findings[0], rom.bytes()),
            "00150 (00:0150): call to 4000 from bank 00 with no bank selected before it; not "
            "followed");
}

TEST(Trace, ASelectedBankBeyondTheFileIsLeftUnresolved) {
  SyntheticRom rom = SwitchedBankRom();
  rom.StartAt0150().Code(0x150, {{0x3E, 0x09}, {0xEA, 0x00, 0x20}, {0xCD, 0x00, 0x40}, {0xC9}});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_EQ(KeysOf(result), (std::vector<FindingKey>{{Kind::OutsideRom, 0x155}}));
  EXPECT_EQ(result.findings[0].bank, 9);
}

TEST(Trace, ATwoBankRomNeedsNoBankWrite) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x150, {{0xCD, 0x34, 0x52}, {0x18, 0xFE}})  // call 5234 ; jr 0153
      .Code(0x5234, {{0xC9}});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_TRUE(result.findings.empty());
}

TEST(Trace, UndefinedOpcodeReachedIsAFindingAndStaysData) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150().Code(0x150, {{0x00}, {0x00}}).Data(0x152, {0xD3, 0xC9});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_EQ(KeysOf(result), (std::vector<FindingKey>{{Kind::UndefinedOpcode, 0x152}}));
  EXPECT_EQ(result.undefined_opcodes, 1u);
  EXPECT_EQ(DescribeFinding(result.findings[0], rom.bytes()),
            "00152 (00:0152): undefined opcode D3 reached");
  EXPECT_EQ(DescribeTraceSummary(result),
            "trace: 6 bytes of code, 32762 bytes of data, 0 paths left unresolved, 1 undefined opcode "
            "reached");
}

TEST(Trace, HaltGoesOnUnlessWhatFollowsCannotBeCode) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x150, {{0x76}, {0x00}, {0xCD, 0x00, 0x02}, {0x76}})  // halt ; nop ; call 0200 ; halt
      .Data(0x156, {0xDD, 0x00})                                  // undefined: no code after halt
      .Code(0x200, {{0x76}, {0x18, 0xFD}});                       // halt ; jr 0200
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_TRUE(result.findings.empty());
}

// Restart vectors run only where an rst reaches them; with nothing that
// enables interrupts, the interrupt vectors are data whatever they hold.
TEST(Trace, RestartVectorsAreCodeWhenAnRstReachesThem) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x150, {{0xCF}, {0xEF}, {0x18, 0xFC}})  // rst 08 ; rst 28 ; jr 0150
      .Code(0x08, {{0xC9}})
      .Code(0x28, {{0xC3, 0x00, 0x03}})
      .Code(0x300, {{0xC9}})
      .Data(0x00, {0x00, 0x00, 0x00, 0x00})         // 00 padding at rst 00: no rst reaches it
      .Data(0x40, {0xC3, 0x00, 0x04})               // a vblank handler never enabled
      .Data(0x400, {0xD9})
      .Data(0x60, {0x00, 0x00, 0xD9});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_TRUE(result.findings.empty());
  EXPECT_EQ(result.interrupt_vectors, 0);
}

// ei, reti or a write to IE enable interrupts: every vector that holds
// more than the FF fill, or with a known IE value only the enabled ones.
// In a small ROM, and in bank 1 of a ROM of 1 MiB, which the trace walks
// last, after banks of straight code: in step with the straight-line
// reading by then.
TEST(Trace, InterruptVectorsAreCodeOnceTheProgramEnablesThem) {
  struct Case {
    const char* what;
    std::vector<Instruction> enable;
    std::uint8_t vectors;  // bits: 40 48 50 58 60
  };
  const Case cases[] = {
      {"ei", {{0xFB}}, 0x17},                                 // 58 holds the fill
      {"reti", {{0xCD, 0x00, 0x03}}, 0x17},                   // call 0300: reti
      {"IE 05 then ei", {{0x3E, 0x05}, {0xE0, 0xFF}, {0xFB}}, 0x05},
      {"IE 11 by ld (FFFF),a", {{0x3E, 0x11}, {0xEA, 0xFF, 0xFF}}, 0x11},
      {"IE unknown", {{0xF0, 0x80}, {0xE0, 0xFF}, {0xFB}}, 0x17},  // ldh a,(80) ; ldh (FF),a
  };
  constexpr std::uint32_t kBanks = 64;
  for (const Case& c : cases) for (const bool large : {false, true}) {
    SCOPED_TRACE(std::string(c.what) + (large ? ", in bank 1 of 1 MiB" : ""));
    SyntheticRom rom(large ? kBanks * 0x4000 : 0x8000, large ? 0x19 : 0x00);  // MBC5
    std::vector<Instruction> main;
    if (large) {
      for (std::uint32_t bank = 1; bank < kBanks; ++bank) {
        main.push_back({0x3E, static_cast<std::uint8_t>(bank)});  // ld a,bank
        main.push_back({0xEA, 0x00, 0x20});                        // ld (2000),a
        main.push_back({0xCD, 0x00, 0x40});                        // call 4000
        std::vector<Instruction> run(0x3000, Instruction{0x00});   // nop ...
        if (bank == 1) run.insert(run.end(), c.enable.begin(), c.enable.end());
        run.push_back({0xC9});  // ret
        rom.Code(bank * 0x4000, run);
      }
    } else {
      main = c.enable;
    }
    main.push_back({0x76});        // halt
    main.push_back({0x18, 0xFD});  // jr back to the halt
    rom.StartAt0150();
    if (large) {
      rom.Code(0x150, {{0xC3, 0x00, 0x10}}).Code(0x1000, main);  // jp 1000: clear of 0300
    } else {
      rom.Code(0x150, main);
    }
    if (c.enable[0][0] == 0xCD) rom.Code(0x300, {{0xD9}});
    const std::uint32_t handler_at[5] = {0x40, 0x48, 0x50, 0x58, 0x60};
    for (int vector = 0; vector < 5; ++vector) {
      const std::uint32_t handler = 0x400 + 0x10 * static_cast<std::uint32_t>(vector);
      if (vector == 3) continue;  // 58: FF, as the SyntheticRom leaves it
      const Instruction jump = {0xC3, static_cast<std::uint8_t>(handler & 0xFF),
                                static_cast<std::uint8_t>(handler >> 8)};
      if (c.vectors & (1 << vector)) {
        rom.Code(handler_at[vector], {jump}).Code(handler, {{0xD9}});
      } else {
        rom.Data(handler_at[vector], jump).Data(handler, {0xD9});
      }
    }
    const TraceResult result = TraceCode(rom.bytes());
    ExpectCodeMap(rom, result);
    EXPECT_EQ(result.interrupt_vectors, c.vectors);
  }
}

TEST(Trace, RstToItselfDoesNotFallThrough) {
  SyntheticRom rom(0x8000);
  // rst 38 at 0038 is the erased-ROM fill; the path reaches it through a call.
  rom.StartAt0150().Code(0x150, {{0xFF}, {0xC9}}).Code(0x38, {{0xFF}});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
}

TEST(Trace, PathsThatRunIntoTheHeaderOrAnInstructionsMiddleStop) {
  SyntheticRom rom(0x8000);
  rom.Code(0x100, {{0xCF}, {0x00}, {0x00}, {0x00}})    // rst 08, then runs on into 0104
      .Code(0x08, {{0x3E, 0x00}, {0xC3, 0x09, 0x00}});  // ld a,00 ; jp 0009
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  // The overlap is warned at the jump that went wrong, naming where it met.
  EXPECT_EQ(KeysOf(result),
            (std::vector<FindingKey>{{Kind::Overlap, 0x0A}, {Kind::IntoHeader, 0x104}}));
  EXPECT_EQ(result.findings[0].meets, 0x09u);
  EXPECT_EQ(DescribeFinding(result.findings[0], rom.bytes()),
            "0000A (00:000A): the path from this jump reaches the middle of an instruction found "
            "before at 00009 (00:0009); it stops there");
}

// Straight code is marked many instructions at a time: a run over several
// words of the code map, with jumps forward into it, whose targets either
// begin an instruction the run decodes or lie inside one.
TEST(Trace, LongStraightRunsWithJumpsForwardIntoThem) {
  SyntheticRom rom(0x8000);
  std::vector<Instruction> run;
  std::uint32_t at = 0x150;
  std::uint32_t into_middle = 0;
  for (int i = 0; i < 40; ++i) {
    run.push_back({0x3E, static_cast<std::uint8_t>(i)});  // ld a,i
    run.push_back({0x00});                              // nop
    run.push_back({0x21, 0x34, 0x12});                  // ld hl,1234 (looked at: it could name IE)
    at += 6;
    if (i % 5 == 4) {
      run.push_back({0x20, 0x01});  // jr nz over the nop to the ld hl after it
      run.push_back({0x00});
      at += 3;
    }
  }
  // jr nz into the second byte of the ld hl after it: warned at the jump.
  into_middle = at;
  run.push_back({0x20, 0x01});
  run.push_back({0x21, 0x34, 0x12});
  run.push_back({0xC9});
  rom.StartAt0150().Code(0x150, run);
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_EQ(KeysOf(result), (std::vector<FindingKey>{{Kind::Overlap, into_middle}}));
  ASSERT_EQ(result.findings.size(), 1u);
  EXPECT_EQ(result.findings[0].meets, into_middle + 3);
}

// A ROM of 1 MiB whose banks the walk goes through end to end, past the
// point where it reads the ROM straight through to take the starts a word
// at a time: each bank begins out of step with that reading (a jump over a
// byte that reads as the start of ld bc) and falls into step after it.
TEST(Trace, BanksWalkedWholeInStepWithTheStraightReading) {
  constexpr std::uint32_t kBanks = 64;
  SyntheticRom rom(kBanks * 0x4000, 0x19);  // MBC5
  std::vector<Instruction> calls;
  for (std::uint32_t bank = 1; bank < kBanks; ++bank) {
    calls.push_back({0x3E, static_cast<std::uint8_t>(bank)});  // ld a,bank
    calls.push_back({0xEA, 0x00, 0x20});                        // ld (2000),a
    calls.push_back({0xCD, 0x00, 0x40});                        // call 4000
  }
  calls.push_back({0x18, 0xFE});  // jr to itself
  rom.StartAt0150().Code(0x150, calls);
  std::mt19937 random(0xBA4C);
  for (std::uint32_t bank = 1; bank < kBanks; ++bank) {
    const std::uint32_t base = bank * 0x4000;
    rom.Code(base, {{0x18, 0x01}}).Data(base + 2, {0x01});  // jr over a byte read as ld bc
    std::vector<Instruction> run;
    std::uint32_t size = 3;
    for (int i = 0; size < 0x3F00; ++i) {
      const auto a = static_cast<std::uint8_t>(random());
      const auto b = static_cast<std::uint8_t>(random());
      if (i % 6 == 5) {
        run.push_back({0x20, 0x01});  // jr nz over the nop after it
        run.push_back({0x00});
        size += 3;
        continue;
      }
      switch (random() % 4) {
        case 0: run.push_back({0x3E, a}); size += 2; break;            // ld a,n
        case 1: run.push_back({0x01, a, b}); size += 3; break;         // ld bc,nnnn
        case 2: run.push_back({0x21, a, b}); size += 3; break;         // ld hl,nnnn
        default: run.push_back({static_cast<std::uint8_t>(0x80 | (a & 0x3F))}); ++size;  // alu
      }
    }
    run.push_back({0xC9});
    rom.Code(base + 3, run);
  }
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_TRUE(result.findings.empty());
}

// Runs that meet code found before: one stops at the start of an earlier
// instruction; one whose instruction reaches into earlier code is warned at
// the jump that started it.
TEST(Trace, StraightRunsStopAtCodeFoundBefore) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150()
      .Code(0x150, {{0xC3, 0x00, 0x02}})  // jp 0200
      .Code(0x1FA, {{0x00}, {0x00}})      // from 01FA: nop ; nop ; ld bc over 01FD-01FE
      .Data(0x1FC, {0x01})
      .Code(0x1FD, {{0x00}, {0x00}, {0x00}})  // from 01FD: nop ; nop ; nop, into 0200
      .Code(0x200, {{0x21, 0x00, 0x00},       // ld hl,0000
                    {0x00},                   // nop
                    {0x20, 0xF4},             // jr nz,01FA (walked last)
                    {0x20, 0xF5},             // jr nz,01FD
                    {0xC9}});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_EQ(KeysOf(result), (std::vector<FindingKey>{{Kind::Overlap, 0x204}}));
  ASSERT_EQ(result.findings.size(), 1u);
  EXPECT_EQ(result.findings[0].meets, 0x1FCu);
}

TEST(Trace, InstructionsCutByABanksEndOrTheFilesEndAreData) {
  SyntheticRom rom(0xC000, 0x01);
  rom.StartAt0150()
      .Code(0x150, {{0xCD, 0x00, 0x02}, {0xC3, 0xFE, 0x3F}})  // call 0200 ; jp 3FFE
      .Data(0x3FFE, {0xCD, 0x00})                       // call with its last byte in bank 1
      .Code(0x200, {{0x3E, 0x02}, {0xEA, 0x00, 0x20}, {0xC3, 0xFF, 0x7F}})
      .Data(0xBFFF, {0xC3});                            // jp at the end of the file
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_EQ(KeysOf(result), (std::vector<FindingKey>{{Kind::CutInstruction, 0x3FFE},
                                                     {Kind::CutInstruction, 0xBFFF}}));
}

TEST(Trace, CallsIntoRamAreCountedNotFollowed) {
  SyntheticRom rom(0x8000);
  rom.StartAt0150().Code(0x150, {{0xCD, 0x80, 0xFF}, {0xC3, 0x00, 0xC0}});
  const TraceResult result = TraceCode(rom.bytes());
  ExpectCodeMap(rom, result);
  EXPECT_EQ(result.ram_targets, 2u);
  EXPECT_TRUE(result.findings.empty());
}

TEST(Trace, ExtraEntryPointsAreTracedInTheirBank) {
  SyntheticRom rom = SwitchedBankRom();
  rom.StartAt0150()
      .Code(0x150, {{0xC9}})
      .Code(0x8123, {{0x00}, {0xCD, 0x00, 0x41}, {0xC9}})  // 02:4123, calls 02:4100
      .Code(0x8100, {{0xC9}});
  std::uint32_t entry = 0;
  ASSERT_TRUE(RomOffsetOf(2, 0x4123, entry));
  const std::uint32_t entries[] = {entry, 0x20000};  // the second lies beyond the file
  const TraceResult result = TraceCode(rom.bytes(), entries);
  ExpectCodeMap(rom, result);
  EXPECT_TRUE(result.findings.empty());
}

TEST(Trace, ShortFilesAndEmptyOnes) {
  EXPECT_TRUE(TraceCode({}).code_map.empty());
  // No entry point: the file ends before 0100.
  const std::vector<std::uint8_t> vectors_only = {0xC3, 0x00, 0x00, 0xFF};  // jp 0000 at 0000
  const std::vector<ByteRole> none(4, ByteRole::Data);
  const TraceResult vectors = TraceCode(vectors_only);
  ASSERT_EQ(vectors.code_map.size(), none.size());
  for (std::size_t i = 0; i < none.size(); ++i) EXPECT_EQ(vectors.code_map[i], none[i]) << i;
  std::vector<std::uint8_t> entry_only(0x102, 0x00);
  entry_only[0x000] = 0xC9;  // ret
  entry_only[0x100] = 0xC7;  // rst 00 at 0100, then nop
  const TraceResult result = TraceCode(entry_only);
  EXPECT_EQ(result.code_bytes, 3u);
  EXPECT_EQ(result.code_map[0x000], ByteRole::InstructionStart);
  EXPECT_EQ(result.code_map[0x001], ByteRole::Data);
}

// Random bytes of awkward sizes: whatever the trace reaches, each start is
// followed by the rest of its instruction inside its bank, nothing else is
// marked, the header stays data, and the counts add up.
TEST(Trace, RandomRomsGiveAConsistentCodeMap) {
  const std::size_t sizes[] = {1, 2, 0x68, 0x101, 0x103, 0x104, 0x150, 0x3FFF, 0x4001, 0x8005,
                               0x10000, 0x24000};
  std::mt19937 random(0x5EED);
  for (const std::size_t size : sizes) {
    for (int round = 0; round < 8; ++round) {
      std::vector<std::uint8_t> rom(size);
      for (std::uint8_t& byte : rom) byte = static_cast<std::uint8_t>(random());
      const TraceResult result = TraceCode(rom);
      ASSERT_EQ(result.code_map.size(), size);
      std::uint64_t code = 0;
      for (std::size_t at = 0; at < size;) {
        const ByteRole role = result.code_map[at];
        ASSERT_NE(role, ByteRole::InstructionBody) << "size " << size << " offset " << at;
        if (role == ByteRole::Data) {
          ++at;
          continue;
        }
        ASSERT_FALSE(at >= 0x104 && at <= 0x14F) << "code in the header at " << at;
        const std::size_t length = InstructionLength(rom[at]);
        ASSERT_LE(at % 0x4000 + length, 0x4000u) << "over a bank's end at " << at;
        ASSERT_LE(at + length, size);
        for (std::size_t i = 1; i < length; ++i) {
          ASSERT_EQ(result.code_map[at + i], ByteRole::InstructionBody) << "offset " << at + i;
        }
        code += length;
        at += length;
      }
      EXPECT_EQ(result.code_bytes, code);
      EXPECT_EQ(result.data_bytes, size - code);
      EXPECT_TRUE(std::is_sorted(result.findings.begin(), result.findings.end(),
                                 [](const TraceFinding& a, const TraceFinding& b) {
                                   return a.offset < b.offset;
                                 }));
    }
  }
}

TEST(BankSelect, CommonControllersTakeTheWrittenValue) {
  struct Case {
    std::uint8_t cartridge_type;
    std::int32_t current;
    std::uint16_t address;
    std::int32_t value;
    std::int32_t bank;
  };
  const Case cases[] = {
      {0x01, kUnknownBank, 0x2000, 0x00, 1},   // MBC1: 0 selects 1
      {0x01, kUnknownBank, 0x3FFF, 0x25, 5},   // MBC1: five bits
      {0x03, 4, 0x1FFF, 0x07, 4},              // below the register: no change
      {0x01, 4, 0x4000, 0x07, 4},              // the RAM bank register: no change
      {0x13, kUnknownBank, 0x2000, 0x85, 5},   // MBC3: seven bits
      {0x06, 3, 0x2000, 0x05, 3},              // MBC2: address bit 8 clear
      {0x06, 3, 0x2100, 0x15, 5},              // MBC2: four bits
      {0x19, kUnknownBank, 0x2000, 0x00, 0},   // MBC5: bank 0 is bank 0
      {0x1B, 0x005, 0x3000, 0x01, 0x105},      // MBC5: the ninth bit
      {0x1B, 0x105, 0x2000, 0x07, 0x107},
      {0x1B, kUnknownBank, 0x3000, 0x00, kUnknownBank},
      {0x00, 2, 0x2000, kUnknownBank, kUnknownBank},  // an unknown value
      {0x00, kUnknownBank, 0x2000, 0xC4, 0xC4},       // no known controller: the value
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BankAfterWrite(BankSelectRuleFor(c.cartridge_type), c.current, c.address, c.value),
              c.bank)
        << "type " << int{c.cartridge_type} << " address " << c.address;
  }
}

}  // namespace
}  // namespace gbtrox
