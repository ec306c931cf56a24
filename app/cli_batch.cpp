#include "app/cli_batch.h"

#include <sched.h>
#include <sys/stat.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/cli_messages.h"
#include "app/cli_request.h"
#include "app/cli_signals.h"
#include "base/path_text.h"
#include "base/sized_thread.h"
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
  std::string taken_by;    // set: an earlier ROM has this listing name
  std::string listing_of;  // set: the ROM is the listing of this other ROM
};

// Where a path leads once its links are followed, as far as they exist: a
// link to a listing not yet made leads to that listing's name.
std::filesystem::path WherePathLeads(std::filesystem::path path) {
  std::error_code error;
  for (int links = 0; links < 40 && std::filesystem::is_symlink(path, error); ++links) {
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  const std::filesystem::path whole = std::filesystem::weakly_canonical(path, error);
  return error ? path : whole;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A ROM that is another job's listing (by a link, a hard link, another
// spelling) would be read while that job writes it.
void FindRomsThatAreListings(std::vector<Job>& jobs) {
  struct Listing {
    std::filesystem::path leads_to;
    struct stat info {};
    bool exists = false;
  };
  std::vector<Listing> listings(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    listings[i].leads_to = WherePathLeads(jobs[i].listing);
    listings[i].exists = ::stat(jobs[i].listing.c_str(), &listings[i].info) == 0;
  }
  for (Job& job : jobs) {
    struct stat rom;
    const bool rom_exists = ::stat(job.rom.c_str(), &rom) == 0;
    const std::filesystem::path rom_leads_to = WherePathLeads(job.rom);
    for (std::size_t i = 0; i < jobs.size() && job.listing_of.empty(); ++i) {
      if (&jobs[i] == &job || !jobs[i].taken_by.empty()) continue;
      const bool same = rom_exists && listings[i].exists ? SameFile(rom, listings[i].info)
                                                         : rom_leads_to == listings[i].leads_to;
      if (same) job.listing_of = jobs[i].rom;
    }
  }
}

std::vector<Job> PlanJobs(const CliOptions& options) {
  std::vector<Job> jobs;
  std::unordered_map<std::string, std::string> owners;
  for (const std::string& rom : options.operands) {
    const std::filesystem::path name = std::filesystem::path(rom).filename().replace_extension();
    Job job{rom,
            (std::filesystem::path(options.output_dir) / name).string() +
                std::string(OutputExtension(options.output)),
            {},
            {}};
    const auto [owner, fresh] = owners.try_emplace(job.listing, rom);
    if (!fresh) job.taken_by = owner->second;
    jobs.push_back(std::move(job));
  }
  FindRomsThatAreListings(jobs);
  return jobs;
}

// The batch's workers do no more than a run; a small stack each leaves the
// memory to the runs.
constexpr std::size_t kWorkerStack = 1024 * 1024;

class Batch {
 public:
  // What the batch keeps is taken here, before any run: a small block
  // taken while runs hold memory would keep the heap from shrinking back
  // for the runs after them.
  Batch(const CliOptions& options, std::vector<Job> jobs)
      : options_(options), jobs_(std::move(jobs)) {
    retries_.reserve(jobs_.size());
    last_tries_.reserve(jobs_.size());
  }

  // Runs the jobs on up to `threads` threads at once. A job that fails for
  // want of memory, threads or descriptors while others run goes back to
  // be run again once fewer run; one that fails so while it runs alone
  // among the workers is tried once more on this thread, with no worker
  // left, as one job at a time would run it.
  void Run(unsigned threads) {
    allowed_ = threads;
    if (threads > 1) {
      std::vector<std::unique_ptr<SizedThread>> workers;
      for (unsigned i = 0; i < threads; ++i) {
        try {
          workers.push_back(std::make_unique<SizedThread>(kWorkerStack, [this] { Work(false); }));
        } catch (const std::system_error&) {
          break;  // a process limit: go on with the threads there are
        } catch (const std::bad_alloc&) {
          break;
        }
        std::lock_guard lock(mutex_);
        ++workers_;
      }
    }  // joins the workers
    Work(true);
  }

  bool any_failed() const { return failed_ > 0; }
  std::size_t not_started() const { return not_started_; }
  int output_error() const { return output_error_; }

 private:
  // The next job to run, waiting while as many run as may; false when no
  // job is left (or, for a worker, when there is one worker too many).
  bool Next(bool alone, std::size_t& index) {
    std::unique_lock lock(mutex_);
    while (true) {
      const bool any = !retries_.empty() || next_ < jobs_.size() || (alone && !last_tries_.empty());
      if (any && StopRequested().load(std::memory_order_relaxed)) {
        not_started_ += retries_.size() + last_tries_.size() + (jobs_.size() - next_);
        retries_.clear();
        last_tries_.clear();
        next_ = jobs_.size();
        continue;
      }
      if (!any || (!alone && workers_ > allowed_)) {
        if (!alone) --workers_;
        changed_.notify_all();
        return false;
      }
      if (alone || running_ < allowed_) break;
      changed_.wait(lock);
    }
    std::vector<std::size_t>& queue = !retries_.empty() ? retries_ : last_tries_;
    if (!queue.empty() && (alone || &queue == &retries_)) {
      index = queue.back();
      queue.pop_back();
    } else {
      index = next_++;
    }
    ++running_;
    return true;
  }

  void Work(bool alone) {
    std::size_t index;
    while (Next(alone, index)) {
      std::optional<RunResult> failed;
      try {
        failed = ListOne(jobs_[index]);
      } catch (const std::bad_alloc&) {
        // Short of memory for the request or the result line themselves.
        failed = RunResult{RunStatus::Failed, {}};
      }
      std::lock_guard lock(mutex_);
      --running_;
      if (failed) {
        if (!alone && running_ > 0) {
          retries_.push_back(index);
          allowed_ = std::max(1u, running_);
        } else if (!alone) {
          last_tries_.push_back(index);
        } else {
          PrintFailureLocked(*failed, jobs_[index]);
        }
      }
      changed_.notify_all();
    }
  }

  // Lists one job and prints its line; returns the result of a run that
  // failed for want of resources without printing it, for another try.
  std::optional<RunResult> ListOne(const Job& job) {
    if (!job.taken_by.empty()) {
      Print(stderr, "gbtrox-cli: Not listing the ROM " + QuotedName(job.rom) + ": its listing " +
                        QuotedName(job.listing) + " is the listing of " + QuotedName(job.taken_by));
      return std::nullopt;
    }
    if (!job.listing_of.empty()) {
      Print(stderr, "gbtrox-cli: Not listing the ROM " + QuotedName(job.rom) +
                        ": it is the listing of " + QuotedName(job.listing_of));
      return std::nullopt;
    }
    RunResult result = RunDisassembly(MakeRunRequest(options_, job.rom, job.listing), nullptr);
    if (result.ok()) {
      // With --trace, the summary of each ROM rides on its line.
      Print(stdout, QuotedName(job.rom) + " -> " + QuotedName(job.listing) +
                        (result.summary.empty() ? "" : "; " + result.summary));
    } else if (result.lack_of_resources) {
      return result;
    } else {
      Print(stderr, "gbtrox-cli: " + FailureText(result, job.listing));
    }
    return std::nullopt;
  }

  // The failure of a run that lacked resources even alone; a message too
  // large for the memory left is said without the names.
  void PrintFailureLocked(const RunResult& failed, const Job& job) {
    try {
      const std::string text = failed.message.empty()
                                   ? "Not enough memory to list the ROM " + QuotedName(job.rom)
                                   : FailureText(failed, job.listing);
      PrintLocked(stderr, "gbtrox-cli: " + text);
    } catch (const std::bad_alloc&) {
      ++failed_;
      std::fputs("gbtrox-cli: not enough memory to list a ROM, nor to name it\n", stderr);
    }
  }

  // One whole line at a time, whichever thread prints it.
  void Print(std::FILE* stream, const std::string& line) {
    std::lock_guard lock(mutex_);
    PrintLocked(stream, line);
  }

  void PrintLocked(std::FILE* stream, const std::string& text) {
    if (stream == stderr) ++failed_;
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
                         std::fputc('\n', stream) != EOF;
    if ((std::fflush(stream) != 0 || !written) && stream == stdout && output_error_ == 0) {
      output_error_ = errno != 0 ? errno : EIO;
    }
  }

  const CliOptions& options_;
  const std::vector<Job> jobs_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;                 // the next job never tried
  std::vector<std::size_t> retries_;     // to run again once fewer run
  std::vector<std::size_t> last_tries_;  // to run again on this thread alone
  unsigned running_ = 0;
  unsigned allowed_ = 1;                 // runs at once
  unsigned workers_ = 0;                 // worker threads still taking jobs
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
  // The batch writes files: standard output going away ends none of them,
  // and a write to it that fails is said at the end.
  std::signal(SIGPIPE, SIG_IGN);
  // The buffer of standard output is the program's own (see Batch).
  static char output_buffer[BUFSIZ];
  std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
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
