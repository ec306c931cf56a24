/*
 * Computes the progress step in whole numbers only.
 */
#include "base/progress.h"

namespace gbtrox {

std::int32_t ProgressStepFor(std::int64_t rom_length) {
  std::int64_t step = rom_length / 100;
  const std::int64_t rest = rom_length % 100;
  // 150 and 250 both give 2.
  if (rest > 50 || (rest == 50 && step % 2 != 0)) ++step;
  return static_cast<std::int32_t>(step);
}

}  // namespace gbtrox
