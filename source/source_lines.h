// Lines of a source written straight into the run's output buffers. Each
// line begins where Begin says and has kRoom characters of room; End puts
// its line feed.
#pragma once

#include <cstring>
#include <string_view>

#include "base/output_writer.h"
#include "decoder/hex_text.h"

namespace gbtrox {

class SourceLines {
 public:
  // The longest line a source writer makes; a remark is cut to it.
  static constexpr std::size_t kRoom = 128;
  static_assert(kRoom + 1 <= OutputWriter::kLineRoom);

  explicit SourceLines(OutputWriter& out) : out_(out) { Refill(); }

  char* Begin() {
    if (cursor_ > last_line_start_) [[unlikely]] {
      out_.Commit(cursor_);
      Refill();
    }
    return cursor_;
  }

  void End(char* end) {
    *end++ = '\n';
    cursor_ = end;
  }

  // A whole line of text that may be longer than one line's room.
  void Put(std::string_view text) {
    out_.Commit(cursor_);
    out_.Append(text);
    Refill();
  }

  void Finish() { out_.Commit(cursor_); }

 private:
  void Refill() {
    cursor_ = out_.Reserve();
    last_line_start_ = out_.LastLineStart();
  }

  OutputWriter& out_;
  char* cursor_ = nullptr;
  char* last_line_start_ = nullptr;
};

// Small writers of the pieces of a line; each returns the end of what it wrote.
inline char* Put(char* out, std::string_view text) {
  if (!text.empty()) std::memcpy(out, text.data(), text.size());  // an empty view may hold null
  return out + text.size();
}

inline char* PutHex(char* out, std::uint64_t value, int digits) {
  out = Put(out, "0x");
  return WriteHex(value, digits, out);
}

}  // namespace gbtrox
