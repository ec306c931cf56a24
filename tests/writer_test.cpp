// The writer's hand-over under load: tiny buffers, so that every few lines
// go to the writer thread, and a reader at the far end of a narrow pipe that
// takes its time, so that the writer thread is always behind. Flush must not
// return before every byte has gone into the pipe, the last partly filled
// buffer included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "base/output_writer.h"
#include "base/run_status.h"

namespace gbtrox {
namespace {

// Reads the pipe a little at a time. What it has read, plus what still
// waits in the pipe, is everything the writer has written so far; both are
// taken under one lock, so no byte is counted twice or missed.
class SlowReader {
 public:
  explicit SlowReader(int fd) : fd_(fd), thread_([this] { Loop(); }) {}
  ~SlowReader() { thread_.join(); }

  std::size_t BytesWritten() {
    std::lock_guard lock(mutex_);
    int waiting = 0;
    ::ioctl(fd_, FIONREAD, &waiting);
    return received_.size() + static_cast<std::size_t>(waiting);
  }

  // After the far end is closed: everything that came through.
  std::string Join() {
    thread_.join();
    thread_ = std::thread([] {});
    return received_;
  }

 private:
  void Loop() {
    char chunk[512];
    while (true) {
      pollfd ready{fd_, POLLIN, 0};
      ::poll(&ready, 1, -1);
      {
        std::lock_guard lock(mutex_);
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n == 0) return;
        if (n > 0) received_.append(chunk, static_cast<std::size_t>(n));
      }
      // A slow consumer, pausing outside the lock so that BytesWritten is
      // answered at once; no check depends on how long the pause is.
      ::usleep(50);
    }
  }

  int fd_;
  std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

std::string NumberedLine(std::size_t n) {
  // Lines of varying length, so buffers end at every point of a line.
  return "line " + std::to_string(n) + std::string(n % 23, '.') + "\r\n";
}

TEST(OutputWriter, FlushWaitsForEveryBufferUnderASlowReader) {
  struct Case {
    std::size_t buffer_size;
    std::size_t lines;
  };
  // The smallest buffer that holds one line's room; one a little larger, so
  // that lines end anywhere in it; one that the header alone overflows; and
  // buffers far larger than the pipe, so that the writer thread is still
  // inside its write of the last buffer when Flush is called.
  const Case cases[] = {{OutputWriter::kLineRoom, 3000},
                        {OutputWriter::kLineRoom + 61, 5000},
                        {1024, 2000},
                        {64 * 1024, 12000}};
  for (const Case& c : cases) {
    SCOPED_TRACE("buffers of " + std::to_string(c.buffer_size) + " bytes");
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    ::fcntl(ends[1], F_SETPIPE_SZ, 4096);  // as narrow as a pipe gets
    // The far end in non-blocking mode too, as a shell may hand it down:
    // a full pipe then answers EAGAIN, which is a wait, not a failure.
    if (c.buffer_size == 1024) ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    SlowReader reader(ends[0]);
    std::string expected = std::string(1500, 'h') + "\r\n";
    try {
      OutputWriter writer(ends[1], "pipe", c.buffer_size);
      writer.Append(expected);  // longer than a buffer: Append hands over by itself
      // Lines the way the walk writes them: several per Reserve, each begun
      // at or before LastLineStart.
      std::size_t n = 0;
      while (n < c.lines) {
        char* cursor = writer.Reserve();
        do {
          const std::string line = NumberedLine(n++);
          std::memcpy(cursor, line.data(), line.size());
          cursor += line.size();
          expected += line;
        } while (n < c.lines && cursor <= writer.LastLineStart());
        writer.Commit(cursor);
      }
      writer.Flush();
      EXPECT_EQ(reader.BytesWritten(), expected.size())
          << "Flush returned before all of the listing was written";
    } catch (const RunFailure& failure) {
      ADD_FAILURE() << "the writer failed: " << failure.message;
      expected.clear();  // what came through is no longer of interest
    }
    ::close(ends[1]);
    const std::string received = reader.Join();
    ::close(ends[0]);
    if (expected.empty()) continue;
    EXPECT_EQ(received.size(), expected.size()) << "bytes lost or added on the way";
    EXPECT_TRUE(received == expected) << "the listing came through out of order or changed";
  }
}

// A signal that arrives while the writer thread is blocked in a write to a
// full pipe cuts that write short: it returns how much went through, and
// the writer must go on from there, neither repeating nor skipping bytes.
TEST(OutputWriter, WritesCutShortBySignalsGoOnWhereTheyStopped) {
  struct sigaction interrupt {};
  interrupt.sa_handler = [](int) {};
  interrupt.sa_flags = 0;  // no SA_RESTART: a blocked write returns early
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGUSR1, &interrupt, &before), 0);
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
  std::string expected;
  std::size_t signals = 0;
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  {
    // The writer thread starts with the signal open; this thread and the
    // reader then block it, so every SIGUSR1 goes to the writer thread.
    OutputWriter writer(ends[1], "pipe", 64 * 1024);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr1, nullptr), 0);
    SlowReader reader(ends[0]);
    for (std::size_t n = 0; n < 20000; ++n) {
      const std::string line = NumberedLine(n);
      writer.Append(line);
      expected += line;
      if (n % 50 == 0) {
        ::kill(::getpid(), SIGUSR1);
        ++signals;
      }
    }
    writer.Flush();
    ::close(ends[1]);
    const std::string received = reader.Join();
    EXPECT_EQ(received.size(), expected.size())
        << "after " << signals << " signals, bytes were repeated or lost";
    EXPECT_TRUE(received == expected) << "the listing came through changed";
  }
  ::pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
  ::sigaction(SIGUSR1, &before, nullptr);
  ::close(ends[0]);
}

}  // namespace
}  // namespace gbtrox
