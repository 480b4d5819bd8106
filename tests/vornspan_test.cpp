// VORNSPAN as a whole: sessions on real files, the report rows, the pauses, ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "conkit/shell.h"
#include "pagelen/span.h"
#include "support/script.h"
#include "support/tempdir.h"

using namespace testing_kit;
namespace fs = std::filesystem;

namespace {

// A temporary directory that is the working directory while it lives.
struct TempCwd {
  TempDir dir;
  WorkingDirectory cwd{dir.path()};
  void write(const std::string& name, const std::string& bytes) const { write_file(dir / name, bytes); }
};

std::string row(int page, int rows, int cumulative, int width, bool more = false) {
  char b[96];
  std::snprintf(b, sizeof b, "%8d%14d%13d%16d", page, rows, cumulative, width);
  return std::string(b) + (more ? " or more" : "");
}

const std::string heading = "PAGE NRO   NRO OF ROWS   CUMULATIVE   MAXIMUM WIDTH";

// Runs VORNSPAN on the file's bytes, Return at the prompt and at AGAIN; the rows of
// the working window.
struct SpanRun {
  int code;
  std::vector<std::string> rows;
};

SpanRun span(const std::string& bytes, std::vector<Key> extra = {}) {
  TempCwd t;
  t.write("IN.TXT", bytes);
  Session s;
  s.keys(Ret);
  for (Key k : extra) s.keys(k);
  s.keys(Ret);
  int code = s.run([&] { vornspan::main_block(s.con, {"in.txt"}); });
  std::vector<std::string> rows = s.rows(6, 24);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return {code, rows};
}

std::string lines(int n, const std::string& text = "x") {
  std::string s;
  for (int i = 0; i < n; ++i) s += text + "\r\n";
  return s;
}

TEST(Vornspan, ReportTable) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> table;  // rows after the heading, then the summary
  };
  const std::string long_line(300, 'w');
  const Case cases[] = {
      {"no markers", lines(3, "abcd"),
       {row(1, 3, 3, 4), "Longest page 1 contains 3 lines", "Widest page 1 contains 4 colums"}},
      {"empty file", "",
       {row(1, 0, 0, 0), "Longest page 1 contains 0 lines", "Widest page 1 contains 0 colums"}},
      {"marker first", ".PAGE\r\nab\r\n",
       {row(1, 1, 1, 2), "Longest page 1 contains 1 lines", "Widest page 1 contains 2 colums"}},
      {"two markers in a row, marker last", "ab\r\n\x0c\r\n.page\r\nabc\r\n.Page\r\n",
       {row(1, 1, 1, 2), row(2, 0, 1, 0), row(3, 1, 2, 3), row(4, 0, 2, 0),
        "Longest page 1 contains 1 lines", "Widest page 3 contains 3 colums"}},
      {"marker inside a line is no row", "a\r\ntext\x0cmore text here\r\nbb\r\nx .PaGe y\r\n",
       {row(1, 1, 1, 1), row(2, 1, 2, 2), row(3, 0, 2, 0), "Longest page 1 contains 1 lines",
        "Widest page 2 contains 2 colums"}},
      {"a 300-character line", "a\r\n" + long_line + "\r\n\x0c\r\nb\r\n",
       {row(1, 2, 2, 255, true), row(2, 1, 3, 1), "Longest page 1 contains 2 lines",
        "Widest page 1 contains 255 colums or more"}},
      {"ties name the earlier page", "ab\r\ncd\r\n\x0c\r\nef\r\ngh\r\n",
       {row(1, 2, 2, 2), row(2, 2, 4, 2), "Longest page 1 contains 2 lines",
        "Widest page 1 contains 2 colums"}},
      {"Ctrl-Z ends the file", "abc\r\nde\x1a\x0c\r\nlonger line\r\n",
       {row(1, 2, 2, 3), "Longest page 1 contains 2 lines", "Widest page 1 contains 3 colums"}},
      {"unix line ends, tabs count one, no final line end", "a\tb\nlast",
       {row(1, 2, 2, 4), "Longest page 1 contains 2 lines", "Widest page 1 contains 4 colums"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpanRun r = span(c.bytes);
    EXPECT_EQ(r.code, 0);
    std::vector<std::string> expected{heading};
    expected.insert(expected.end(), c.table.begin(), c.table.end());
    expected.push_back("AGAIN (from beginning) (N,y)?");
    ASSERT_GE(r.rows.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(r.rows.begin(), r.rows.begin() + long(expected.size())),
              expected);
  }
}

// A file of n pages of one row each.
std::string pages(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "\x0c\r\n" : "") + std::string("row\r\n");
  return s;
}

const std::string pause_line = "PRESS \xAE\xCD\xBC TO CONTINUE, ESC TO EXIT";

TEST(Vornspan, PauseAfterSeventeenRowsThenANewHeading) {
  // Other keys are ignored at the pause; Return goes on under a new heading.
  SpanRun r = span(pages(18), {Key{'x', 0}, Key{0, 72}, Ret});
  ASSERT_GE(r.rows.size(), 5u);
  EXPECT_EQ(r.rows[0], heading);
  EXPECT_EQ(r.rows[1], row(18, 1, 18, 3));  // the 18th row on a fresh screen
  EXPECT_EQ(r.rows[2], "Longest page 1 contains 1 lines");
}

TEST(Vornspan, EscStopsAndTheSummaryPausesAgain) {
  TempCwd t;
  t.write("IN.TXT", pages(30));
  Session s(true);  // the transcript keeps every line in order
  s.keys(Ret, Esc, Esc, Ret);
  EXPECT_EQ(s.run([&] { vornspan::main_block(s.con, {"in.txt"}); }), 0);
  std::vector<std::string> out;
  std::string all = s.platform.out;
  for (std::size_t i = 0, j; (j = all.find('\n', i)) != std::string::npos; i = j + 1)
    out.push_back(all.substr(i, j - i));
  // The table stops after page 17; the summary pauses once more, and ESC there
  // writes it below the table.
  const std::string pause = "PRESS \u00ab\u2550\u255d TO CONTINUE, ESC TO EXIT ";
  auto at = std::find(out.begin(), out.end(), row(17, 1, 17, 3));
  ASSERT_NE(at, out.end());
  EXPECT_EQ(std::vector<std::string>(at + 1, at + 5),
            (std::vector<std::string>{pause, pause, "Longest page 1 contains 1 lines",
                                      "Widest page 1 contains 3 colums"}));
}

TEST(Vornspan, ReturnAtTheSummaryPauseClearsFirst) {
  SpanRun r = span(pages(15), {Ret});
  ASSERT_GE(r.rows.size(), 3u);
  EXPECT_EQ(r.rows[0], heading);
  EXPECT_EQ(r.rows[1], "Longest page 1 contains 1 lines");
}

TEST(Vornspan, HelpAndUsage) {
  Session s(true);
  EXPECT_EQ(s.run([&] { vornspan::main_block(s.con, {"?"}); }), 0);
  EXPECT_EQ(s.platform.out,
            "\nVORN page SPAN (Ver 1.8)\n\nUsage: VORNSPAN [FileName]\n         or\n"
            "       VORNSPAN ?\n\n"
            "VORNSPAN is a companion program to VORNTYPE and VORNLEAF. VORNSPAN tells you\n"
            "the number of rows, and the maximum width of each page of a text file, when\n"
            "the page break is formfeed <FF> or the marker .PAGE\n\n"
            "The marker (<FF> and .page) rows are not included in the page length.\n");
  Session u(true);
  EXPECT_EQ(u.run([&] { vornspan::main_block(u.con, {"a", "b"}); }), 0);
  EXPECT_EQ(u.platform.out, "\nUsage: VORNSPAN [FileName]\n         or\n       VORNSPAN ?\n");
}

TEST(Vornspan, VanishedFileIsARuntimeError) {
  TempCwd t;
  t.write("IN.TXT", "abc\r\n");
  Session s;
  // The name is accepted, then the file goes before the report opens it.
  s.keys(Ret);
  int code = s.run([&] {
    conkit::start_screen(s.con, conkit::identity::vornspan);
    fs::remove(t.dir / "IN.TXT");
    vornspan::page_length_report(s.con, t.dir.dos_lower() + "in.txt");
  });
  EXPECT_EQ(code, 2);
  bool found = false;
  for (int y = 6; y <= 24; ++y) found = found || s.row(y).rfind("Runtime error 2 at ", 0) == 0;
  EXPECT_TRUE(found);
}

}  // namespace

namespace {

TEST(Vornspan, PageMarkerRule) {
  const std::pair<std::string, bool> cases[] = {
      {"\x0c", true},          {"text\x0cmore", true},  {".PAGE", true},     {"a ..pAgE b", true},
      {".pag", false},         {".pages", true},        {"page", false},     {"", false},
      {". page", false},       {".p\x80ge", false},      {"x.Pag", false},    {".PAGF", false},
      {std::string(250, ' ') + ".page", true},   {std::string(251, ' ') + ".page", false},
      {std::string(250, ' ') + ".pag", false},   {std::string(300, 'a') + "\x0c", false},
  };
  for (const auto& [line, marker] : cases) {
    SCOPED_TRACE(line.substr(0, 20));
    EXPECT_EQ(vornspan::is_page_marker(line), marker);
  }
}

}  // namespace

namespace {

// The lines of a file by the line rules, plainly: up to the first Ctrl-Z, ended by
// LF with the CR before it dropped, the first 255 characters kept.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string text = bytes.substr(0, bytes.find('\x1a'));
  for (std::size_t i = 0; i < text.size();) {
    std::size_t lf = std::min(text.find('\n', i), text.size());
    std::string line = text.substr(i, lf - i);
    if (lf < text.size() && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, 255));
    i = lf + 1;
  }
  return lines;
}

// The table and summary of a file worked out plainly from its lines; the table stops
// after stop_after rows (ESC at the pause), 0 for never.
std::vector<std::string> plain_report(const std::string& bytes, int stop_after = 0) {
  std::vector<std::string> out;
  int page = 0, cumulative = 0, previous = 0, width = 0;
  int longest_page = 1, longest_rows = 0, widest_page = 1, widest = 0;
  auto close = [&](int closing) {
    int rows = closing - previous - 1;
    cumulative += rows;
    out.push_back(row(++page, rows, cumulative, width, width == 255));
    if (rows > longest_rows) longest_page = page, longest_rows = rows;
    if (width > widest) widest_page = page, widest = width;
    previous = closing;
    width = 0;
  };
  std::vector<std::string> lines = lines_of(bytes);
  bool stopped = false;
  for (int n = 1; n <= int(lines.size()) && !stopped; ++n) {
    const std::string& line = lines[std::size_t(n - 1)];
    if (vornspan::is_page_marker(line)) {
      if (n == 1) {
        previous = 1;
        continue;
      }
      close(n);
      stopped = page == stop_after;
    } else {
      width = std::max(width, int(line.size()));
    }
  }
  if (!stopped) close(int(lines.size()) + 1);
  out.push_back("Longest page " + std::to_string(longest_page) + " contains " +
                std::to_string(longest_rows) + " lines");
  out.push_back("Widest page " + std::to_string(widest_page) + " contains " + std::to_string(widest) +
                " colums" + (widest == 255 ? " or more" : ""));
  return out;
}

// A text of several buffers: lines of 0 to 300 characters, marker lines, formfeeds
// and ".page" inside lines, dots and the letters of "page" in both cases.
std::string random_pages(std::mt19937& random) {
  static const char* const pieces[] = {"ab", "PAGE", "page", ".", ". ", ".pag", ".Pa", "e", "\r", " "};
  static const char* const markers[] = {"\x0c", ".PAGE", ".page", "x .PaGe y", "a\x0c"};
  std::string bytes;
  std::size_t size = 20000 + random() % 250000;
  while (bytes.size() < size) {
    unsigned pick = random() % 1000;
    if (pick < 4) {
      bytes += markers[random() % std::size(markers)];
    } else if (pick < 8) {
      bytes.append(random() % 300, 'w');
      if (random() % 2) bytes += ".PAGE";  // kept or cut at 255
    } else if (pick < 120) {
      bytes += random() % 4 ? "\r\n" : "\n";
    } else {
      bytes += pieces[random() % std::size(pieces)];
    }
  }
  return bytes;
}

// VORNSPAN's table rows and summary lines in its transcript.
std::vector<std::string> report_lines(const std::string& transcript) {
  std::vector<std::string> out;
  for (std::size_t i = 0, j; (j = transcript.find('\n', i)) != std::string::npos; i = j + 1) {
    static const std::regex table_row(" *[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+( or more)?");
    std::string line = transcript.substr(i, j - i);
    if (std::regex_match(line, table_row) || line.starts_with("Longest page") ||
        line.starts_with("Widest page"))
      out.push_back(line);
  }
  return out;
}

TEST(Vornspan, RandomFilesGiveThePlainReport) {
  std::mt19937 random(3);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    std::string bytes = random_pages(random);
    if (round % 4 == 3) bytes[bytes.size() / 2 + random() % (bytes.size() / 2)] = '\x1a';
    bool esc = round % 3 == 2;  // ESC at the first pause stops the table at 17 rows
    std::vector<std::string> expected = plain_report(bytes, esc ? 17 : 0);

    TempCwd t;
    t.write("IN.TXT", bytes);
    Session s(true);
    s.keys(Ret);
    if (esc)
      s.keys(Esc, Esc);
    else
      for (std::size_t k = 0; k < expected.size() / 17 + 2; ++k) s.keys(Ret);
    s.keys(Ret);
    EXPECT_EQ(s.run([&] { vornspan::main_block(s.con, {"in.txt"}); }), 0);
    EXPECT_EQ(report_lines(s.platform.out), expected);
  }
}

}  // namespace
