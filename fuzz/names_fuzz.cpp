// libFuzzer target: file names. The first byte chooses the part:
// - a typed name: check_file_name against a plain reading of its rules (verdict and
//   message), a valid DOS name passes it, and expand_file_name gives a full path in
//   capitals on a drive, with no empty, "." or ".." component, that expands to itself,
//   whose Linux path (drive C:) is a plain absolute path;
// - the Linux names of a directory: every entry's DOS name is a valid 8.3 name in
//   capitals, unique, and leads back to its entry; a name added later keeps its own
//   name and changes no other entry's;
// - the same names as real files: the command line's DOS form of each file's Linux
//   path is relative to the working directory it lies below, ends in a valid 8.3
//   name, and leads back to that very file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "conkit/cmdline.h"
#include "conkit/cp437.h"
#include "conkit/dosfs.h"
#include "conkit/filenames.h"
#include "fuzz/pass_dir.h"
#include "support/script.h"

namespace {

bool allowed(unsigned char c) {
  return c == 33 || (c >= 35 && c <= 41) || c == 45 || c == 46 || (c >= 48 && c <= 58) ||
         (c >= 64 && c <= 90) || c == 92 || (c >= 95 && c <= 123) || c == 125 || c == 126 ||
         (c >= 128 && c <= 254);
}

// The message of the check, or "" for a valid name.
std::string model_check(std::string_view name) {
  std::size_t sep = name.find_last_of("\\:");
  std::size_t start = sep == std::string_view::npos ? 0 : sep + 1;
  if (name.empty() || start == name.size()) return "NO FILENAME";
  for (char c : name)
    if (!allowed(static_cast<unsigned char>(c)))
      return "CHARACTER " + std::string(1, c) + " NOT ALLOWED IN FILENAME " + std::string(name);
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot < start) dot = std::string_view::npos;
  if (dot != std::string_view::npos && name.size() - dot - 1 > 3)
    return "EXTENSION MUST NOT EXCEED THREE CHARACTERS";
  if ((dot == std::string_view::npos ? name.size() : dot) - start > 8)
    return "FILENAME " + std::string(name) + " TOO LONG";
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  if (name == "." || name == ".." || lower == "clock$")
    return "FILENAME " + std::string(name) + " ILLEGAL";
  return "";
}

// The screen rows that a line written from column 1 of row 1 fills, as row_text gives them.
std::vector<std::string> rows_of(std::string_view line) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < line.size(); at += 80) {
    std::string r(line.substr(at, 80));
    while (!r.empty() && r.back() == ' ') r.pop_back();
    rows.push_back(r);
  }
  return rows;
}

void check_typed_name(std::string_view name) {
  testing_kit::Session s;
  s.text_mode();
  bool valid = conkit::check_file_name(s.con, name);
  std::string message = model_check(name);
  if (valid != message.empty()) std::abort();
  // Control codes in the name move the cursor as it is written: the message then
  // stands on the screen in other places.
  bool plain = std::none_of(name.begin(), name.end(),
                            [](char c) { return c == 7 || c == 8 || c == 10 || c == 13; });
  if (!valid && plain) {
    auto rows = rows_of(message);
    for (std::size_t k = 0; k < rows.size(); ++k)
      if (s.row(int(k) + 1) != rows[k]) std::abort();
  }
  // A valid DOS name passes the check, unless it is one the check calls illegal (CLOCK$).
  if (conkit::is_valid_dos_name(name) && !valid && !message.ends_with(" ILLEGAL")) std::abort();

  conkit::Text full = conkit::expand_file_name(name);
  if (full.size() < 3 || full[0] < 'A' || full[0] > 'Z' || full[1] != ':') std::abort();
  if (full.size() >= 255) return;  // cut at 255 characters: no longer a whole path
  if (std::any_of(full.begin(), full.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    std::abort();
  if (full[2] != '\\') return;  // relative to a removed working directory
  std::string_view rest = std::string_view(full).substr(3);
  if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  for (std::size_t i = 0; !rest.empty() && i <= rest.size();) {
    std::size_t j = std::min(rest.find('\\', i), rest.size());
    std::string_view part = rest.substr(i, j - i);
    if (part.empty() || part == "." || part == "..") std::abort();
    i = j + 1;
  }
  if (conkit::expand_file_name(full) != full) std::abort();
  if (full[0] == 'C') {
    if (auto path = conkit::linux_path(full)) {
      if (path->empty() || (*path)[0] != '/') std::abort();
      if (path->find("//") != std::string::npos || path->find("/./") != std::string::npos ||
          path->find("/../") != std::string::npos)
        std::abort();
    }
  }
}

// The files named by the Linux names given, made in a directory below the working
// directory; each one's command-line form leads back to it.
void check_files(const std::vector<std::string>& given) {
  static fuzz_files::PassDir dir("nm");
  dir.clear();
  for (const auto& name : given) {
    if (name.size() > 255) continue;
    int fd = ::open((dir.path / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    ::close(fd);
  }
  for (const auto& name : given) {
    if (name.size() > 255) continue;
    const std::string linux_file = (dir.path / name).string();
    const std::string dos = conkit::dos_parameter(linux_file);
    // Below the working directory (/tmp): relative, from the directory's own name.
    std::string upper_dir = dir.name;
    for (char& c : upper_dir) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (!dos.starts_with(upper_dir + "\\")) std::abort();
    auto cp = conkit::cp437::from_utf8(dos);
    if (!cp) std::abort();
    std::string_view last = std::string_view(*cp).substr(upper_dir.size() + 1);
    if (!conkit::is_valid_dos_name(last)) std::abort();
    auto back = conkit::host_path(*cp);
    struct stat a {}, b {};
    if (!back || ::stat(back->c_str(), &a) != 0 || ::stat(linux_file.c_str(), &b) != 0 ||
        a.st_ino != b.st_ino || a.st_dev != b.st_dev)
      std::abort();
  }
}

void check_directory(std::string_view bytes, bool files) {
  // Names end at a "/" or a NUL, which no Linux name holds; the last one is added later.
  std::vector<std::string> names;
  std::string name;
  for (char c : bytes) {
    if (c == '/' || c == '\0') names.push_back(name), name.clear();
    else name.push_back(c);
  }
  auto usable = [](const std::string& n) { return !n.empty() && n != "." && n != ".."; };
  std::vector<std::string> given;
  std::set<std::string> seen;
  for (auto& n : names)
    if (usable(n) && seen.insert(n).second) given.push_back(n);
  conkit::DirectoryNames dir(given);
  if (files && given.size() <= 32) check_files(given);

  std::set<conkit::Text> dos_names;
  auto check_entry = [&](const conkit::NameAlias& e) {
    if (!conkit::is_valid_dos_name(e.dos_name)) std::abort();
    if (conkit::dos_capitals(e.dos_name) != e.dos_name) std::abort();
    if (dir.dos_name(e.linux_name) != e.dos_name) std::abort();
    if (dir.linux_name(e.dos_name) != e.linux_name) std::abort();
    if (dir.linux_name(e.linux_name) && !dir.dos_name(*dir.linux_name(e.linux_name))) std::abort();
  };
  if (dir.entries().size() != given.size()) std::abort();
  for (const auto& e : dir.entries()) {
    if (!dos_names.insert(e.dos_name).second) std::abort();
    if (!seen.count(e.linux_name)) std::abort();
    check_entry(e);
  }

  if (!usable(name) || seen.count(name)) return;
  auto before = dir.entries();
  auto kept = [&] {
    for (std::size_t i = 0; i < before.size(); ++i)
      if (dir.entries()[i].linux_name != before[i].linux_name ||
          dir.entries()[i].dos_name != before[i].dos_name)
        return false;
    return true;
  };
  bool added_one = dir.add(name);
  if (dir.entries().size() != before.size() + added_one || !kept()) std::abort();
  if (!added_one) return;
  const auto& added = dir.entries().back();
  // Its own name: the Linux name in code page 437, in capitals.
  auto own = conkit::cp437::from_utf8(name);
  if (added.linux_name != name || !own || added.dos_name != conkit::dos_capitals(*own)) std::abort();
  if (dos_names.count(added.dos_name)) std::abort();
  for (const auto& e : dir.entries()) check_entry(e);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Relative names expand from a directory that is there for the whole run.
  if (::chdir("/tmp") != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) check_directory(bytes, data[0] & 2);
  else if (bytes.size() <= 255) check_typed_name(bytes);
  return 0;
}
