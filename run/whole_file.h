// A small output file written in full or not at all.
#pragma once

#include <string>
#include <string_view>

namespace gbtrox {

// Writes text to a new file beside path and renames it over path once it is
// complete, so that a failure leaves whatever path held before. A path of
// "-" writes to standard output instead. Failures are thrown as RunFailure,
// "Cannot write <what> "<path>": <reason>".
void WriteWholeFile(const std::string& path, std::string_view text, std::string_view what);

}  // namespace gbtrox
