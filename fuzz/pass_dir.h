// A directory for the fuzz targets that run a program's whole pass on real files:
// made once per process under /tmp with a name that is a DOS name of its own (so the
// DOS path of a file there is simply c:\tmp\<name>\<file>), emptied before each run.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fuzz_files {

struct PassDir {
  std::string name;        // its name in /tmp, 8 characters at most
  std::filesystem::path path;

  explicit PassDir(const char* prefix)
      : name(prefix + std::to_string(::getpid() % 100000)), path("/tmp/" + name) {
    std::filesystem::create_directories(path);
  }
  ~PassDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }

  void clear() const {
    for (const auto& e : std::filesystem::directory_iterator(path)) std::filesystem::remove_all(e);
  }
  // The DOS name of a file here, in the small letters the prompts give.
  std::string dos_name(const std::string& file) const { return "c:\\tmp\\" + name + "\\" + file; }

  void write(const std::string& file, const std::string& bytes) const {
    std::ofstream(path / file, std::ios::binary) << bytes;
  }
  bool exists(const std::string& file) const { return std::filesystem::exists(path / file); }
  std::string read(const std::string& file) const {
    std::ifstream in(path / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// The three-digit extension of cutfile `serial` (below 1000).
inline std::string serial_extension(int serial) {
  std::string e = std::to_string(serial);
  return std::string(3 - e.size(), '0') + e;
}

}  // namespace fuzz_files
