#include "app/cli_batch.h"

#include <sched.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/cli_messages.h"
#include "app/cli_request.h"
#include "app/cli_signals.h"
#include "base/path_text.h"
#include "run/run.h"

namespace gbtrox::cli {

namespace {

unsigned ProcessorCount() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

struct Job {
  std::string rom;
  std::string listing;
  std::string taken_by;  // set: an earlier ROM has this listing name
};

std::vector<Job> PlanJobs(const CliOptions& options) {
  std::vector<Job> jobs;
  std::unordered_map<std::string, std::string> owners;
  for (const std::string& rom : options.operands) {
    const std::filesystem::path name = std::filesystem::path(rom).filename().replace_extension();
    Job job{rom,
            (std::filesystem::path(options.output_dir) / name).string() +
                std::string(OutputExtension(options.output)),
            {}};
    const auto [owner, fresh] = owners.try_emplace(job.listing, rom);
    if (!fresh) job.taken_by = owner->second;
    jobs.push_back(std::move(job));
  }
  return jobs;
}

class Batch {
 public:
  Batch(const CliOptions& options, std::vector<Job> jobs)
      : options_(options), jobs_(std::move(jobs)) {}

  // Runs the jobs on `threads` threads, this one among them.
  void Run(unsigned threads) {
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i) {
      try {
        helpers.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // a process limit: go on with the threads there are
      }
    }
    Work();
    for (std::thread& helper : helpers) helper.join();
  }

  bool any_failed() const { return failed_ > 0; }
  std::size_t not_started() const { return not_started_; }
  int output_error() const { return output_error_; }

 private:
  void Work() {
    while (true) {
      const std::size_t index = next_.fetch_add(1);
      if (index >= jobs_.size()) return;
      if (StopRequested().load(std::memory_order_relaxed)) {
        std::lock_guard lock(print_);
        ++not_started_;
        continue;
      }
      ListOne(jobs_[index]);
    }
  }

  void ListOne(const Job& job) {
    if (!job.taken_by.empty()) {
      Print(stderr, "gbtrox-cli: Not listing the ROM " + QuotedName(job.rom) + ": its listing " +
                        QuotedName(job.listing) + " is the listing of " + QuotedName(job.taken_by));
      return;
    }
    const RunResult result = RunDisassembly(MakeRunRequest(options_, job.rom, job.listing), nullptr);
    if (result.ok()) {
      // With --trace, the summary of each ROM rides on its line.
      Print(stdout, QuotedName(job.rom) + " -> " + QuotedName(job.listing) +
                        (result.summary.empty() ? "" : "; " + result.summary));
    } else {
      Print(stderr, "gbtrox-cli: " + FailureText(result, job.listing));
    }
  }

  // One whole line at a time, whichever thread prints it.
  void Print(std::FILE* stream, std::string line) {
    line += '\n';
    std::lock_guard lock(print_);
    if (stream == stderr) ++failed_;
    errno = 0;
    const bool written = std::fwrite(line.data(), 1, line.size(), stream) == line.size();
    if ((std::fflush(stream) != 0 || !written) && stream == stdout && output_error_ == 0) {
      output_error_ = errno != 0 ? errno : EIO;
    }
  }

  const CliOptions& options_;
  const std::vector<Job> jobs_;
  std::atomic<std::size_t> next_{0};
  std::mutex print_;
  std::size_t failed_ = 0;
  std::size_t not_started_ = 0;
  int output_error_ = 0;  // errno of the first failed write of a result line
};

}  // namespace

int ListIntoFolder(const CliOptions& options) {
  struct stat folder;
  int error = 0;
  if (::stat(options.output_dir.c_str(), &folder) != 0) {
    error = errno;
  } else if (!S_ISDIR(folder.st_mode)) {
    error = ENOTDIR;
  }
  if (error != 0) {
    PrintError("Cannot list into the folder " + QuotedName(options.output_dir) + ": " +
               std::system_category().message(error));
    return kExitFailed;
  }
  std::vector<Job> jobs = PlanJobs(options);
  const unsigned wanted = options.jobs != 0 ? options.jobs : ProcessorCount();
  const auto threads = static_cast<unsigned>(std::min<std::size_t>(wanted, jobs.size()));
  Batch batch(options, std::move(jobs));
  batch.Run(threads);

  int status = batch.any_failed() ? kExitFailed : kExitDone;
  if (batch.output_error() != 0) {
    PrintError(std::string("cannot write the list of ROMs to standard output: ") +
               std::system_category().message(batch.output_error()));
    status = kExitFailed;
  }
  if (StopSignal() != 0) {
    if (batch.not_started() > 0) {
      PrintError(std::to_string(batch.not_started()) + " ROMs not listed: stopped by " +
                 SignalName(StopSignal()));
    }
    status = ExitStatusForSignal(StopSignal());
  }
  return status;
}

}  // namespace gbtrox::cli
