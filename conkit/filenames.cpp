// File names: checks, devices, case, expansion and existence.
#include "conkit/filenames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "conkit/dosfs.h"

namespace conkit {

namespace {

bool allowed_in_name(unsigned char c) {
  return c == 33 || (c >= 35 && c <= 41) || c == 45 || c == 46 || (c >= 48 && c <= 58) ||
         (c >= 64 && c <= 90) || c == 92 || (c >= 95 && c <= 123) || c == 125 || c == 126 ||
         (c >= 128 && c <= 254);
}

constexpr std::array<std::string_view, 13> device_names = {
    "CON", "PRN", "NUL", "LPT1", "LPT2", "LPT3", "LPT4", "COM1", "COM2", "COM3", "COM4", "AUX",
    "CLOCK$"};

bool has_drive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// The current directory of a drive, "C:\WORK" or "X:\"; nothing when the working
// directory has been removed.
std::optional<Text> current_directory_of(char drive) {
  if (is_valid_drive(drive)) return current_directory();
  return Text{drive, ':', '\\'};
}

}  // namespace

bool check_file_name(Console& con, std::string_view name) {
  std::size_t sep = name.find_last_of("\\:");
  std::size_t after = sep == std::string_view::npos ? 0 : sep + 1;  // first character of the name
  if (name.empty() || after == name.size()) {
    con.writeln("NO FILENAME");
    return false;
  }
  for (char c : name)
    if (!allowed_in_name(static_cast<unsigned char>(c))) {
      con.writeln(cat({"CHARACTER ", std::string_view(&c, 1), " NOT ALLOWED IN FILENAME ", name}));
      return false;
    }
  std::size_t dot = name.find_last_of('.');
  bool has_dot = dot != std::string_view::npos && dot >= after;
  if (has_dot && name.size() - dot - 1 > 3) {
    con.writeln("EXTENSION MUST NOT EXCEED THREE CHARACTERS");
    return false;
  }
  if ((has_dot ? dot : name.size()) - after > 8) {
    con.writeln(cat({"FILENAME ", name, " TOO LONG"}));
    return false;
  }
  if (name == "." || name == ".." || to_lower_ascii(name) == "clock$") {
    con.writeln(cat({"FILENAME ", name, " ILLEGAL"}));
    return false;
  }
  return true;
}

bool is_device_name(std::string_view name) {
  Text upper = to_upper_ascii(name);
  for (auto d : device_names)
    if (upper == d) return true;
  return false;
}

bool is_console_name(std::string_view name) { return to_lower_ascii(name) == "con"; }

Text to_lower_ascii(std::string_view text) {
  Text t = clip(text);
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return t;
}

Text to_upper_ascii(std::string_view text) {
  Text t = clip(text);
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return t;
}

namespace {

// The full path of a name; in capitals for the programs to show, or in the case
// given, which is the case a new file gets.
Text expand(std::string_view name, bool capitals) {
  auto finish = [capitals](const Text& t) { return capitals ? to_upper_ascii(t) : t; };
  char drive = dos_drive;
  if (has_drive(name)) {
    drive = to_upper_ascii(name.substr(0, 1))[0];
    name.remove_prefix(2);
  }
  std::string path(name);
  if (path.empty() || path[0] != '\\') {
    auto current = current_directory_of(drive);
    // A removed working directory has no path to put in front: the name stays
    // relative to it ("C:LETTER.TXT"), which no lookup takes for a name elsewhere.
    if (!current) return finish(Text{drive, ':'} + path);
    if (path.empty()) return finish(*current);  // a bare drive
    path = current->substr(2) + "\\" + path;
  }

  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('\\', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  Text full{drive, ':'};
  for (const auto& p : parts) append(full, "\\" + p);
  // A name given with a closing backslash keeps it: it names a directory.
  if (parts.empty() || path.back() == '\\') append(full, '\\');
  return finish(full);
}

}  // namespace

Text expand_file_name(std::string_view name) { return expand(name, true); }

std::optional<std::string> host_path(std::string_view name) {
  if (is_device_name(name)) {
    auto d = find_device(name);
    if (d && d->kind == DeviceKind::linux_device) return d->linux_path;
    return std::nullopt;
  }
  return linux_path(expand(name, false));
}

bool file_exists(std::string_view name) {
  if (is_device_name(name)) return true;
  auto path = host_path(name);
  if (!path) return false;
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return ok;
}

}  // namespace conkit
