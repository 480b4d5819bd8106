// vornrender: renders a print stream (a VORN_LPT1 capture file, or any raw print
// file) as one of VORNTYPE's five printers would print it, to a PDF and on request
// to PNGs. The printer port's "pdf:FILE" setting runs it on the bytes of a run.
//
// Choices:
// - Without --printer the model is found from each initialisation that VORNTYPE
//   sends; a stream without one prints as a plain 10-pitch code page 437 printer.
// - Without -o the PDF goes beside the input, its extension replaced by .pdf.
// - SIGINT, SIGTERM and SIGHUP are held back while files are written, and looked
//   at after every sheet: the work stops, the temporary files are removed, and the
//   signal then ends the program. Nothing half written is left.
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "vprint/render.h"

namespace {

constexpr std::string_view help_text =
    "Usage: vornrender [OPTION]... FILE\n"
    "Renders the print stream in FILE (a VORN_LPT1 capture, or any raw print file; - is\n"
    "standard input) as VORNTYPE's printers would print it, as a PDF.\n"
    "\n"
    "  --printer B|D|H|G|L  the printer: Brother, Diconix 150, HP PaintJet, Gabriele 8008,\n"
    "                       LA50 (default: found from each initialisation in the stream;\n"
    "                       without one a plain 10 characters per inch printer)\n"
    "  --paper a4|letter    the paper (default a4)\n"
    "  --png DIR            one PNG per sheet at 100 dots per inch in DIR as well\n"
    "                       (page-0001.png, ...)\n"
    "  -o FILE              the PDF to write (default: FILE with the extension .pdf)\n"
    "  --help               this help\n"
    "  --version            the version\n"
    "\n"
    "The exit status is 0 when every file was written, 1 otherwise.\n";

struct Arguments {
  vprint::Options options;
  std::string input, pdf, png_directory;
};

int fail(const std::string& why) {
  std::fprintf(stderr, "vornrender: %s\n", why.c_str());
  return 1;
}

int usage_error(const std::string& why) {
  std::fprintf(stderr, "vornrender: %s\nTry 'vornrender --help'.\n", why.c_str());
  return 1;
}

// The default PDF: the input's name with .pdf for its extension.
std::string pdf_beside(const std::string& input) {
  auto slash = input.find_last_of('/');
  auto dot = input.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    return input + ".pdf";
  return input.substr(0, dot) + ".pdf";
}

bool signal_waiting() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGINT) || sigismember(&pending, SIGTERM) ||
         sigismember(&pending, SIGHUP);
}

}  // namespace

int main(int argc, char** argv) {
  Arguments a;
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const std::string& name) -> const char* {
      if (arg.rfind(name + "=", 0) == 0) return argv[i] + name.size() + 1;
      if (arg != name) return nullptr;
      if (i + 1 >= argc) return "";
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      std::printf("vornrender (VORN text tools) %s\n", VORN_VERSION);
      return 0;
    } else if (const char* v = value("--printer")) {
      auto model = std::strlen(v) == 1 ? vprint::model_of_letter(v[0]) : std::nullopt;
      if (!model) return usage_error(std::string("unknown printer '") + v + "' (B, D, H, G or L)");
      a.options.model = model;
    } else if (const char* v = value("--paper")) {
      std::string p = v;
      if (p == "a4" || p == "A4") a.options.paper = vprint::Paper::a4;
      else if (p == "letter" || p == "Letter") a.options.paper = vprint::Paper::letter;
      else return usage_error("unknown paper '" + p + "' (a4 or letter)");
    } else if (const char* v = value("--png")) {
      if (!*v) return usage_error("--png needs a directory");
      a.png_directory = v;
    } else if (const char* v = value("-o")) {
      if (!*v) return usage_error("-o needs a file name");
      a.pdf = v;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option '" + arg + "'");
    } else if (!a.input.empty()) {
      return usage_error("one input file only");
    } else {
      a.input = arg;
    }
  }
  if (help) {
    std::fputs(help_text.data(), stdout);
    return 0;
  }
  if (a.input.empty()) return usage_error("no input file");
  if (a.pdf.empty()) {
    if (a.input == "-") return usage_error("standard input needs -o FILE");
    a.pdf = pdf_beside(a.input);
  }

  int in = STDIN_FILENO;
  if (a.input != "-") {
    in = ::open(a.input.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in >= 0 && ::fstat(in, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(in);
      in = -1;
      errno = EISDIR;
    }
    if (in < 0) return fail("cannot read " + a.input + ": " + std::strerror(errno));
  }
  if (!a.png_directory.empty()) {
    struct stat st {};
    if (::stat(a.png_directory.c_str(), &st) != 0 && ::mkdir(a.png_directory.c_str(), 0777) != 0)
      return fail("cannot write " + a.png_directory + ": " + std::strerror(errno));
  }

  // cairo allocates and frees each sheet's drawing, some hundred kilobytes: kept in
  // the heap rather than mapped and unmapped every sheet, they cost no page faults.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);

  sigset_t held, old;
  sigemptyset(&held);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, &old);
  std::string error = vprint::render_stream(in, a.options, {a.pdf, a.png_directory, signal_waiting});
  vprint::release_font_caches();
  sigprocmask(SIG_SETMASK, &old, nullptr);  // a signal held back ends the program here
  if (!error.empty()) return fail(error);
  return 0;
}
