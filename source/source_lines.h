// Lines of a source written straight into the run's output buffers, each
// ended by a line feed, and the small writers of the pieces of a line.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/output_writer.h"
#include "decoder/hex_text.h"

namespace gbtrox {

// The room a line of a source is written in, in place in the output
// buffer; a line with a remark that would outgrow it is put out whole as
// a text of its own.
inline constexpr std::size_t kSourceLineRoom = 128;
static_assert(kSourceLineRoom + 1 <= OutputWriter::kLineRoom);

using SourceLines = OutputLines<LineEnd::Lf>;

// Small writers of the pieces of a line; each returns the end of what it wrote.
inline char* Put(char* out, std::string_view text) {
  if (!text.empty()) std::memcpy(out, text.data(), text.size());  // an empty view may hold null
  return out + text.size();
}

// A hexadecimal number of at least `digits` digits after the syntax's prefix.
inline char* PutHex(char* out, std::string_view prefix, std::uint64_t value, int digits) {
  return WriteHex(value, digits, Put(out, prefix));
}

}  // namespace gbtrox
