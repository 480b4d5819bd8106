// Writes a DOS text file for the program benchmarks to standard output: code page
// 437, CR LF line ends, lines of 0 to 120 characters made of words, some of which
// hold the six Scandinavian letters (134 132 148 143 142 153). Nothing else but
// printable ASCII (32 to 126) and CR LF, and no ".page" in any case: a line is never
// a page marker by chance. The same arguments give the same bytes.
//
//   dostext pages [MB] [PAGES]   about MB * 2^20 bytes (default 200) in PAGES pages
//                                (default 16): between two pages a marker line, a
//                                formfeed alone and ".PAGE" by turns
//   dostext letters [MB]         about MB * 2^20 bytes of the same text, one page
//                                (no formfeed: printable ASCII, CR LF and the letters)
//
// The file ends with CR LF, at the first line end at or past MB * 2^20 bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Words in UTF-8; those with å ä ö Å Ä Ö are turned into code page 437 at start.
constexpr const char* word_list[] = {
    "the",      "file",     "text",      "line",     "report",   "width",    "rows",
    "summary",  "printer",  "disk",      "memory",   "program",  "utility",  "and",
    "of",       "to",       "in",        "is",       "a",        "on",       "with",
    "Helsinki", "Turku",    "Oslo",      "Bergen",   "Tampere",  "1993",     "437",
    "järvi",    "sjö",      "mörkö",     "Åbo",      "Ärrä",     "Öljy",     "smörgås",
    "säätiö",   "päivä",    "ystävä",    "hyvää",    "lördag",   "Åland",    "Östersund",
    "Älvsbyn",  "kaupunki", "keyboard",  "screen",   "column",   "cursor",   "window",
    "margin",   "heading",  "footnote",  "chapter",  "section",  "index",    "table",
};

std::string to_cp437(std::string_view utf8) {
  static constexpr struct {
    const char* utf8;
    char cp437;
  } letters[] = {{"å", '\x86'}, {"ä", '\x84'}, {"ö", '\x94'},
                 {"Å", '\x8F'}, {"Ä", '\x8E'}, {"Ö", '\x99'}};
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    bool done = false;
    for (const auto& l : letters) {
      std::size_t n = std::strlen(l.utf8);
      if (utf8.substr(i, n) == l.utf8) {
        out.push_back(l.cp437);
        i += n;
        done = true;
        break;
      }
    }
    if (!done) out.push_back(utf8[i++]);
  }
  return out;
}

// splitmix64: small, fast and the same everywhere.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return std::size_t(next() % n); }
};

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: dostext pages [MB] [PAGES]\n       dostext letters [MB]\n");
  std::exit(2);
}

double number(const char* s) {
  char* end = nullptr;
  double v = std::strtod(s, &end);
  if (end == s || *end != '\0' || v < 0) usage();
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usage();
  std::string_view kind = argv[1];
  if (kind != "pages" && kind != "letters") usage();
  double mb = argc > 2 ? number(argv[2]) : 200;
  std::size_t pages = 1;
  if (kind == "pages") pages = argc > 3 ? std::size_t(number(argv[3])) : 16;
  if (pages < 1 || argc > (kind == "pages" ? 4 : 3)) usage();
  auto total = std::uint64_t(mb * 1024 * 1024);

  std::vector<std::string> words;
  for (const char* w : word_list) words.push_back(to_cp437(w));

  Random rng{0x5EED0437};
  std::string buf, line;
  buf.reserve(1 << 20);
  std::uint64_t written = 0;
  std::size_t page = 1, markers = 0;
  while (written < total) {
    // The next marker goes in once the file has passed page/pages of its size.
    if (page < pages && written >= total / pages * page) {
      buf.append(markers % 2 == 0 ? "\f" : ".PAGE");
      buf.append("\r\n");
      written += markers % 2 == 0 ? 3 : 7;
      ++markers;
      ++page;
      continue;
    }
    // A length of 0 to 120; words until it is reached, the last one cut.
    std::size_t length = rng.below(121);
    line.clear();
    while (line.size() < length) {
      if (!line.empty()) line.append(rng.below(12) == 0 ? ", " : rng.below(12) == 0 ? ". " : " ");
      line.append(words[rng.below(words.size())]);
    }
    line.resize(length);
    buf.append(line);
    buf.append("\r\n");
    written += length + 2;
    if (buf.size() >= (1 << 20) - 256) {
      if (std::fwrite(buf.data(), 1, buf.size(), stdout) != buf.size()) return 1;
      buf.clear();
    }
  }
  if (std::fwrite(buf.data(), 1, buf.size(), stdout) != buf.size()) return 1;
  return std::fflush(stdout) == 0 ? 0 : 1;
}
