// Helpers shared by the core tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/decoder.h"
#include "decoder/memory_rom.h"
#include "run/run.h"

namespace gbtrox::testing {

// Asks the run to stop once it has begun to write: the run sets the
// progress range right after it empties its output.
class StopOnceStarted final : public ProgressReceiver {
 public:
  const std::atomic<bool>* flag() const { return &stop_; }
  void SetRange(int, int) override { stop_.store(true); }
  void SetValue(int) override {}

 private:
  std::atomic<bool> stop_{false};
};

inline std::string Field(ByteField field) { return {field.data(), field.size()}; }

// Bytes placed at a 0-based offset of an otherwise zero-filled ROM image.
inline std::vector<std::uint8_t> RomWithBytesAt(std::size_t offset,
                                                const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> rom(offset, 0x00);
  rom.insert(rom.end(), bytes.begin(), bytes.end());
  return rom;
}

// Every instruction of a linear walk over the bytes, as the run makes them.
struct WalkedInstruction {
  std::int64_t position;
  DecodedInstruction instruction;
};

inline std::vector<WalkedInstruction> WalkBytes(const std::vector<std::uint8_t>& bytes) {
  MemoryRom rom(bytes);
  std::vector<WalkedInstruction> walk;
  for (std::int64_t position = 1; position <= rom.Length();) {
    walk.push_back({position, DecodeInstruction(rom, position)});
    position += walk.back().instruction.Length;
  }
  return walk;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(in ? static_cast<std::size_t>(in.tellg()) : 0, '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Where two listings part: the first line (counted from 1) that differs,
// both sides shown, so a failure names the instruction that is wrong.
inline std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::size_t at = 0;
  for (std::size_t line = 1;; ++line) {
    const std::size_t expected_end = expected.find('\n', at);
    const std::size_t actual_end = actual.find('\n', at);
    const std::string want = expected.substr(at, expected_end == std::string::npos
                                                     ? std::string::npos
                                                     : expected_end + 1 - at);
    const std::string got = actual.substr(at, actual_end == std::string::npos
                                                  ? std::string::npos
                                                  : actual_end + 1 - at);
    if (want != got) {
      return "line " + std::to_string(line) + " differs: expected \"" + want + "\", got \"" +
             got + "\"";
    }
    if (expected_end == std::string::npos) return "no difference";
    at = expected_end + 1;
  }
}

}  // namespace gbtrox::testing
