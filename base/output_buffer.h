// Where the lines of an output are formatted: straight into a buffer, a
// line at a time, with room for the longest line at each line's start.
// What happens when the buffer is full is the kind's own: the run's output
// hands it to its writer thread (OutputWriter), a part made on another
// thread in memory refuses more (MemoryOutput).
#pragma once

#include <cstddef>
#include <string_view>

namespace gbtrox {

class OutputBuffer {
 public:
  // The room a writer may fill from a line's start, its line end included:
  // more than the longest line of any output, with the slack of the
  // fixed-size moves that write it.
  static constexpr std::size_t kLineRoom = 256;

  OutputBuffer() = default;
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // Where the next line goes. Lines may be written from there on, without
  // a Commit in between, for as long as each one starts at or before
  // LastLineStart(); then Commit the end of what was written.
  char* Reserve() {
    if (cursor_ > LastLineStart()) MakeRoom();
    return cursor_;
  }
  char* LastLineStart() const { return limit_ - kLineRoom; }
  void Commit(char* end) { cursor_ = end; }

  void Append(std::string_view text);

  // What is written from here on goes to the output's next file.
  virtual void NextTarget() = 0;

 protected:
  ~OutputBuffer() = default;
  // Afterwards at least kLineRoom bytes are free from cursor_ to limit_;
  // what was committed before is kept or on its way out.
  virtual void MakeRoom() = 0;

  char* cursor_ = nullptr;
  char* limit_ = nullptr;
};

}  // namespace gbtrox
