#include "window/listed_share.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <span>

#include "decoder/decoder.h"
#include "decoder/memory_rom.h"

namespace gbtrox::window {

namespace {

constexpr std::int64_t kHeaderLines = 4;

std::int64_t LineCount(const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return 0;
  std::int64_t lines = 0;
  while (!file.atEnd()) {
    const QByteArray chunk = file.read(1 << 20);
    if (chunk.isEmpty()) break;
    lines += std::count(chunk.begin(), chunk.end(), '\n');
  }
  return lines;
}

}  // namespace

int ListedPercent(const QString& rom_path, const QString& listing_path) {
  const std::int64_t instructions = LineCount(listing_path) - kHeaderLines;
  QFile rom(rom_path);
  if (instructions <= 0 || !rom.open(QIODevice::ReadOnly) || rom.size() == 0) return 0;
  const uchar* bytes = rom.map(0, rom.size());
  if (bytes == nullptr) return 0;
  const MemoryRom memory(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(rom.size())));
  std::int64_t position = 1;
  for (std::int64_t i = 0; i < instructions && position <= memory.Length(); ++i) {
    position += DecodeInstruction(memory, position).Length;
  }
  const std::int64_t covered = std::min(position - 1, memory.Length());
  return static_cast<int>(covered * 100 / memory.Length());
}

}  // namespace gbtrox::window
