// Opening the files of a run: the ROM for reading, the listing for writing,
// with every check made and every resource taken before anything a user
// already had is changed. Each output of a run goes through here.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The .sym file a run reads, read whole before the listing is touched: by
// its path a regular file only (a FIFO, a device or a folder is refused
// without waiting on it), or request.sym_fd, read to its end looking at
// request.stop. It may not be the ROM, and it may not be larger than a .sym
// file a run writes (kLargestSymFile).
struct SymText {
  std::string text;
  struct stat info {};  // of the file read, for the same-file checks
};
SymText ReadSymText(const RunRequest& request, const RomFile& rom);

// How messages name an output, and what its failures mean.
struct OutputNaming {
  std::string_view create;  // "Cannot create the listing"
  std::string_view write;   // "Cannot write the listing"
  bool disk_full;           // no room is the listing's fixed Disk Full failure
  bool streams_refused;     // a FIFO or a socket by name is refused at once
};
inline constexpr OutputNaming kListingNaming{"Cannot create the listing",
                                             "Cannot write the listing", true, true};
inline constexpr OutputNaming kSymOutputNaming{"Cannot write the symbols",
                                               "Cannot write the symbols", false, true};

// A file an output may not be, and the reason a message gives when it is
// (empty: the fixed failure of the ROM and the listing being one file).
struct OtherFile {
  const struct stat* info;
  std::string_view reason;
};

// An output file (the listing, the written .sym), open for writing and
// locked against other runs, but not yet emptied: a run empties it with
// Start() once it holds everything it needs, or writes it whole at its end
// with WriteWhole().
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
  const struct stat& info() const { return info_; }

  // Empties a listing file the run opened by its path; from here on the run
  // writes it.
  void Start();
  // Whether Start() emptied a file that held something: ext4 and XFS write
  // such a file out whole when it is closed.
  bool replaced_content() const { return replaced_content_; }

  // Puts text into the file in place of what it held: room for the whole
  // text is taken first, then the text goes over the old one and the rest
  // is cut, so the file is never left empty for want of room. A descriptor
  // the caller gave is written from where it stands.
  void WriteWhole(std::string_view text);

  // Unlocks and closes; returns close()'s errno, or 0.
  int Close();

 private:
  friend ListingFile OpenOutputFile(const std::string&, int, const OutputNaming&,
                                    const std::vector<OtherFile>&);
  [[noreturn]] void FailWrite(int error) const;

  FileHandle owned_;
  const OutputNaming* naming_ = &kListingNaming;
  int fd_ = -1;
  std::string name_;
  std::string created_path_;  // set while a file the run created may be removed
  struct stat info_ {};
  bool locked_ = false;
  bool replaced_content_ = false;
};

// Opens (or creates) an output at path, or takes fd when it is not
// negative, after making sure it is none of the other files (by any name:
// it is compared before the open as well as after); a regular file is
// locked for this run alone, and a second run on it fails at once.
ListingFile OpenOutputFile(const std::string& path, int fd, const OutputNaming& naming,
                           const std::vector<OtherFile>& others);

// The listing: an output that may not be the ROM.
ListingFile OpenListing(const std::string& path, int fd, const struct stat& rom_info);

}  // namespace gbtrox
