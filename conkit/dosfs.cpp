// DOS names on Linux: short names, path resolution, directory search, devices, free
// space and result codes.
#include "conkit/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <utility>

#include "conkit/cp437.h"

namespace conkit {

// ---- Result codes ----

int dos_error(int err, FileStep step, bool on_device) {
  switch (err) {
    case ENOENT:
      return doserr::file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return doserr::path_not_found;
    case EMFILE:
    case ENFILE:
      return doserr::too_many_open_files;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
      return doserr::access_denied;
    case EBADF:
      return doserr::invalid_handle;
    case ENOMEM:
      return doserr::not_enough_memory;
    case EROFS:
      return doserr::write_protected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return doserr::write_error;
    case ENXIO:
    case ENODEV:
      return doserr::drive_not_ready;
    case EIO:
      if (on_device) return doserr::hardware_failure;
      return step == FileStep::write ? doserr::write_error : doserr::read_error;
  }
  // Anything else is a failure of the step as such.
  switch (step) {
    case FileStep::open:
      return doserr::access_denied;
    case FileStep::read:
      return doserr::read_error;
    case FileStep::write:
      return doserr::write_error;
  }
  return doserr::access_denied;
}

namespace {

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_device(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
}

// The directory part of a Linux path: "/" for "/x", "." for "x".
std::string parent_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

int dos_open_error(int err, const std::string& linux_path) {
  if (err == ENOENT)
    return is_directory(parent_of(linux_path)) ? doserr::file_not_found : doserr::path_not_found;
  return dos_error(err, FileStep::open, err == EIO && is_device(linux_path));
}

// ---- Short names ----

namespace {

constexpr std::size_t name_limit = 8;
constexpr std::size_t extension_limit = 3;
constexpr std::size_t alias_name_limit = 6;  // leaves room for "~1"

// Characters a DOS name may hold (the dot only as the separator).
bool is_name_char(unsigned char c) {
  return c == 33 || (c >= 35 && c <= 41) || c == 45 || (c >= 48 && c <= 57) ||
         (c >= 64 && c <= 90) || (c >= 95 && c <= 123) || c == 125 || c == 126 ||
         (c >= 128 && c <= 254);
}

// The letters of code page 437 that have both cases, small and capital: ä Ä, ö Ö,
// å Å, æ Æ, ü Ü, é É, ç Ç, ñ Ñ. The other accented letters have one case only.
constexpr std::array<std::pair<unsigned char, unsigned char>, 8> cp437_letter_pairs = {{
    {132, 142}, {148, 153}, {134, 143}, {145, 146}, {129, 154}, {130, 144}, {135, 128}, {164, 165},
}};

struct CaseTable {
  std::array<char, 256> upper{};
  std::array<bool, 256> capital{};
  CaseTable() {
    for (int c = 0; c < 256; ++c) upper[std::size_t(c)] = char(c);
    for (int c = 'a'; c <= 'z'; ++c) upper[std::size_t(c)] = char(c - 'a' + 'A');
    for (auto [small, big] : cp437_letter_pairs) upper[small] = char(big);
    for (int c = 'A'; c <= 'Z'; ++c) capital[std::size_t(c)] = true;
    for (auto [small, big] : cp437_letter_pairs) capital[big] = true;
  }
};

const CaseTable& case_table() {
  static const CaseTable t;
  return t;
}

char upper(char c) { return case_table().upper[static_cast<unsigned char>(c)]; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// A Linux name in code page 437 capitals, into out (its room used again); false when
// the code page cannot show it. has_capital tells whether it held a capital.
bool fold_name(std::string_view utf8, Text& out, bool& has_capital) {
  out.clear();
  has_capital = false;
  while (!utf8.empty()) {
    auto c = static_cast<unsigned char>(utf8.front());
    std::size_t n = 1;
    if (c >= 0x80) {
      char32_t u;
      int length = cp437::decode_utf8(utf8, u);
      auto code = length > 0 ? cp437::from_unicode(u) : std::nullopt;
      if (!code) return false;
      c = *code;
      n = std::size_t(length);
    }
    has_capital |= case_table().capital[c];
    out.push_back(upper(char(c)));
    utf8.remove_prefix(n);
  }
  return true;
}

// The allowed characters of part of a Linux name in capitals, at most limit of them.
// A character the code page lacks, and each byte that is no UTF-8, counts as "_", so
// that an alias never shows another character than the name has.
Text alias_field(std::string_view utf8, std::size_t limit) {
  Text out;
  while (!utf8.empty() && out.size() < limit) {
    char32_t u;
    int n = cp437::decode_utf8(utf8, u);
    auto code = n > 0 ? cp437::from_unicode(u) : std::nullopt;
    char c = code ? char(*code) : '_';
    utf8.remove_prefix(n > 0 ? std::size_t(n) : 1);
    if (is_name_char(static_cast<unsigned char>(c))) out.push_back(upper(c));
  }
  return out;
}

// The parts an alias is built from: up to six name characters and up to three of
// the last extension ("my.long file.txt" gives MYLONG and TXT).
struct AliasBasis {
  Text name;
  Text ext;
};

AliasBasis alias_basis(std::string_view linux_name) {
  // Leading dots mark hidden files; they carry no part of the name. A dot stands
  // for itself in code page 437 and is never part of a longer UTF-8 character.
  while (!linux_name.empty() && linux_name.front() == '.') linux_name.remove_prefix(1);
  auto dot = linux_name.rfind('.');
  if (dot == std::string_view::npos) return {alias_field(linux_name, alias_name_limit), ""};
  return {alias_field(linux_name.substr(0, dot), alias_name_limit),
          alias_field(linux_name.substr(dot + 1), extension_limit)};
}

// BASIS~N.EXT, the name cut so that the whole stays within 8 characters.
Text make_alias(const AliasBasis& b, int number) {
  std::string digits = std::to_string(number);
  std::size_t room = digits.size() < name_limit ? name_limit - 1 - digits.size() : 0;
  Text alias(b.name.substr(0, room));
  alias.append(1, '~').append(digits);
  if (!b.ext.empty()) alias.append(1, '.').append(b.ext);
  return alias;
}

// A name a listing gives that is no entry of its own.
bool is_special(std::string_view name) {
  return name.empty() || name == "." || name == "..";
}

std::uint32_t name_hash(std::string_view name) {
  auto h = std::uint64_t(std::hash<std::string_view>{}(name));
  return std::uint32_t(h ^ (h >> 32));
}

}  // namespace

bool is_valid_dos_name(std::string_view name) {
  auto dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > name_limit || ext.size() > extension_limit) return false;
  // A trailing dot would vanish in DOS, making the name another one.
  if (dot != std::string_view::npos && ext.empty()) return false;
  auto allowed = [](char c) { return is_name_char(static_cast<unsigned char>(c)); };
  return std::all_of(base.begin(), base.end(), allowed) &&
         std::all_of(ext.begin(), ext.end(), allowed);
}

Text dos_capitals(std::string_view name) {
  Text t(name);
  for (char& c : t) c = upper(c);
  return t;
}

void DirectoryNames::Index::reserve(std::size_t entries) {
  std::size_t size = 16;
  while (size < 2 * entries) size *= 2;
  if (size > slots_.size()) {
    std::vector<std::uint64_t> old(size, 0);
    old.swap(slots_);
    // The hashes kept in the slots place every entry anew without its name.
    for (std::uint64_t slot : old)
      if (slot) slots_[position(std::uint32_t(slot >> 32), [](std::size_t) { return false; })] = slot;
  }
}

// The slot that holds the entry with the name, else the free one where it goes.
template <class Same>
std::size_t DirectoryNames::Index::position(std::uint32_t hash, Same same) const {
  std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    std::uint64_t slot = slots_[at];
    if (slot == 0 || (std::uint32_t(slot >> 32) == hash && same(std::size_t(slot & 0xffffffff) - 1)))
      return at;
  }
}

template <class Same>
std::optional<std::size_t> DirectoryNames::Index::find(std::string_view key, Same same) const {
  if (slots_.empty()) return std::nullopt;
  std::uint64_t slot = slots_[position(name_hash(key), same)];
  if (slot == 0) return std::nullopt;
  return std::size_t(slot & 0xffffffff) - 1;
}

template <class Same>
std::optional<std::size_t> DirectoryNames::Index::insert(std::string_view key, std::size_t entry,
                                                         Same same) {
  reserve(used_ + 1);
  std::uint32_t hash = name_hash(key);
  std::uint64_t& slot = slots_[position(hash, same)];
  if (slot != 0) return std::size_t(slot & 0xffffffff) - 1;
  slot = std::uint64_t(hash) << 32 | std::uint64_t(entry + 1);
  ++used_;
  return std::nullopt;
}

template <class Same>
void DirectoryNames::Index::replace(std::string_view key, std::size_t entry, Same same) {
  std::uint32_t hash = name_hash(key);
  slots_[position(hash, same)] = std::uint64_t(hash) << 32 | std::uint64_t(entry + 1);
}

std::optional<std::size_t> DirectoryNames::find_dos_name(std::string_view dos) const {
  return by_dos_name_.find(dos, [&](std::size_t i) { return entries_[i].dos_name == dos; });
}

std::optional<std::size_t> DirectoryNames::find_folded_name(std::string_view folded) const {
  Text other;
  bool capital;
  return by_folded_name_.find(folded, [&](std::size_t i) {
    return fold_name(entries_[i].linux_name, other, capital) && other == folded;
  });
}

DirectoryNames::DirectoryNames(std::vector<std::string> linux_names) {
  std::sort(linux_names.begin(), linux_names.end());
  linux_names.erase(std::unique(linux_names.begin(), linux_names.end()), linux_names.end());
  std::erase_if(linux_names, [](const std::string& n) { return is_special(n); });
  // Room for the program's own creations (add), so that the first of them does not
  // move a large directory's entries into twice the space.
  constexpr std::size_t room_for_additions = 1024;
  entries_.reserve(linux_names.size() + room_for_additions);
  entries_.resize(linux_names.size());
  for (std::size_t i = 0; i < entries_.size(); ++i)
    entries_[i].linux_name = std::move(linux_names[i]);
  // Given back before the indexes are made: with a large directory both at once would
  // double what the names take.
  std::vector<std::string>().swap(linux_names);
  sorted_ = entries_.size();
  assign_dos_names();
}

void DirectoryNames::assign_dos_names() {
  by_dos_name_.reserve(entries_.size());
  by_folded_name_.reserve(entries_.size());

  // Valid names keep themselves first, so that no alias can take one. Of names that
  // differ only in case, the one in small letters keeps it (the programs turn typed
  // names into small letters, and Linux names mostly are), else the first in byte
  // order. A name the code page cannot show is never valid. In byte order, so the
  // first Linux name that folds to a name is the one the folded index keeps.
  Text folded;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    bool capital;
    if (!fold_name(entries_[i].linux_name, folded, capital)) continue;
    auto same_folded = [&](std::size_t j) {
      Text other;
      bool unused;
      return fold_name(entries_[j].linux_name, other, unused) && other == folded;
    };
    by_folded_name_.insert(folded, i, same_folded);
    if (!is_valid_dos_name(folded)) continue;
    auto same_dos = [&](std::size_t j) { return entries_[j].dos_name == folded; };
    auto keeper = by_dos_name_.insert(folded, i, same_dos);
    if (keeper && capital) continue;
    if (keeper) {
      entries_[*keeper].dos_name.clear();
      by_dos_name_.replace(folded, i, same_dos);
    }
    entries_[i].dos_name = folded;
  }

  // Aliases are numbered in byte order of the Linux names. Each basis remembers its
  // last number, so that a directory full of similar names is numbered without
  // trying every lower number again.
  std::unordered_map<Text, int> last_number;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].dos_name.empty()) continue;
    AliasBasis basis = alias_basis(entries_[i].linux_name);
    int& number = last_number[basis.name + "." + basis.ext];
    while (true) {
      Text alias = make_alias(basis, ++number);
      auto same = [&](std::size_t j) { return entries_[j].dos_name == alias; };
      if (!by_dos_name_.insert(alias, i, same)) {
        entries_[i].dos_name = std::move(alias);
        break;
      }
    }
  }
}

namespace {

// Gives take each Linux name in a directory in turn; false when it cannot be read.
template <class Take>
bool read_names(const std::string& linux_directory, Take take) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(linux_directory.c_str()), ::closedir);
  if (!dir) return false;
  while (const dirent* e = ::readdir(dir.get())) take(std::string_view(e->d_name));
  return true;
}

// The Linux names in a directory, nothing when it cannot be read.
std::optional<std::vector<std::string>> read_names(const std::string& linux_directory) {
  std::vector<std::string> names;
  if (!read_names(linux_directory, [&](std::string_view name) { names.emplace_back(name); }))
    return std::nullopt;
  return names;
}

// Whether a directory read afresh holds exactly the entries of names, looking at each
// name without keeping it; nothing when the directory cannot be read.
std::optional<bool> still_holds(const std::string& linux_directory, const DirectoryNames& names) {
  // Names in a listing are unique: as many, each of them kept, is the same set.
  std::size_t count = 0;
  bool same = true;
  bool readable = read_names(linux_directory, [&](std::string_view name) {
    if (!same || is_special(name)) return;
    same = names.dos_name(name).has_value();
    ++count;
  });
  if (!readable) return std::nullopt;
  return same && count == names.entries().size();
}

}  // namespace

DirectoryNames DirectoryNames::read(const std::string& linux_directory) {
  return DirectoryNames(read_names(linux_directory).value_or(std::vector<std::string>{}));
}

std::optional<Text> DirectoryNames::dos_name(std::string_view linux_name) const {
  auto sorted_end = entries_.begin() + std::ptrdiff_t(sorted_);
  auto it =
      std::lower_bound(entries_.begin(), sorted_end, linux_name,
                       [](const NameAlias& e, std::string_view n) { return e.linux_name < n; });
  if (it != sorted_end && it->linux_name == linux_name) return it->dos_name;
  if (added_.empty()) return std::nullopt;
  auto found = added_.find(std::string(linux_name));
  if (found == added_.end()) return std::nullopt;
  return entries_[found->second].dos_name;
}

bool DirectoryNames::add(const std::string& linux_name) {
  // A name that is its own DOS name and meets no other entry's, in either index,
  // leaves every other entry's DOS name as a fresh reading would give it: valid
  // names come first there, and no alias was this name.
  Text dos;
  bool capital;
  if (!fold_name(linux_name, dos, capital) || !is_valid_dos_name(dos)) return false;
  if (find_dos_name(dos) || find_folded_name(dos)) return false;
  std::size_t i = entries_.size();
  entries_.push_back({linux_name, dos});
  by_dos_name_.insert(dos, i, [](std::size_t) { return false; });
  by_folded_name_.insert(dos, i, [](std::size_t) { return false; });
  added_.emplace(linux_name, i);
  return true;
}

std::optional<std::string> DirectoryNames::linux_name(std::string_view dos_component) const {
  // A DOS name first: the programs turn names into small letters, and with LETTER.TXT
  // and letter.txt side by side the listed name LETTER~1.TXT must still reach its own
  // file. DOS names are unique in a directory.
  Text folded = dos_capitals(dos_component);
  if (auto i = find_dos_name(folded)) return entries_[*i].linux_name;
  std::string utf8 = cp437::to_utf8(dos_component);
  if (dos_name(utf8)) return utf8;
  if (auto i = find_folded_name(folded)) return entries_[*i].linux_name;
  return std::nullopt;
}

// ---- The cache of directories ----

namespace {

// File systems stamp a change with the kernel's coarse clock, which moves once a
// tick: a change made after a read carries a change time no earlier than that
// clock showed at the read (later, where the kernel gives a finer stamp). The read
// is timed by the same clock, so a change time more than a tick before it (the tick
// spares the moment the clock moves) always moves when the directory changes again.
// File systems that keep whole seconds (or two, as FAT) round down.
constexpr std::int64_t coarse_margin_ns = 2'100'000'000;

std::int64_t nanoseconds(const timespec& t) {
  return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t coarse_clock_ns() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return nanoseconds(now);
}

std::int64_t coarse_tick_ns() {
  timespec tick{};
  // A kernel that cannot tell is given the longest tick Linux has (HZ=100).
  if (::clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0 || nanoseconds(tick) <= 0) return 10'000'000;
  return nanoseconds(tick);
}

}  // namespace

DirectoryCache::DirectoryCache(Clock clock, std::int64_t tick_ns)
    : clock_(clock ? std::move(clock) : Clock(coarse_clock_ns)),
      tick_ns_(tick_ns > 0 ? tick_ns : coarse_tick_ns()) {}

bool DirectoryCache::stamp_of(const std::string& linux_directory, Stamp& stamp) {
  struct stat st;
  if (::stat(linux_directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  stamp = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
           nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
  return true;
}

const DirectoryNames& DirectoryCache::names(const std::string& linux_directory) {
  // The clock before the stamp: a change during the read then counts as after it.
  std::int64_t read_time = clock_();
  Stamp stamp;
  if (!stamp_of(linux_directory, stamp)) return unreadable_;

  auto found = entries_.find({stamp.device, stamp.inode});
  bool known = found != entries_.end();
  if (known && found->second.settled && found->second.stamp == stamp) return found->second.names;

  // A directory as the program's own last creation left it is as settled as that
  // creation made it (see note_created): reading it again shows what came before.
  bool as_left = known && found->second.own_stamp && found->second.stamp == stamp;
  ++reads_;
  ++reads_of_[linux_directory];
  // A directory read again only because its last change was recent mostly holds
  // what it held: finding that out costs a look at each name, naming all of them
  // afresh (sorting, aliases, indexes) many times more. Only a changed one is read
  // once more to be named.
  auto unchanged = known ? still_holds(linux_directory, found->second.names) : false;
  if (!unchanged) return unreadable_;
  std::optional<std::vector<std::string>> names;
  if (!*unchanged && !(names = read_names(linux_directory))) return unreadable_;
  // A program visits few directories; a long run through many starts afresh.
  constexpr std::size_t most_directories = 64;
  if (!known && entries_.size() >= most_directories) entries_.clear();

  Entry& e = entries_[{stamp.device, stamp.inode}];
  e.stamp = stamp;
  bool whole_seconds = stamp.ctime_ns % 1'000'000'000 == 0 && stamp.mtime_ns % 1'000'000'000 == 0;
  e.settled =
      as_left || stamp.ctime_ns < read_time - (whole_seconds ? coarse_margin_ns : tick_ns_);
  e.own_stamp = as_left;
  if (names) {
    // The old names go before the new ones are made: a large directory's would
    // otherwise take its room twice.
    e.names = DirectoryNames(std::vector<std::string>{});
    e.names = DirectoryNames(std::move(*names));
    ++namings_;
    ++namings_of_[linux_directory];
  }
  return e.names;
}

bool DirectoryCache::was_current(const std::string& linux_directory) {
  Stamp stamp;
  if (!stamp_of(linux_directory, stamp)) return false;
  auto found = entries_.find({stamp.device, stamp.inode});
  return found != entries_.end() && stamp == found->second.stamp;
}

void DirectoryCache::note_created(const std::string& linux_directory, const std::string& linux_name,
                                  bool was_current) {
  // The stamp after the creation; a directory that is gone, or another one now,
  // holds nothing of what is kept.
  Stamp stamp;
  if (!stamp_of(linux_directory, stamp)) return;
  auto found = entries_.find({stamp.device, stamp.inode});
  if (found == entries_.end()) return;
  Entry& e = found->second;
  // An open of a file that was there already changes no entry.
  if (was_current && e.names.dos_name(linux_name)) return;
  // The new stamp is trusted as far as what was kept was: a stat that has seen a
  // change time makes the kernel (since Linux 6.13, on its common file systems)
  // stamp the next change with a newer one, so a later change by another process
  // still shows. Only a change made by another process between the creation and
  // this stat, in the same tick of the clock, would go unseen. What was kept before
  // it unsettled is read once more at the next lookup, and is settled then.
  if (!was_current || !e.names.add(linux_name)) {
    entries_.erase(found);
    return;
  }
  e.stamp = stamp;
  e.own_stamp = true;
}

DirectoryCache& directory_cache() {
  // Never destroyed: freeing the names of a large directory one by one at the end
  // would only cost time.
  static DirectoryCache& cache = *new DirectoryCache;
  return cache;
}

// ---- Paths ----

bool is_valid_drive(char letter) {
  return upper(letter) == dos_drive;
}

namespace {

std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    auto at = s.find(separator);
    if (!s.substr(0, at).empty()) parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

void join(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
}

// The working directory as Linux names it; nothing when it has been removed (or
// cannot be named otherwise).
std::optional<std::string> working_directory() {
  std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), std::free);
  // A removed directory gives an error, or on older systems a name marked
  // "(unreachable)" that does not start at the root.
  if (!cwd || cwd.get()[0] != '/') return std::nullopt;
  return std::string(cwd.get());
}

}  // namespace

std::vector<Text> dos_components(std::string_view absolute_linux_path) {
  std::vector<Text> dos;
  std::string linux = "/";
  for (auto component : split(absolute_linux_path, '/')) {
    auto name = directory_cache().names(linux).dos_name(component);
    // A directory we may not list still names its own component.
    if (!name) name = DirectoryNames({std::string(component)}).dos_name(component);
    dos.push_back(name.value_or(""));
    join(linux, component);
  }
  return dos;
}

std::optional<Text> current_directory() {
  auto cwd = working_directory();
  if (!cwd) return std::nullopt;
  Text dos = "C:\\";
  bool first = true;
  for (const Text& name : dos_components(*cwd)) {
    if (!first) append(dos, '\\');
    append(dos, name);
    first = false;
  }
  return dos;
}

std::optional<std::string> linux_path(std::string_view dos_path) {
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    if (!is_valid_drive(dos_path[0])) return std::nullopt;
    dos_path.remove_prefix(2);
  }
  if (dos_path.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    return std::nullopt;

  bool absolute = !dos_path.empty() && dos_path.front() == '\\';
  // Below a removed working directory nothing can be found or made; the kernel would
  // say "not found" for a file, but the path itself is what is missing.
  if (!absolute && !working_directory()) return std::nullopt;
  std::string path = absolute ? "/" : "";
  bool matching = true;
  for (auto component : split(dos_path, '\\')) {
    // As on DOS, "README." is README: an empty extension is no extension.
    if (component.size() > 1 && component.back() == '.' && component != ".." &&
        component.find('.') == component.size() - 1)
      component.remove_suffix(1);
    std::optional<std::string> name;
    if (matching && component != "." && component != "..")
      name = directory_cache().names(path.empty() ? "." : path).linux_name(component);
    // Past a component that names nothing there is nothing to match, and a new
    // file gets the name in the case the program gave it.
    if (!name && component != "." && component != "..") matching = false;
    join(path, name ? *name : cp437::to_utf8(component));
  }
  if (path.empty()) return std::string(".");
  if (dos_path.ends_with('\\') && !path.ends_with('/')) path.push_back('/');
  return path;
}

// ---- Directory search ----

namespace {

using Fcb = std::array<char, 11>;

// A name or a mask in the 8 + 3 form of a DOS directory entry.
Fcb fcb_form(std::string_view s, bool is_mask) {
  Fcb f;
  f.fill(' ');
  if (!is_mask && (s == "." || s == "..")) {
    std::copy(s.begin(), s.end(), f.begin());
    return f;
  }
  auto fill_field = [&](std::string_view part, std::size_t start, std::size_t width) {
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
      if (is_mask && part[i] == '*') {
        std::fill(f.begin() + long(start + i), f.begin() + long(start + width), '?');
        return;
      }
      f[start + i] = upper(part[i]);
    }
  };
  auto dot = s.find('.');
  fill_field(s.substr(0, dot), 0, name_limit);
  if (dot != std::string_view::npos) fill_field(s.substr(dot + 1), name_limit, extension_limit);
  return f;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

DirEntry describe(const std::string& linux_file, Text dos_name, bool hidden) {
  DirEntry e{std::move(dos_name), 0, 0};
  struct stat st;
  // A dangling symbolic link is listed as the link itself.
  if (::stat(linux_file.c_str(), &st) != 0 && ::lstat(linux_file.c_str(), &st) != 0) return e;
  if (S_ISDIR(st.st_mode))
    e.attributes |= attr_directory;
  else
    e.size = std::int64_t(st.st_size);
  if (::faccessat(AT_FDCWD, linux_file.c_str(), W_OK, AT_EACCESS) != 0)
    e.attributes |= attr_read_only;
  if (hidden) e.attributes |= attr_hidden;
  return e;
}

}  // namespace

bool mask_matches(std::string_view mask, std::string_view dos_name) {
  Fcb m = fcb_form(mask, true);
  Fcb n = fcb_form(dos_name, false);
  for (std::size_t i = 0; i < m.size(); ++i)
    if (m[i] != '?' && m[i] != n[i]) return false;
  return true;
}

std::vector<DirEntry> search_linux_directory(const std::string& linux_directory,
                                             std::string_view mask) {
  std::vector<DirEntry> found;
  struct stat dir, root;
  auto names = read_names(linux_directory);
  if (!names || ::stat(linux_directory.c_str(), &dir) != 0) return found;

  // DOS gives every directory but the root the entries "." and ".."; they are
  // DOS's own and so are not hidden.
  if (::stat("/", &root) == 0 && !same_file(dir, root)) {
    for (std::string_view special : {".", ".."}) {
      if (!mask_matches(mask, special)) continue;
      std::string path = linux_directory;
      join(path, special);
      found.push_back(describe(path, Text(special), false));
    }
  }

  auto entries = DirectoryNames(std::move(*names)).entries();
  std::sort(entries.begin(), entries.end(),
            [](const NameAlias& a, const NameAlias& b) { return a.dos_name < b.dos_name; });
  for (const auto& e : entries) {
    if (!mask_matches(mask, e.dos_name)) continue;
    std::string path = linux_directory;
    join(path, e.linux_name);
    found.push_back(describe(path, e.dos_name, e.linux_name.front() == '.'));
  }
  return found;
}

std::vector<DirEntry> search_directory(std::string_view dos_directory, std::string_view mask) {
  auto dir = linux_path(dos_directory);
  if (!dir) return {};
  return search_linux_directory(*dir, mask);
}

// ---- Disk space ----

DiskSpace disk_space(std::string_view dos_directory) {
  auto dir = linux_path(dos_directory);
  bool on_drive = !dos_directory.empty() && (dos_directory.size() < 2 || dos_directory[1] != ':' ||
                                             is_valid_drive(dos_directory[0]));
  if (!dir && !on_drive) return {};
  // A path no Linux name can hold still lies on the drive, whose root is "/".
  std::string path = dir ? *dir : std::string("/");
  struct statvfs fs;
  // A directory that does not exist lies on the file system of its nearest ancestor.
  while (::statvfs(path.c_str(), &fs) != 0) {
    if (path == "/" || path == ".") return {};
    path = parent_of(path);
  }
  auto bytes = [](std::uint64_t blocks, std::uint64_t size) {
    constexpr auto most = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    return size != 0 && blocks > most / size ? std::int64_t(most) : std::int64_t(blocks * size);
  };
  return {bytes(fs.f_bavail, fs.f_frsize), bytes(fs.f_blocks, fs.f_frsize)};
}

// ---- Devices ----

std::optional<Device> find_device(std::string_view name) {
  struct Row {
    std::string_view name;
    DeviceKind kind;
    std::string_view path;
  };
  static constexpr Row devices[] = {
      {"CON", DeviceKind::console, ""},
      {"PRN", DeviceKind::printer, ""},
      {"LPT1", DeviceKind::printer, ""},
      {"LPT2", DeviceKind::linux_device, "/dev/lp1"},
      {"LPT3", DeviceKind::linux_device, "/dev/lp2"},
      {"LPT4", DeviceKind::linux_device, "/dev/lp3"},
      {"NUL", DeviceKind::linux_device, "/dev/null"},
      {"AUX", DeviceKind::linux_device, "/dev/ttyS0"},
      {"COM1", DeviceKind::linux_device, "/dev/ttyS0"},
      {"COM2", DeviceKind::linux_device, "/dev/ttyS1"},
      {"COM3", DeviceKind::linux_device, "/dev/ttyS2"},
      {"COM4", DeviceKind::linux_device, "/dev/ttyS3"},
      {"CLOCK$", DeviceKind::clock, ""},
  };
  for (const auto& d : devices)
    if (equal_ignoring_case(d.name, name)) return Device{d.kind, std::string(d.path)};
  return std::nullopt;
}

}  // namespace conkit
