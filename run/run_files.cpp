#include "run/run_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "run/path_text.h"
#include "run/run_status.h"

namespace gbtrox {

namespace {

constexpr const char* kOpenRom = "Cannot open the ROM";
constexpr const char* kReadRom = "Cannot read the ROM";
constexpr const char* kCreateListing = "Cannot create the listing";
constexpr const char* kWriteListing = "Cannot write the listing";

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

[[noreturn]] void ThrowSameFile() {
  throw RunFailure{RunStatus::SameFile, std::string(kSameFileMessage)};
}

void CheckRomKind(const struct stat& info, const std::string& name) {
  if (S_ISDIR(info.st_mode)) ThrowSystemFailure(kOpenRom, name, EISDIR);
  if (!S_ISREG(info.st_mode)) ThrowFailure(kOpenRom, name, "not a regular file");
}

void CheckRomLength(std::int64_t length, const std::string& name) {
  if (length >= kRomLengthLimit) {
    ThrowFailure("Cannot list the ROM", name,
                 "the file is 2 GiB or larger; ROMs must be smaller than 2 GiB");
  }
}

// A listing named by its path is a file or a device (/dev/null, a
// terminal). A FIFO would hold the run until a reader comes and a socket
// cannot be opened; both are refused as a ROM of their kind is.
void CheckListingKind(const struct stat& info, const std::string& name) {
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    ThrowFailure(kCreateListing, name, "not a regular file");
  }
}

bool StopRequested(const std::atomic<bool>* stop) {
  return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// Reads a stream to its end into an anonymous file in memory, which the run
// then reads like any ROM file.
FileHandle CopyStreamToMemory(int fd, const std::string& name, const std::atomic<bool>* stop) {
  FileHandle copy(KeepOffStandardStreams(::memfd_create("gbtrox-rom", MFD_CLOEXEC)));
  if (!copy.is_open()) ThrowSystemFailure(kReadRom, name, errno);
  constexpr std::size_t kChunk = 64 * 1024;
  const auto chunk = std::make_unique_for_overwrite<char[]>(kChunk);
  std::int64_t total = 0;
  while (true) {
    if (StopRequested(stop)) {
      // No listing yet: stopped_at stays -1.
      throw RunFailure{RunStatus::Stopped, "Stopped while reading the ROM " + QuotedName(name)};
    }
    const ssize_t got = ::read(fd, chunk.get(), kChunk);
    if (got == 0) return copy;
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowSystemFailure(kReadRom, name, errno);
    }
    total += got;
    if (total >= kRomLengthLimit) {
      ThrowFailure("Cannot list the ROM", name,
                   "the stream is 2 GiB or longer; ROMs must be smaller than 2 GiB");
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put =
          ::write(copy.get(), chunk.get() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        // Room in memory (or a file-size limit), not on a disk: never the
        // listing's Disk Full.
        ThrowFailure(kReadRom, name,
                     "cannot hold the stream in memory: " + std::system_category().message(errno));
      }
      done += put;
    }
  }
}

// ENOSPC when a file is created means no room for its entry, or no inode
// left; the second is not a full disk and is said as what it is.
[[noreturn]] void ThrowCreateFailure(const std::string& path, int error) {
  if (error == ENOSPC) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    struct statvfs volume;
    if (::statvfs(folder.c_str(), &volume) == 0 && volume.f_files > 0 && volume.f_ffree == 0) {
      ThrowFailure(kCreateListing, path, "no free inodes left on its file system");
    }
  }
  ThrowSystemFailure(kCreateListing, path, error);
}

}  // namespace

RomFile OpenRom(const RunRequest& request) {
  const std::string& name = request.rom_path;
  RomFile rom;
  if (request.rom_fd >= 0) {
    if (::fstat(request.rom_fd, &rom.info) != 0) ThrowSystemFailure(kReadRom, name, errno);
    if (S_ISDIR(rom.info.st_mode)) ThrowSystemFailure(kReadRom, name, EISDIR);
    if (S_ISREG(rom.info.st_mode)) {
      rom.fd = request.rom_fd;
      rom.length = rom.info.st_size;
    } else {
      rom.owned = CopyStreamToMemory(request.rom_fd, name, request.stop);
      rom.fd = rom.owned.get();
      struct stat copy;
      if (::fstat(rom.fd, &copy) != 0) ThrowSystemFailure(kReadRom, name, errno);
      rom.length = copy.st_size;
    }
    CheckRomLength(rom.length, name);
    return rom;
  }

  // The kind is checked before the open, which would wait for a writer on a
  // FIFO; the open does not wait either, should the name change meanwhile.
  if (::stat(name.c_str(), &rom.info) != 0) ThrowSystemFailure(kOpenRom, name, errno);
  CheckRomKind(rom.info, name);
  rom.owned = FileHandle(
      KeepOffStandardStreams(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)));
  if (!rom.owned.is_open()) ThrowSystemFailure(kOpenRom, name, errno);
  rom.fd = rom.owned.get();
  if (::fstat(rom.fd, &rom.info) != 0) ThrowSystemFailure(kOpenRom, name, errno);
  CheckRomKind(rom.info, name);
  rom.length = rom.info.st_size;
  CheckRomLength(rom.length, name);
  return rom;
}

ListingFile::ListingFile(ListingFile&& other) noexcept
    : owned_(std::move(other.owned_)),
      fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      created_path_(std::exchange(other.created_path_, {})),
      info_(other.info_),
      locked_(std::exchange(other.locked_, false)) {}

ListingFile::~ListingFile() {
  struct stat now;
  if (!created_path_.empty() && ::stat(created_path_.c_str(), &now) == 0 && SameFile(now, info_)) {
    ::unlink(created_path_.c_str());
  }
  if (locked_ && !owned_.is_open()) ::flock(fd_, LOCK_UN);
}

void ListingFile::Start() {
  if (owned_.is_open() && S_ISREG(info_.st_mode) && ::ftruncate(fd_, 0) != 0) {
    ThrowSystemFailure("Cannot empty the listing", name_, errno);
  }
  created_path_.clear();
}

int ListingFile::Close() {
  if (locked_ && !owned_.is_open()) ::flock(fd_, LOCK_UN);
  locked_ = false;
  fd_ = -1;
  return owned_.Close();
}

ListingFile OpenListing(const std::string& path, int fd, const struct stat& rom_info) {
  ListingFile listing;
  listing.name_ = path;
  if (fd >= 0) {
    if (::fstat(fd, &listing.info_) != 0) ThrowSystemFailure(kWriteListing, path, errno);
    listing.fd_ = fd;
  } else {
    // Before the open as well as after: no name for the ROM (a link, another
    // spelling) may get it opened for writing.
    struct stat named;
    if (::stat(path.c_str(), &named) == 0) {
      if (SameFile(named, rom_info)) ThrowSameFile();
      CheckListingKind(named, path);
    }
    // An existing file is opened as it is; a new one is created, so that a
    // run that cannot start removes only what it made itself. O_NONBLOCK:
    // a FIFO put in the name's place meanwhile fails the open rather than
    // waiting for a reader; it is taken off again below.
    constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int opened = ::open(path.c_str(), kFlags);
    bool created = false;
    if (opened < 0 && errno == ENOENT) {
      opened = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
      created = opened >= 0;
      // Made meanwhile by another program, or a dangling symbolic link,
      // which O_EXCL never follows: its target is created as it always was.
      if (opened < 0 && errno == EEXIST) opened = ::open(path.c_str(), kFlags | O_CREAT, 0666);
    }
    if (opened < 0 && errno == ENXIO && ::stat(path.c_str(), &named) == 0) {
      CheckListingKind(named, path);  // a FIFO with no reader, or a socket
    }
    if (opened < 0) ThrowCreateFailure(path, errno);
    listing.owned_ = FileHandle(KeepOffStandardStreams(opened));
    if (!listing.owned_.is_open()) ThrowSystemFailure(kCreateListing, path, errno);
    listing.fd_ = listing.owned_.get();
    if (::fstat(listing.fd_, &listing.info_) != 0) ThrowSystemFailure(kCreateListing, path, errno);
    CheckListingKind(listing.info_, path);
    const int status_flags = ::fcntl(listing.fd_, F_GETFL);
    if (status_flags < 0 || ::fcntl(listing.fd_, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
      ThrowSystemFailure(kCreateListing, path, errno);
    }
    if (created) listing.created_path_ = path;
  }
  if (SameFile(listing.info_, rom_info)) ThrowSameFile();
  if (S_ISREG(listing.info_.st_mode)) {
    if (::flock(listing.fd_, LOCK_EX | LOCK_NB) == 0) {
      listing.locked_ = true;
    } else if (errno == EWOULDBLOCK) {
      ThrowFailure(kWriteListing, path, "another run is writing it");
    }
    // Where the file system has no locks (ENOLCK), the run goes on unlocked.
  }
  return listing;
}

}  // namespace gbtrox
