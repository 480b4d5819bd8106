// Writes lines of 60 bytes (58 characters and CR LF) through the console kit, for
// the console benchmark: the text mode is set, each line goes out with writeln, and
// the program ends through run_main, so the real platform shows it (terminal mode
// on a terminal, teletype mode otherwise).
//
//   kitwrite [MB]          about MB * 2^20 bytes of lines through the kit (default 100)
//   kitwrite [MB] --emit   the same bytes, CR LF line ends included, straight to
//                          standard output without the kit (the file that cat reads)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "conkit/shell.h"

namespace {

constexpr std::size_t line_bytes = 60;               // text and CR LF
constexpr std::size_t text_bytes = line_bytes - 2;

// Line i is 58 characters of this alphabet starting at i modulo its length, so that
// consecutive lines differ (as a real file's do) and making them costs nothing.
constexpr std::string_view alphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::size_t period = alphabet.size() / 2;

std::string_view line_text(std::size_t i) { return alphabet.substr(i % period, text_bytes); }

struct Options {
  std::size_t lines = 0;
  bool emit = false;
};

Options parse(const std::vector<std::string>& args) {
  double mb = 100;
  Options o;
  for (const auto& a : args) {
    if (a == "--emit") {
      o.emit = true;
    } else {
      char* end = nullptr;
      mb = std::strtod(a.c_str(), &end);
      if (end == a.c_str() || *end != '\0' || mb < 0) {
        std::fprintf(stderr, "usage: kitwrite [MB] [--emit]\n");
        std::exit(2);
      }
    }
  }
  o.lines = std::size_t(mb * 1024 * 1024) / line_bytes;
  return o;
}

int emit(std::size_t lines) {
  std::string buf;
  buf.reserve(1 << 16);
  for (std::size_t i = 0; i < lines; ++i) {
    buf.append(line_text(i));
    buf.append("\r\n");
    if (buf.size() >= (1 << 16) - line_bytes) {
      if (std::fwrite(buf.data(), 1, buf.size(), stdout) != buf.size()) return 1;
      buf.clear();
    }
  }
  if (std::fwrite(buf.data(), 1, buf.size(), stdout) != buf.size()) return 1;
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse(std::vector<std::string>(argv + 1, argv + argc));
  if (o.emit) return emit(o.lines);
  // The arguments are already read; run_main gets only the program's name.
  return conkit::run_main(1, argv, [&](conkit::Console& con, const std::vector<std::string>&) {
    con.set_text_mode();
    for (std::size_t i = 0; i < o.lines; ++i) con.writeln(line_text(i));
  });
}
