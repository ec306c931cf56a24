#pragma once

namespace gbtrox {

inline constexpr char kVersion[] = GBTROX_VERSION;

}  // namespace gbtrox
