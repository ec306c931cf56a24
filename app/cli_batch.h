// Many ROMs listed into one folder, several at once.
#pragma once

#include "app/cli_options.h"

namespace gbtrox::cli {

// Lists every operand into options.output_dir as <its name without the
// extension>.txt, options.jobs at a time (one per processor when 0). Prints
// one line per ROM: `"rom" -> "listing"` on standard output when it is
// listed, the failure on standard error when not. A ROM whose listing name
// an earlier operand already takes is not listed. Returns the exit status:
// 0 when every ROM was listed, 1 when any was not, 128 + N when signal N
// stopped the work.
int ListIntoFolder(const CliOptions& options);

}  // namespace gbtrox::cli
