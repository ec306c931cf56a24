// An output made in parts on helper threads: whatever the number of
// helpers and however long each part (some longer than a helper's buffer),
// the files hold the parts in their order, a failure comes out after the
// parts before it, and a stop ends the output at a whole part.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/parts_in_order.h"
#include "base/run_status.h"
#include "test_support.h"

namespace gbtrox {
namespace {

// Part n: lines of every length, from none to more than the writer's
// buffer and a helper's (kRoom).
std::string PartText(std::size_t part) {
  std::string text;
  const std::size_t lines = part % 5 == 3 ? 9000 : part * 37 % 101;
  for (std::size_t line = 0; line < lines; ++line) {
    text += "part " + std::to_string(part) + " line " + std::to_string(line) +
            std::string(line % 29, '.') + "\n";
  }
  return text;
}

// The part's lines written the way an output writes them: through the
// buffer's room for a line, with one text put whole.
void WritePart(std::size_t part, OutputBuffer& buffer) {
  const std::string text = PartText(part);
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from) + 1;
    if ((from / 64) % 7 == 6) {
      buffer.Append(std::string_view(text).substr(from, end - from));
    } else {
      char* line = buffer.Reserve();
      text.copy(line, end - from, from);
      buffer.Commit(line + (end - from));
    }
    from = end;
  }
}

constexpr std::size_t kRoom = 64 * 1024;

class PartsInOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gbtrox-parts-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  int Create(const std::string& name) {
    const int fd = ::open((dir_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    fds_.push_back(fd);
    return fd;
  }
  std::string Read(const std::string& name) { return testing::ReadWholeFile(dir_ + "/" + name); }
  ~PartsInOrderTest() override {
    for (const int fd : fds_) ::close(fd);
  }

  std::string dir_;
  std::vector<int> fds_;
};

TEST_F(PartsInOrderTest, TheFilesHoldThePartsInTheirOrder) {
  constexpr std::size_t kSecondFileFrom = 20;
  for (const unsigned helpers : {0u, 1u, 4u, 9u}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{43}}) {
      SCOPED_TRACE("helpers " + std::to_string(helpers) + ", parts " + std::to_string(count));
      std::string expected[2];
      for (std::size_t part = 0; part < count; ++part) {
        expected[part < kSecondFileFrom ? 0 : 1] += PartText(part);
      }
      std::vector<std::size_t> after;
      {
        OutputWriter out({{Create("first"), "first"}, {Create("second"), "second"}}, 4096);
        PartsInOrder parts(helpers, kRoom);
        EXPECT_LE(parts.helpers(), helpers);
        const PartsInOrder::Make make = [&](std::size_t part, unsigned maker,
                                            OutputBuffer& buffer) {
          EXPECT_LE(maker, parts.helpers());
          if (part == kSecondFileFrom) buffer.NextTarget();
          WritePart(part, buffer);
        };
        EXPECT_EQ(parts.PutOut(out, count, make, [&after](std::size_t part) { after.push_back(part); },
                               nullptr),
                  count);
        out.Flush();
      }
      EXPECT_EQ(Read("first"), expected[0]);
      EXPECT_EQ(Read("second"), expected[1]);
      ASSERT_EQ(after.size(), count);
      for (std::size_t part = 0; part < count; ++part) EXPECT_EQ(after[part], part);
      for (const int fd : fds_) ::close(fd);
      fds_.clear();
    }
  }
}

TEST_F(PartsInOrderTest, AFailureComesOutAfterThePartsBeforeIt) {
  for (const unsigned helpers : {0u, 4u}) {
    SCOPED_TRACE("helpers " + std::to_string(helpers));
    std::string expected;
    for (std::size_t part = 0; part < 11; ++part) expected += PartText(part);
    {
      OutputWriter out(Create("out"), "out", 4096);
      PartsInOrder parts(helpers, kRoom);
      const PartsInOrder::Make make = [](std::size_t part, unsigned, OutputBuffer& buffer) {
        if (part == 11 || part == 25) {
          throw RunFailure{RunStatus::Failed, "part " + std::to_string(part)};
        }
        WritePart(part, buffer);
      };
      try {
        parts.PutOut(out, 40, make, nullptr, nullptr);
        ADD_FAILURE() << "no failure";
      } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.message, "part 11");
      }
      out.Flush();
    }
    EXPECT_EQ(Read("out"), expected);
    ::close(fds_.back());
    fds_.pop_back();
  }
}

TEST_F(PartsInOrderTest, AStopEndsTheOutputAtAWholePart) {
  for (const unsigned helpers : {0u, 4u}) {
    SCOPED_TRACE("helpers " + std::to_string(helpers));
    std::atomic<bool> stop{false};
    std::size_t written = 0;
    {
      OutputWriter out(Create("out"), "out", 4096);
      PartsInOrder parts(helpers, kRoom);
      const PartsInOrder::Make make = [&stop](std::size_t part, unsigned, OutputBuffer& buffer) {
        WritePart(part, buffer);
        if (part == 5) stop = true;
      };
      written = parts.PutOut(out, 40, make, nullptr, &stop);
      out.Flush();
    }
    // Part 5 may go out before the stop is seen, none after it.
    EXPECT_LE(written, 6u);
    if (helpers == 0) {
      EXPECT_EQ(written, 6u);
    }
    std::string expected;
    for (std::size_t part = 0; part < written; ++part) expected += PartText(part);
    EXPECT_EQ(Read("out"), expected);
    ::close(fds_.back());
    fds_.pop_back();
  }
}

}  // namespace
}  // namespace gbtrox
