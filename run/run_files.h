// Opening the files of a run: the ROM for reading, the listing for writing,
// with every check made and every resource taken before anything a user
// already had is changed. Each output of a run goes through here.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "base/file_handle.h"
#include "run/run_request.h"

namespace gbtrox {

// The ROM, open for reading at explicit positions.
struct RomFile {
  FileHandle owned;  // what the run opened; empty when it reads the caller's descriptor
  int fd = -1;
  struct stat info {};  // of the file the user named, for the same-file checks
  std::int64_t length = 0;
};

// Opens the ROM at request.rom_path, or takes request.rom_fd. A path must
// name a regular file: anything else (a FIFO, a device, a folder) is
// refused without waiting on it. A stream descriptor is read to its end
// into memory first, looking at request.stop while it waits.
RomFile OpenRom(const RunRequest& request);

// The listing, open for writing and locked against other runs, but not yet
// emptied: a run empties it with Start() once it holds everything it needs.
class ListingFile {
 public:
  ListingFile() = default;
  ListingFile(ListingFile&&) noexcept;
  ListingFile& operator=(ListingFile&&) = delete;
  ListingFile(const ListingFile&) = delete;
  ListingFile& operator=(const ListingFile&) = delete;
  // Before Start(), a listing the run created itself is removed again.
  ~ListingFile();

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

  // Empties a listing file the run opened by its path; from here on the run
  // writes it.
  void Start();

  // Unlocks and closes; returns close()'s errno, or 0.
  int Close();

 private:
  friend ListingFile OpenListing(const std::string&, int, const struct stat&);

  FileHandle owned_;
  int fd_ = -1;
  std::string name_;
  std::string created_path_;  // set while a file the run created may be removed
  struct stat info_ {};
  bool locked_ = false;
};

// Opens (or creates) the listing at path, or takes fd when it is not
// negative, after making sure it is not the ROM; a regular file is locked
// for this run alone, and a second run on it fails at once.
ListingFile OpenListing(const std::string& path, int fd, const struct stat& rom_info);

}  // namespace gbtrox
