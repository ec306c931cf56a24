// The walk of the source writers and its label pass, on small ROMs whose
// instructions, data and jump targets are worked out by hand.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "source/code_map.h"
#include "source/source_walk.h"
#include "source/source_writer.h"

namespace gbtrox {
namespace {

struct Step {
  char kind;  // 'B' bank start, 'I' instruction, 'D' data
  std::int64_t first;
  std::int64_t end;  // for data; the length for an instruction
  DataReason reason = DataReason::Marked;
  bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Step& step) {
  return out << step.kind << ' ' << std::hex << step.first << '-' << step.end << ' '
             << static_cast<int>(step.reason);
}

struct Recorder {
  std::vector<Step> steps;
  void BankStart(std::uint32_t bank) { steps.push_back({'B', bank, 0}); }
  void Instruction(std::int64_t offset, const InstructionFields& fields) {
    steps.push_back({'I', offset, fields.length});
  }
  void Data(std::int64_t first, std::int64_t end, DataReason reason) {
    steps.push_back({'D', first, end, reason});
  }
};

std::vector<Step> Walk(const std::vector<std::uint8_t>& rom, bool header_as_data = true) {
  CodeMap map(static_cast<std::int64_t>(rom.size()));
  if (header_as_data) MarkHeaderAsData(map);
  Recorder recorder;
  WalkSource(rom, map, recorder);
  return recorder.steps;
}

TEST(SourceWalk, BytesThatAreNoInstructionAreData) {
  // nop, undefined D3, ld a,05, then jp cut by the file's end.
  EXPECT_EQ(Walk({0x00, 0xD3, 0x3E, 0x05, 0xC3, 0x50}),
            (std::vector<Step>{{'B', 0, 0},
                               {'I', 0, 1},
                               {'D', 1, 2, DataReason::Undefined},
                               {'I', 2, 2},
                               {'D', 4, 6, DataReason::CutByFileEnd}}));
  // stop takes its second byte; CB with its selector is one instruction.
  EXPECT_EQ(Walk({0x10, 0x22, 0xCB, 0xCB}),
            (std::vector<Step>{{'B', 0, 0}, {'I', 0, 2}, {'I', 2, 2}}));
}

TEST(SourceWalk, EveryBankStandsOnItsOwn) {
  std::vector<std::uint8_t> rom(0x4003, 0x00);
  rom[0x3FFE] = 0x01;  // ld bc,nnnn would run over bank 00's end
  rom[0x4000] = 0x18;  // bank 01 begins afresh: jr
  const std::vector<Step> steps = Walk(rom, false);
  const std::vector<Step> tail(steps.end() - 4, steps.end());
  EXPECT_EQ(tail, (std::vector<Step>{{'D', 0x3FFE, 0x4000, DataReason::RunsOverBank},
                                     {'B', 1, 0},
                                     {'I', 0x4000, 2},
                                     {'I', 0x4002, 1}}));
}

TEST(SourceWalk, TheCartridgeHeaderIsData) {
  std::vector<std::uint8_t> rom(0x151, 0x00);
  rom[0xFE] = 0xFA;  // ld a,(nnnn) at 00FE would run into the header
  const std::vector<Step> steps = Walk(rom);
  const std::vector<Step> tail(steps.end() - 4, steps.end());
  EXPECT_EQ(tail, (std::vector<Step>{{'I', 0xFD, 1},
                                     {'D', 0xFE, 0x100, DataReason::RunsIntoData},
                                     {'D', 0x100, 0x150, DataReason::Marked},
                                     {'I', 0x150, 1}}));
  // A ROM that ends inside the header: what there is of it is data.
  const std::vector<Step> short_steps = Walk(std::vector<std::uint8_t>(0x104, 0x00));
  EXPECT_EQ(short_steps.back(), (Step{'D', 0x100, 0x104, DataReason::Marked}));
}

TEST(SourceWalk, AStopRequestEndsTheWalkAtABanksStart) {
  // Set before the walk: nothing is walked.
  const std::vector<std::uint8_t> rom(0x8000, 0x00);
  CodeMap map(0x8000);
  std::atomic<bool> stop{true};
  Recorder recorder;
  EXPECT_EQ(WalkSource(rom, map, recorder, &stop), 0);
  EXPECT_TRUE(recorder.steps.empty());

  // Set while bank 00 is walked: bank 01 is not begun.
  struct StopAfterFirstBank : Recorder {
    std::atomic<bool>* stop;
    void BankStart(std::uint32_t bank) {
      Recorder::BankStart(bank);
      stop->store(true);
    }
  } stopping;
  stop = false;
  stopping.stop = &stop;
  EXPECT_EQ(WalkSource(rom, map, stopping, &stop), 0x4000);
  EXPECT_EQ(stopping.steps.size(), 1U + 0x4000U);
  stop = false;
  Recorder whole;
  EXPECT_EQ(WalkSource(rom, map, whole, &stop), 0x8000);
}

TEST(SourceWalk, LabelsAreJumpTargetsThatBeginAnInstruction) {
  std::vector<std::uint8_t> rom = {
      0x18, 0x02,        // 0000 jr 0004
      0x00, 0x00,        // 0002
      0xC3, 0x00, 0x00,  // 0004 jp 0000
      0xCD, 0x08, 0x00,  // 0007 call 0008: inside this very call, no label
      0x18, 0xFE,        // 000A jr 000A
      0xCA, 0x00, 0x40,  // 000C jp z,4000: a switched bank, unknown from bank 00
  };
  rom.resize(0x4010, 0x00);
  rom[0x4000] = 0xC3;  // 4000 in bank 01: jp 4008, in this bank
  rom[0x4001] = 0x08;
  rom[0x4002] = 0x40;
  rom[0x4003] = 0x18;  // jr back into bank 00's last byte
  rom[0x4004] = 0xFA;
  CodeMap map(static_cast<std::int64_t>(rom.size()));
  FindLabels(rom, map);
  std::vector<std::int64_t> labels;
  map.ForEachLabel([&labels](std::int64_t offset) { labels.push_back(offset); });
  EXPECT_EQ(labels, (std::vector<std::int64_t>{0x0000, 0x0004, 0x000A, 0x3FFF, 0x4008}));
}

}  // namespace
}  // namespace gbtrox
