// The walk as a source sees it and the source's label pass, on small ROMs
// whose instructions, data and jump targets are worked out by hand.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "source/source_writer.h"
#include "walk/rom_walk.h"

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
  void Label(const LabelRecord&, std::int64_t) {}
  void Instruction(const InstructionRecord& instruction) {
    steps.push_back({'I', instruction.offset(), instruction.length});
  }
  void Data(const DataRecord& data) { steps.push_back({'D', data.first, data.end, data.reason}); }
  void WindowEnd() {}
};

// The ROM as a file in memory, read through the windows a run reads.
class RomFile {
 public:
  explicit RomFile(const std::vector<std::uint8_t>& bytes)
      : fd_(::memfd_create("rom", MFD_CLOEXEC)),
        windows_(fd_, static_cast<std::int64_t>(bytes.size()), "rom") {
    EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  ~RomFile() { ::close(fd_); }
  FileWindows& windows() { return windows_; }

 private:
  int fd_;
  FileWindows windows_;
};

// The source's walk: the cartridge header as far as the ROM reaches is data.
std::vector<Step> Walk(const std::vector<std::uint8_t>& rom, bool header_as_data = true,
                       const std::atomic<bool>* stop = nullptr) {
  RomFile file(rom);
  const auto length = static_cast<std::int64_t>(rom.size());
  const CodeOutside map = header_as_data ? CodeOutside(std::min<std::int64_t>(0x100, length),
                                                       std::min<std::int64_t>(0x150, length))
                                         : CodeOutside();
  Recorder recorder;
  NoLabels labels;
  WalkRom<kSourceWalk>(file.windows(), map, labels, recorder, nullptr, stop);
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

TEST(SourceWalk, AStopRequestEndsTheWalkAtAWindowsStart) {
  // Five banks: the first read window holds four of them.
  const std::vector<std::uint8_t> rom(5 * 0x4000, 0x00);
  std::atomic<bool> stop{true};
  EXPECT_TRUE(Walk(rom, false, &stop).empty());  // set before the walk: nothing is walked

  // Set while bank 00 is walked: the window's banks are walked whole, the
  // next window is not begun.
  struct StopInFirstBank : Recorder {
    std::atomic<bool>* stop;
    void BankStart(std::uint32_t bank) {
      Recorder::BankStart(bank);
      stop->store(true);
    }
  } stopping;
  stop = false;
  stopping.stop = &stop;
  RomFile file(rom);
  NoLabels labels;
  EXPECT_EQ(WalkRom<kSourceWalk>(file.windows(), CodeOutside(), labels, stopping, nullptr, &stop),
            kWindowSize);
  EXPECT_EQ(stopping.steps.size(), 4U + 0x10000U);
  stop = false;
  EXPECT_EQ(Walk(rom, false, &stop).size(), 5U + 0x14000U);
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
  RomFile file(rom);
  const SourceOptions options;
  SourceOutput source(options, file.windows(), nullptr);
  source.Prepare();
  std::vector<std::int64_t> labels;
  source.labels().ForEachLabel([&labels](std::int64_t offset) { labels.push_back(offset); });
  EXPECT_EQ(labels, (std::vector<std::int64_t>{0x0000, 0x0004, 0x000A, 0x3FFF, 0x4008}));
}

}  // namespace
}  // namespace gbtrox
