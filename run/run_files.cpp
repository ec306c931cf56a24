#include "run/run_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <poll.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "base/path_text.h"
#include "base/run_status.h"
#include "symbols/sym_file.h"

namespace gbtrox {

namespace {

constexpr const char* kOpenRom = "Cannot open the ROM";
constexpr const char* kReadRom = "Cannot read the ROM";
constexpr const char* kReadSym = "Cannot read the symbol file";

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

void CheckRomLength(std::int64_t length, const RunRequest& request) {
  if (length >= kRomLengthLimit) {
    ThrowFailure(request.output == OutputKind::HeaderReport ? "Cannot read the cartridge header of"
                                                            : "Cannot list the ROM",
                 request.rom_path, "the file is 2 GiB or larger; ROMs must be smaller than 2 GiB");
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

// A failure of an output: lack of room is the fixed Disk Full failure for
// the listing only; any other output says what failed.
[[noreturn]] void ThrowOutputFailure(const OutputNaming& naming, std::string_view what,
                                     const std::string& path, int error) {
  if (naming.disk_full) ThrowSystemFailure(what, path, error);
  ThrowFailure(what, path, std::system_category().message(error));
}

// ENOSPC when a file is created means no room for its entry, or no inode
// left; the second is not a full disk and is said as what it is.
[[noreturn]] void ThrowCreateFailure(const OutputNaming& naming, const std::string& path,
                                     int error) {
  if (error == ENOSPC) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    struct statvfs volume;
    if (::statvfs(folder.c_str(), &volume) == 0 && volume.f_files > 0 && volume.f_ffree == 0) {
      ThrowFailure(naming.create, path, "no free inodes left on its file system");
    }
  }
  ThrowOutputFailure(naming, naming.create, path, error);
}

// Writes all of text to fd from where it stands; a descriptor handed down
// in non-blocking mode is waited on. Returns errno, or 0.
int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n >= 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int WriteAllAt(int fd, std::string_view text, off_t offset) {
  while (!text.empty()) {
    const ssize_t n = ::pwrite(fd, text.data(), text.size(), offset);
    if (n >= 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      offset += n;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// Reads fd to its end into text, up to kLargestSymFile bytes, looking at
// the stop flag while a stream keeps it waiting.
void ReadSymStream(int fd, const std::string& name, const std::atomic<bool>* stop,
                   std::string& text) {
  constexpr std::size_t kChunk = 64 * 1024;
  while (true) {
    if (StopRequested(stop)) {
      throw RunFailure{RunStatus::Stopped,
                       "Stopped while reading the symbol file " + QuotedName(name)};
    }
    // Into the room reserved for a file of known size, then by chunks.
    const std::size_t had = text.size();
    const std::size_t chunk = text.capacity() - had > 0 ? text.capacity() - had : kChunk;
    text.resize(had + chunk);
    const ssize_t got = ::read(fd, text.data() + had, chunk);
    text.resize(had + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got == 0) return;
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowSystemFailure(kReadSym, name, errno);
    }
    if (text.size() > kLargestSymFile) {
      ThrowFailure(kReadSym, name,
                   "it is larger than " + std::to_string(kLargestSymFile >> 20) + " MiB");
    }
  }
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
    CheckRomLength(rom.length, request);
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
  CheckRomLength(rom.length, request);
  return rom;
}

ListingFile::ListingFile(ListingFile&& other) noexcept
    : owned_(std::move(other.owned_)),
      naming_(other.naming_),
      fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      created_path_(std::exchange(other.created_path_, {})),
      info_(other.info_),
      locked_(std::exchange(other.locked_, false)),
      replaced_content_(other.replaced_content_) {}

ListingFile::~ListingFile() {
  struct stat now;
  if (!created_path_.empty() && ::stat(created_path_.c_str(), &now) == 0 && SameFile(now, info_)) {
    ::unlink(created_path_.c_str());
  }
  if (locked_ && !owned_.is_open()) ::flock(fd_, LOCK_UN);
}

void ListingFile::Start() {
  // An empty file is left as it is: a truncation, even to the size the file
  // has, makes ext4 write the whole listing out when it is closed.
  struct stat now;
  const bool empty = ::fstat(fd_, &now) == 0 && now.st_size == 0;
  if (owned_.is_open() && S_ISREG(info_.st_mode) && !empty) {
    if (::ftruncate(fd_, 0) != 0) {
      ThrowOutputFailure(*naming_, "Cannot empty the listing", name_, errno);
    }
    replaced_content_ = true;
  }
  created_path_.clear();
}

void ListingFile::FailWrite(int error) const {
  ThrowOutputFailure(*naming_, naming_->write, name_, error);
}

void ListingFile::WriteWhole(std::string_view text) {
  if (!owned_.is_open() || !S_ISREG(info_.st_mode)) {
    if (const int error = WriteAll(fd_, text); error != 0) FailWrite(error);
    created_path_.clear();
    return;
  }
  const auto size = static_cast<off_t>(text.size());
  // Where the file system cannot reserve room, the text goes out as it is.
  if (size > 0 && ::fallocate(fd_, 0, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
    FailWrite(errno);
  }
  if (const int error = WriteAllAt(fd_, text, 0); error != 0) FailWrite(error);
  if (::ftruncate(fd_, size) != 0) FailWrite(errno);
  created_path_.clear();
}

int ListingFile::Close() {
  if (locked_ && !owned_.is_open()) ::flock(fd_, LOCK_UN);
  locked_ = false;
  fd_ = -1;
  return owned_.Close();
}

namespace {

// The reason a message gives for an output that is one of the other files.
[[noreturn]] void ThrowIsOtherFile(const OutputNaming& naming, const std::string& path,
                                   const OtherFile& other) {
  if (other.reason.empty()) ThrowSameFile();
  ThrowFailure(naming.create, path, other.reason);
}

void CheckNotOther(const OutputNaming& naming, const std::string& path, const struct stat& info,
                   const std::vector<OtherFile>& others) {
  for (const OtherFile& other : others) {
    if (other.info != nullptr && SameFile(info, *other.info)) ThrowIsOtherFile(naming, path, other);
  }
}

bool IsStream(const struct stat& info) { return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode); }

// Opens path for writing without emptying it: an existing file as it is; a
// new one is created (and created set), so that a run that cannot start
// removes only what it made itself. Checked against the other files before
// the open, so that no name of the ROM (a link, another spelling) gets it
// opened for writing; a FIFO, where refused, is not waited on.
int OpenWithoutEmptying(const std::string& path, const OutputNaming& naming,
                        const std::vector<OtherFile>& others, bool& created) {
  struct stat named;
  if (::stat(path.c_str(), &named) == 0) {
    CheckNotOther(naming, path, named, others);
    if (naming.streams_refused && IsStream(named)) {
      ThrowFailure(naming.create, path, "not a regular file");
    }
  }
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (naming.streams_refused ? O_NONBLOCK : 0);
  int opened = ::open(path.c_str(), flags);
  if (opened < 0 && errno == ENOENT) {
    opened = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    created = opened >= 0;
    // Made meanwhile by another program, or a dangling symbolic link,
    // which O_EXCL never follows: its target is created as it always was.
    if (opened < 0 && errno == EEXIST) opened = ::open(path.c_str(), flags | O_CREAT, 0666);
  }
  if (opened < 0 && errno == ENXIO && naming.streams_refused) {
    ThrowFailure(naming.create, path, "not a regular file");  // a FIFO without a reader
  }
  if (opened < 0) ThrowCreateFailure(naming, path, errno);
  return opened;
}

}  // namespace

ListingFile OpenOutputFile(const std::string& path, int fd, const OutputNaming& naming,
                           const std::vector<OtherFile>& others) {
  ListingFile listing;
  listing.name_ = path;
  listing.naming_ = &naming;
  if (fd >= 0) {
    if (::fstat(fd, &listing.info_) != 0) ThrowOutputFailure(naming, naming.write, path, errno);
    listing.fd_ = fd;
  } else {
    bool created = false;
    const int opened = OpenWithoutEmptying(path, naming, others, created);
    listing.owned_ = FileHandle(KeepOffStandardStreams(opened));
    if (!listing.owned_.is_open()) ThrowOutputFailure(naming, naming.create, path, errno);
    listing.fd_ = listing.owned_.get();
    if (::fstat(listing.fd_, &listing.info_) != 0) {
      ThrowOutputFailure(naming, naming.create, path, errno);
    }
    if (created) listing.created_path_ = path;
    if (naming.streams_refused) {
      if (IsStream(listing.info_)) ThrowFailure(naming.create, path, "not a regular file");
      ::fcntl(listing.fd_, F_SETFL, ::fcntl(listing.fd_, F_GETFL) & ~O_NONBLOCK);
    }
  }
  CheckNotOther(naming, path, listing.info_, others);
  if (S_ISREG(listing.info_.st_mode)) {
    if (::flock(listing.fd_, LOCK_EX | LOCK_NB) == 0) {
      listing.locked_ = true;
    } else if (errno == EWOULDBLOCK) {
      ThrowFailure(naming.write, path, "another run is writing it");
    }
    // Where the file system has no locks (ENOLCK), the run goes on unlocked.
  }
  return listing;
}

ListingFile OpenListing(const std::string& path, int fd, const struct stat& rom_info) {
  return OpenOutputFile(path, fd, kListingNaming, {{&rom_info, {}}});
}

SymText ReadSymText(const RunRequest& request, const RomFile& rom) {
  const std::string& name = request.sym_path;
  SymText sym;
  FileHandle owned;
  int fd = request.sym_fd;
  if (fd < 0) {
    // As the ROM: the kind is checked before the open, which would wait for
    // a writer on a FIFO.
    if (::stat(name.c_str(), &sym.info) != 0) ThrowSystemFailure(kReadSym, name, errno);
    if (S_ISDIR(sym.info.st_mode)) ThrowSystemFailure(kReadSym, name, EISDIR);
    if (!S_ISREG(sym.info.st_mode)) ThrowFailure(kReadSym, name, "not a regular file");
    owned = FileHandle(
        KeepOffStandardStreams(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)));
    if (!owned.is_open()) ThrowSystemFailure(kReadSym, name, errno);
    fd = owned.get();
  }
  if (::fstat(fd, &sym.info) != 0) ThrowSystemFailure(kReadSym, name, errno);
  if (S_ISDIR(sym.info.st_mode)) ThrowSystemFailure(kReadSym, name, EISDIR);
  if (owned.is_open() && !S_ISREG(sym.info.st_mode)) {
    ThrowFailure(kReadSym, name, "not a regular file");
  }
  if (SameFile(sym.info, rom.info)) ThrowFailure(kReadSym, name, "it is the ROM");
  if (S_ISREG(sym.info.st_mode) && static_cast<std::uint64_t>(sym.info.st_size) > kLargestSymFile) {
    ThrowFailure(kReadSym, name,
                 "it is larger than " + std::to_string(kLargestSymFile >> 20) + " MiB");
  }
  // A byte more than the file holds, in which the read finds its end:
  // memory a growing string would take twice over is never touched.
  if (S_ISREG(sym.info.st_mode)) sym.text.reserve(static_cast<std::size_t>(sym.info.st_size) + 1);
  ReadSymStream(fd, name, request.stop, sym.text);
  return sym;
}

}  // namespace gbtrox
