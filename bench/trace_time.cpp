// Times the code tracer alone on a ROM file held in memory and prints the
// median of the rounds in milliseconds with what the trace found.
// Usage: trace_time ROM [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "trace/trace.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: trace_time ROM [ROUNDS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> rom((std::istreambuf_iterator<char>(in)), {});
  if (!in.eof() && !in) {
    std::perror(argv[1]);
    return 1;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 11;
  std::vector<double> times;
  gbtrox::TraceResult result;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    result = gbtrox::TraceCode(rom);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%.1f ms, %llu bytes of code, %llu findings\n", times[times.size() / 2],
              static_cast<unsigned long long>(result.code_bytes),
              static_cast<unsigned long long>(result.findings.size()));
  return 0;
}
