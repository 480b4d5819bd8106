// DOS names on Linux: drive C: over the root directory, short names, directory search,
// devices, free space, and the DOS result codes of file operations.
//
// Names on the DOS side are code page 437 bytes, on the Linux side UTF-8. Every
// directory entry has a DOS name of at most 8 + 3 characters: its own name in
// capitals when that is a valid DOS name, else an alias such as LONGFI~1.TXT,
// numbered in byte order of the Linux names so that it stays the same while the
// directory does. Sizes are 64-bit throughout.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "conkit/text.h"

namespace conkit {

// DOS result codes of file operations; 0 is success.
namespace doserr {
inline constexpr int file_not_found = 2;
inline constexpr int path_not_found = 3;
inline constexpr int too_many_open_files = 4;
inline constexpr int access_denied = 5;
inline constexpr int invalid_handle = 6;
inline constexpr int not_enough_memory = 8;
inline constexpr int read_error = 100;
inline constexpr int write_error = 101;
inline constexpr int file_not_open = 103;
inline constexpr int write_protected = 150;
inline constexpr int drive_not_ready = 152;
inline constexpr int hardware_failure = 162;
}  // namespace doserr

// The step of a file operation that failed.
enum class FileStep { open, read, write };

// The DOS code for the errno value err in a step; on_device marks an I/O error of a
// device (hardware failure) rather than of a disk file (read or write error).
int dos_error(int err, FileStep step, bool on_device = false);

// The DOS code for a failed open() of linux_path: ENOENT is "file not found" when the
// directory exists and "path not found" when it does not.
int dos_open_error(int err, const std::string& linux_path);

// The one valid drive letter; its root is the Linux root directory.
inline constexpr char dos_drive = 'C';

// True for the letter of the one drive, in either case.
bool is_valid_drive(char letter);

// The working directory the DOS way, "C:\HOME\ANN\WORK", each component by its DOS
// name; "C:\" for the root. Nothing when the working directory has been removed: it
// has no path any more, and no other directory may stand in for it.
std::optional<Text> current_directory();

// The DOS names of the components of an absolute Linux path, from the root on
// (/home/ann/old-letters gives HOME, ANN, OLD-LE~1).
std::vector<Text> dos_components(std::string_view absolute_linux_path);

// The Linux path of a DOS path ("C:\WORK\LETTER.TXT", any case). Each component is
// matched against its directory's entries: by DOS name, then by exact Linux name,
// then by Linux name without regard to case; from the first that matches nothing
// on, components keep the case given. A path without "\" after the drive is relative
// to the working directory. Nothing for another drive, for a name that no Linux path
// can hold ("/" or NUL in it), or for a relative path when the working directory
// has been removed.
std::optional<std::string> linux_path(std::string_view dos_path);

// True when a name (code page 437) is a DOS name of 1 to 8 characters with an
// optional extension of 1 to 3, all of them allowed; case does not matter.
bool is_valid_dos_name(std::string_view name);

// A DOS name in capitals: a to z and the code page 437 letters that have both
// cases (code 132, "ä", becomes 142, "Ä").
Text dos_capitals(std::string_view name);

// One directory entry's two names.
struct NameAlias {
  std::string linux_name;  // UTF-8, as on disk
  Text dos_name;           // 8.3 in code page 437, capitals
};

// The DOS names of one directory, both ways.
class DirectoryNames {
 public:
  // From the entries' Linux names, in any order ("." and ".." are left out).
  explicit DirectoryNames(std::vector<std::string> linux_names);

  // The entries of a Linux directory; none when it cannot be read.
  static DirectoryNames read(const std::string& linux_directory);

  // The DOS name of the entry linux_name, if the directory holds it.
  std::optional<Text> dos_name(std::string_view linux_name) const;

  // The entry that a DOS component (code page 437) names: the entry of that DOS
  // name, else the exact Linux name, else the first in byte order whose Linux name
  // matches ignoring case.
  std::optional<std::string> linux_name(std::string_view dos_component) const;

  // Every entry, in byte order of the Linux names; the names added since come last.
  const std::vector<NameAlias>& entries() const { return entries_; }

  // Adds a new entry whose Linux name is a valid DOS name that no entry's DOS name
  // or Linux name (ignoring case) already takes, so that it keeps its name and no
  // other entry's name changes; false (nothing added) otherwise.
  bool add(const std::string& linux_name);

 private:
  // Entry numbers by a name, in an open table that keeps each name's hash beside its
  // entry: naming a large directory then allocates nothing per entry.
  class Index {
   public:
    void reserve(std::size_t entries);
    // The entry whose name is key; same(entry) tells whether an entry's name is key,
    // and is asked only of entries whose name has key's hash.
    template <class Same>
    std::optional<std::size_t> find(std::string_view key, Same same) const;
    // Files entry under key when no entry has that name, else gives the one that has.
    template <class Same>
    std::optional<std::size_t> insert(std::string_view key, std::size_t entry, Same same);
    // Files entry in the place of the one that has the same name.
    template <class Same>
    void replace(std::string_view key, std::size_t entry, Same same);

   private:
    template <class Same>
    std::size_t position(std::uint32_t hash, Same same) const;
    std::vector<std::uint64_t> slots_;  // hash << 32 | entry + 1; 0 is free
    std::size_t used_ = 0;
  };

  std::optional<std::size_t> find_dos_name(std::string_view dos) const;
  std::optional<std::size_t> find_folded_name(std::string_view folded) const;
  void assign_dos_names();

  std::vector<NameAlias> entries_;
  std::size_t sorted_ = 0;  // entries_ up to here are in byte order; add() appends
  std::unordered_map<std::string, std::size_t> added_;  // Linux name -> its entry
  // So that a lookup costs no pass over a large directory: entries by DOS name, and
  // by Linux name in code page 437 capitals (the first in byte order).
  Index by_dos_name_;
  Index by_folded_name_;
};

// What was read of directories, kept while each is unchanged, so that looking up a
// name in a large directory does not read and name the whole directory every time.
// A directory is kept once, whatever path names it ("." and its full path).
// A directory counts as unchanged while its device, inode, size, modification and
// change times are those seen when it was read; and only once its change time lies
// far enough before that read that a later change cannot carry the same time stamp.
class DirectoryCache {
 public:
  // The clock file systems stamp changes with, in nanoseconds since 1970, and its
  // tick (the kernel's coarse clock by default); tests give their own.
  using Clock = std::function<std::int64_t()>;
  explicit DirectoryCache(Clock clock = {}, std::int64_t tick_ns = 0);

  // The names of a Linux directory ("." and relative paths are taken as they are);
  // none when it cannot be read. Valid until the next call: use it at once.
  const DirectoryNames& names(const std::string& linux_directory);

  // How many times a directory was read: a measure for tests and benchmarks.
  std::uint64_t reads() const { return reads_; }
  // How many of those reads found other entries than were kept, so that the
  // directory was named afresh (the costly part in a large directory); a read that
  // only confirms what is kept names nothing.
  std::uint64_t namings() const { return namings_; }
  std::uint64_t namings(const std::string& linux_directory) const {
    auto found = namings_of_.find(linux_directory);
    return found == namings_of_.end() ? 0 : found->second;
  }
  // The same for one directory, named as in names().
  std::uint64_t reads(const std::string& linux_directory) const {
    auto found = reads_of_.find(linux_directory);
    return found == reads_of_.end() ? 0 : found->second;
  }

  // The program's own creations, added as it makes them, so that making many files
  // does not mean reading a large directory again after each. Before creating,
  // was_current(directory) tells whether what is kept of it is current; after,
  // note_created adds the new entry when it was and the name takes no other's
  // place, and takes the directory's new stamp; otherwise what is kept is dropped.
  bool was_current(const std::string& linux_directory);
  void note_created(const std::string& linux_directory, const std::string& linux_name,
                    bool was_current);

  void clear() { entries_.clear(); }

 private:
  struct Stamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, mtime_ns = 0, ctime_ns = 0;
    bool operator==(const Stamp&) const = default;
  };
  static bool stamp_of(const std::string& linux_directory, Stamp& stamp);
  struct Entry {
    Stamp stamp;
    bool settled = false;  // changes after the read will show in the stamp
    bool own_stamp = false;  // the stamp is the one the program's own creation left
    DirectoryNames names{std::vector<std::string>{}};
  };
  Clock clock_;
  std::int64_t tick_ns_;
  // By device and inode.
  std::map<std::pair<std::uint64_t, std::uint64_t>, Entry> entries_;
  DirectoryNames unreadable_{std::vector<std::string>{}};
  std::uint64_t reads_ = 0;
  std::uint64_t namings_ = 0;
  std::unordered_map<std::string, std::uint64_t> reads_of_;
  std::unordered_map<std::string, std::uint64_t> namings_of_;
};

// The cache that the path functions of this process share.
DirectoryCache& directory_cache();

// Attribute bits of a found entry, as DOS gives them (never system, volume label
// or archive).
inline constexpr std::uint8_t attr_read_only = 1;
inline constexpr std::uint8_t attr_hidden = 2;
inline constexpr std::uint8_t attr_directory = 16;

// One entry found by a directory search.
struct DirEntry {
  Text name;  // DOS name: "LETTER.TXT", "LONGFI~1", "." or ".."
  std::uint8_t attributes = 0;
  std::int64_t size = 0;  // bytes; 0 for a directory
};

// True when the DOS name matches the mask in the way of DOS: name and extension
// padded to 8 and 3, "?" matches any character or the padding, "*" fills the rest
// of its field with "?"; "*.*" matches every name, "*" only names without extension.
bool mask_matches(std::string_view mask, std::string_view dos_name);

// Find first / find next: the entries of a DOS directory ("C:\WORK\") that match
// mask. Outside the root "." and ".." come first, then the entries in byte order of
// their DOS names. Nothing for an invalid drive or a directory that cannot be read.
std::vector<DirEntry> search_directory(std::string_view dos_directory, std::string_view mask);

// The same search in a directory given by its Linux path.
std::vector<DirEntry> search_linux_directory(const std::string& linux_directory,
                                             std::string_view mask);

// Free bytes (for the user who runs the program) and whole size of a file system.
struct DiskSpace {
  std::int64_t free_bytes = -1;
  std::int64_t total_bytes = -1;
};

// The space of the file system holding a DOS directory (its nearest existing
// ancestor when it does not exist); -1 and -1 for an invalid drive.
DiskSpace disk_space(std::string_view dos_directory);

// The kinds of DOS devices.
enum class DeviceKind {
  console,       // CON: the screen and the keyboard
  printer,       // PRN, LPT1: the printer port, opened elsewhere
  linux_device,  // a Linux device file (NUL, AUX, LPT2..4, COM1..4)
  clock,         // CLOCK$: has no Linux device and cannot be opened
};

struct Device {
  DeviceKind kind;
  std::string linux_path;  // for linux_device only
};

// The device that a whole name stands for, in any letter case; nothing for other
// names (C:\CON and CON.TXT are ordinary files).
std::optional<Device> find_device(std::string_view name);

}  // namespace conkit
