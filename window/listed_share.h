// How much of the ROM a listing cut short by a full disk covers, for the
// bar to show what was written rather than how far the decoding had gone
// (the run decodes ahead of the disk by up to its output buffers).
#pragma once

#include <QString>

namespace gbtrox::window {

// The share of the ROM, 0 to 100, that the whole lines of the listing on
// the disk cover: its lines after the four header lines are that many
// instructions from the ROM's first byte. 0 where either file cannot be
// read or the listing is no regular file.
int ListedPercent(const QString& rom_path, const QString& listing_path);

}  // namespace gbtrox::window
