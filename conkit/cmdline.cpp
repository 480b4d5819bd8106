// The command line: Linux paths to DOS paths, the help spellings, the version line.
#include "conkit/cmdline.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "conkit/cp437.h"
#include "conkit/dosfs.h"

namespace conkit {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path with every link and every "." and ".." resolved, as the kernel resolves
// them; nothing when a part of it does not exist.
std::optional<std::string> resolved(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

std::optional<std::string> working_directory() {
  std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), std::free);
  if (!cwd || cwd.get()[0] != '/') return std::nullopt;
  return std::string(cwd.get());
}

// The DOS form of a directory (absolute, resolved) and a last name in it (empty for
// the directory itself): relative to the working directory when the directory is it
// or lies below it, else in full from C:\.
std::string dos_form(const std::string& directory, const std::string& last) {
  std::vector<Text> components = dos_components(directory);
  auto cwd = working_directory();
  bool below = cwd && (*cwd == "/" || directory == *cwd || directory.starts_with(*cwd + "/"));
  std::size_t skip = below ? dos_components(*cwd).size() : 0;

  std::vector<std::string> parts;
  for (std::size_t i = skip; i < components.size(); ++i)
    parts.push_back(cp437::to_utf8(components[i]));
  if (!last.empty()) parts.push_back(last);
  std::string dos = below ? "" : "C:\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) dos += '\\';
    dos += parts[i];
  }
  // The working directory itself.
  return dos.empty() ? "." : dos;
}

// The DOS path of a Linux path; nothing when a directory of it does not exist.
std::optional<std::string> dos_path(std::string path) {
  // A closing "/" names a directory: it stays, as a closing "\".
  bool closing = path.size() > 1 && path.back() == '/';
  while (path.size() > 1 && path.back() == '/') path.pop_back();

  auto slash = path.rfind('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string directory =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);

  if (path == "/" || last == "." || last == "..") {
    // The path names a directory as a whole.
    auto real = resolved(path);
    if (!real) return std::nullopt;
    std::string dos = dos_form(*real, "");
    if (closing && !dos.ends_with('\\')) dos += '\\';
    return dos;
  }

  auto real = resolved(directory);
  if (!real || !is_directory(*real)) return std::nullopt;
  std::string name = last;  // a file still to make keeps the name typed
  std::string linux_file = (*real == "/" ? "" : *real) + "/" + last;
  if (exists(linux_file)) {
    auto dos = directory_cache().names(*real).dos_name(last);
    // A directory we may not list still names its own entry.
    if (!dos) dos = DirectoryNames({last}).dos_name(last);
    if (dos) name = cp437::to_utf8(*dos);
  }
  if (closing) name += '\\';
  return dos_form(*real, name);
}

// True when a plain name that exists is also the DOS name that reaches it. With
// a.txt and A.TXT side by side, "A.TXT" is valid but a.txt holds that DOS name, so
// the file named must be given by its alias.
bool names_itself(const std::string& parameter) {
  if (parameter == "." || parameter == "..") return true;
  auto cp = cp437::from_utf8(parameter);
  if (!cp || !is_valid_dos_name(*cp)) return false;
  auto dos = directory_cache().names(".").dos_name(parameter);
  return !dos || *dos == dos_capitals(*cp);
}

}  // namespace

std::string dos_parameter(const std::string& parameter) {
  if (parameter == "--help" || parameter == "-h" || parameter == "/?") return "?";
  if (parameter.find('/') == std::string::npos) {
    // A plain name: only an existing file that its own name does not reach needs
    // its alias.
    if (parameter == "?" || !exists(parameter) || names_itself(parameter))
      return parameter;
  } else if (parameter.front() == '/' && parameter.find('/', 1) == std::string::npos &&
             !exists(parameter)) {
    return parameter;  // a DOS switch, "/B"
  }
  return dos_path(parameter).value_or(parameter);
}

const Identity* program_identity(std::string_view program_name) {
  struct Row {
    std::string_view name;
    const Identity* id;
  };
  const Row programs[] = {
      {"VORNTYPE", &identity::vorntype}, {"VORNSWAP", &identity::vornswap},
      {"VORNCROP", &identity::vorncrop}, {"VORNSEG", &identity::vornseg},
      {"VORNLEAF", &identity::vornleaf}, {"VORNSPAN", &identity::vornspan},
  };
  auto slash = program_name.rfind('/');
  if (slash != std::string_view::npos) program_name.remove_prefix(slash + 1);
  for (const auto& p : programs)
    if (dos_capitals(program_name) == p.name) return p.id;
  return nullptr;
}

std::optional<int> take_command_line(int argc, char** argv, std::vector<std::string>& args) {
  args.clear();
  const Identity* id = argc > 0 ? program_identity(argv[0]) : nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string parameter = argv[i];
    if (parameter == "--version" && id) {
      std::string line = title_line(*id) + "\n";
      std::fputs(line.c_str(), stdout);
      std::fflush(stdout);
      return 0;
    }
    args.push_back(dos_parameter(parameter));
  }
  return std::nullopt;
}

}  // namespace conkit
