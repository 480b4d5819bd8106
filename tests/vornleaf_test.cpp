// VORNLEAF as a whole: the page-marker rule and the line conversions by table,
// passes on real files checked against a plain line-by-line model, TEMP names, the
// old-cutfile question, the refusal of a cutfile that is the input, the reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "conkit/cp437.h"
#include "conkit/grid.h"
#include "conkit/textfile.h"
#include "pagesplit/leaf.h"
#include "support/script.h"
#include "support/tempdir.h"

using namespace testing_kit;
namespace fs = std::filesystem;

namespace {

// The marker may sit anywhere in the line and case is ignored, but only within the first 255
// characters: 250 x's plus ".page" end at the 255th character and count, while 251 x's push the
// final "e" to the 256th and do not.
TEST(Vornleaf, PageMarkerRule) {
  const std::pair<std::string, bool> cases[] = {
      {".PAGE", true},
      {".page", true},
      {"text .Page more", true},
      {"x.pAgEy", true},
      {"a\fb", true},
      {"\f", true},
      {".pag", false},
      {"page", false},
      {". page", false},
      {"..page", true},
      {".pa\fge", true},
      {"", false},
      {".P\x8e"
       "GE",
       false},  // only A to Z are folded
      {std::string(250, 'x') + ".page", true},
      {std::string(251, 'x') + ".page", false},  // past the 255th character
      {std::string(300, 'x') + "\f", false},
  };
  for (const auto& [line, marker] : cases) {
    SCOPED_TRACE(testing::PrintToString(line));
    // Each case is traced by its printed line, so a failing row of the table is named in the
    // output.
    EXPECT_EQ(vornleaf::is_page_marker(line), marker);
  }
}

TEST(Vornleaf, ConvertLineAndExpandTabs) {
  const std::pair<std::string, std::string> letters[] = {
      {"x^2", "x^ 2"},
      {"\x86\x84\x94\x8f\x8e\x99", "}{|][\\"},
      {"}{|][\\", "}{|][\\"},
      {"a\tb", "a\tb"},
      {"^^", "^ ^ "},
      {std::string(254, 'x') + "^", std::string(254, 'x') + "^"},  // the blank is beyond 255
      {std::string(253, 'x') + "^y", std::string(253, 'x') + "^ "},
  };
  for (const auto& [line, converted] : letters) {
    SCOPED_TRACE(testing::PrintToString(line));
    EXPECT_EQ(vornleaf::convert_line(line), converted);
  }
  struct Tabs {
    std::string line;
    int blanks;
    std::string expanded;
  };
  // The last case grows 250 x's by 20 blanks, and the cut at 255 leaves only 5 of them and drops
  // the y.
  const Tabs tabs[] = {
      {"a\tb", 4, "a    b"},
      {"\t\t", 1, "  "},
      {"a\tb", 0, "ab"},
      {"abc\t", 20, "abc" + std::string(20, ' ')},
      {std::string(250, 'x') + "\ty", 20, std::string(250, 'x') + std::string(5, ' ')},
  };
  for (const Tabs& t : tabs) {
    SCOPED_TRACE(testing::PrintToString(t.line));
    EXPECT_EQ(vornleaf::expand_tabs(t.line, t.blanks), t.expanded);
  }
}

// The answers to the option questions.
std::string option_keys(const vornleaf::LeafOptions& o) {
  // Every answer is a single letter closed by a carriage return.
  auto yn = [](bool b) { return std::string(b ? "y" : "n") + "\r"; };
  // The answers run in the order the questions are asked: TEMP names, deletion query, letter
  // conversion, tab conversion.
  std::string k =
      yn(o.temp_names) + yn(o.deletion_query) + yn(o.convert_letters) + yn(o.convert_tabs);
  // The blank count is typed only when tabs are converted, so the keys stay in step with the
  // questions actually asked.
  if (o.convert_tabs) k += std::to_string(o.blanks) + "\r";
  // The echo answer comes last and answers the "ALSO TO SCREEN" question that splitting() looks
  // for.
  return k + yn(o.echo);
}

// The lines of a DOS text file read a byte at a time (a line feed ends a line, a
// carriage return before it belongs to the line end, Ctrl-Z ends the file, a line
// keeps 255 characters).
std::vector<std::string> plain_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (char c : bytes) {
    // Ctrl-Z stops the reading even in mid-line; what was read of that line is still kept at the
    // end.
    if (c == '\x1a') break;
    if (c == '\n') {
      // Only one carriage return right before the line feed is dropped; others stay in the line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The cut to 255 comes after the carriage return is removed, so a 300-character line keeps
      // exactly 255.
      lines.push_back(line.substr(0, 255));
      line.clear(), open = false;
    } else {
      line.push_back(c), open = true;
    }
  }
  // A last line without a line feed still counts, but text ending in a line feed adds no empty
  // line.
  if (open) lines.push_back(line.substr(0, 255));
  return lines;
}

// A marker line by the plain rule: every character looked at.
bool plain_marker(const std::string& line) {
  std::string low;
  // Only A to Z are lowered, so 8-bit bytes such as 0x8e never match a letter of ".page".
  for (char c : line) low.push_back(c >= 'A' && c <= 'Z' ? char(c + 32) : c);
  return low.find('\f') != std::string::npos || low.find(".page") != std::string::npos;
}

struct Page {
  std::string bytes;
  // The number of text lines on the page; the empty line added at the end is not counted.
  std::int64_t rows = 0;
};

// The splitting as first written: a character at a time.
std::vector<Page> model_split(const std::string& bytes, const vornleaf::LeafOptions& o) {
  // The two strings are matched by position: the n-th 8-bit letter becomes the n-th 7-bit one.
  const std::string eight = "\x86\x84\x94\x8f\x8e\x99", seven = "}{|][\\";
  // The first page exists before any line is read, so an input without markers gives one page and
  // an empty input gives one page holding only the added line end.
  std::vector<Page> pages(1);
  for (const std::string& line : plain_lines(bytes)) {
    // A marker line is dropped and opens a new page, so a leading marker or two markers in a row
    // give a page with no rows.
    if (plain_marker(line)) {
      pages.emplace_back();
      continue;
    }
    std::string l = line;
    // Letters are converted before tabs, each step cut to 255: "\x86\tb^" with 4 blanks becomes
    // "}\tb^ " and then "}    b^ ".
    if (o.convert_letters) {
      std::string c;
      for (char ch : l) {
        auto at = eight.find(ch);
        if (at != std::string::npos)
          c += seven[at];
        else if (ch == '^')
          c += "^ ";
        else
          c += ch;
      }
      l = c.substr(0, 255);
    }
    if (o.convert_tabs) {
      std::string c;
      for (char ch : l)
        c += ch == '\t' ? std::string(std::size_t(o.blanks), ' ') : std::string(1, ch);
      l = c.substr(0, 255);
    }
    // Every kept line ends in CR LF, whatever line end the input used.
    pages.back().bytes += l + "\r\n";
    ++pages.back().rows;
  }
  // Each page gets one more empty line, the "(+1)" of the report.
  for (Page& p : pages) p.bytes += "\r\n";
  return pages;
}

// A run of the program on in.txt of a fresh working directory.
struct LeafRun {
  TempDir dir;
  // The member order matters: dir must be built before the working directory is switched into it.
  WorkingDirectory cwd{dir.path()};
  Session s{true};
  // Stays -1 until run() has stored the program's exit code.
  int code = -1;

  static std::string cutfile(const std::string& base, int serial) {
    std::string digits = std::to_string(serial);
    // The serial is zero-padded to three digits, so 7 gives "in.007"; from four digits on nothing
    // is padded.
    return base + "." + std::string(3 - std::min<std::size_t>(3, digits.size()), '0') + digits;
  }
  std::vector<std::string> cutfiles(const std::string& base = "in") const {
    std::vector<std::string> files;
    // Reading stops at the first missing serial, so a file after a gap is not returned.
    for (int i = 1; fs::exists(dir / cutfile(base, i)); ++i)
      files.push_back(read_file(dir / cutfile(base, i)));
    return files;
  }
  std::string report(const std::string& name, std::int64_t rows) const {
    // The report's lines keep a leading and a trailing blank.
    return " FILE " + name + " READY \n CONTAINS " + std::to_string(rows) + " (+1) ROWS \n";
  }
  // The transcript after the last option question, up to the AGAIN question.
  std::string splitting() const {
    const std::string& out = s.platform.out;
    auto from = out.find("ALSO TO SCREEN                 (N,y)? ");
    // The transcript starts on the line after the echo question and its echoed answer.
    from = out.find('\n', from) + 1;
    // If AGAIN never appears, find gives npos and substr takes the rest of the transcript.
    return out.substr(from, out.find("AGAIN (from beginning)", from) - from);
  }
  void run(const std::string& bytes, const vornleaf::LeafOptions& o, const std::string& more = "") {
    write_file(dir / "in.txt", bytes);
    // The first carriage return accepts the name offered from the command line; the extra answers
    // go to DELETE questions, and the final No declines a new pass.
    s.keys("\r", option_keys(o), more, "n\r");
    code = s.run([&] { vornleaf::main_block(s.con, {"in.txt"}); });
  }
};

// The transcript of the splitting: the lines (when echoed), each cutfile's report.
std::string expected_splitting(const LeafRun& r, const std::vector<Page>& pages, bool echo) {
  std::string shown;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (echo) {
      std::string_view rows = pages[i].bytes;
      // Only the page's own rows are echoed, not the added empty line.
      rows.remove_suffix(2);  // the added empty line is not shown
      for (auto end = rows.find("\r\n"); end != std::string::npos; end = rows.find("\r\n")) {
        std::size_t col = 0;
        for (char c : rows.substr(0, end)) {
          shown += conkit::cp437::glyph_utf8(static_cast<unsigned char>(c));
          // A screen row holds 80 characters, so a longer row goes on in the next; an exactly
          // 80-character row is thus followed by an empty screen line.
          if (++col % 80 == 0) shown += "\n";
        }
        shown += "\n";
        rows.remove_prefix(end + 2);
      }
    }
    // Cutfile names in the report use the lower-case DOS form of the directory.
    shown += r.report(r.dir.dos_lower() + LeafRun::cutfile("in", int(i) + 1), pages[i].rows);
  }
  return shown;
}

TEST(Vornleaf, Passes) {
  using O = vornleaf::LeafOptions;
  // The fields run as in option_keys: TEMP names, deletion query, letters, tabs, blank count,
  // echo.
  const O plain{false, false, false, false, 0, false};
  const O letters{false, false, true, false, 0, false};
  const O tabs4{false, false, false, true, 4, false};
  // Only this set echoes, so its case also checks the echoed text on screen.
  const O both{false, false, true, true, 4, true};
  struct Case {
    const char* what;
    std::string input;
    O options;
    std::vector<std::string> files;
    std::vector<std::int64_t> rows;
  };
  const std::string l300(300, 'w');
  const Case cases[] = {
      {"a, .PAGE, b", "a\r\n.PAGE\r\nb\r\n", plain, {"a\r\n\r\n", "b\r\n\r\n"}, {1, 1}},
      {"text around the marker is lost",
       "a\r\nsee .Page 2\r\nb\r\nx\fy\r\nc\r\n",
       plain,
       {"a\r\n\r\n", "b\r\n\r\n", "c\r\n\r\n"},
       {1, 1, 1}},
      {"a marker first and last",
       ".page\r\na\r\n\f\r\n",
       plain,
       {"\r\n", "a\r\n\r\n", "\r\n"},
       {0, 1, 0}},
      {"markers in a row",
       "a\r\n\f\r\n.PAGE\r\nb\r\n",
       plain,
       {"a\r\n\r\n", "\r\n", "b\r\n\r\n"},
       {1, 0, 1}},
      {"an empty input", "", plain, {"\r\n"}, {0}},
      {"x^2 with the letters converted", "x^2\r\n", letters, {"x^ 2\r\n\r\n"}, {1}},
      {"x^2 as it is", "x^2\r\n", plain, {"x^2\r\n\r\n"}, {1}},
      {"letters to 7 bits, 7-bit ones stay",
       "\x86\x84\x94\x8f\x8e\x99 }{\r\n",
       letters,
       {"}{|][\\ }{\r\n\r\n"},
       {1}},
      {"tabs as four blanks", "a\tb\r\n", tabs4, {"a    b\r\n\r\n"}, {1}},
      {"tabs and letters", "\x86\tb^\r\n", both, {"}    b^ \r\n\r\n"}, {1}},
      {"tabs stay", "a\tb\r\n", letters, {"a\tb\r\n\r\n"}, {1}},
      {"a 300-character line is 255",
       l300 + "\r\n",
       plain,
       {std::string(255, 'w') + "\r\n\r\n"},
       {1}},
      {"Ctrl-Z ends the file", "a\r\nb\x1a\r\n.page\r\nc\r\n", plain, {"a\r\nb\r\n\r\n"}, {2}},
      {"unix lines, no last line end", "a\nb", plain, {"a\r\nb\r\n\r\n"}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LeafRun r;
    r.run(c.input, c.options);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.cutfiles(), c.files);
    std::vector<Page> pages;
    for (std::size_t i = 0; i < c.files.size(); ++i) pages.push_back({c.files[i], c.rows[i]});
    // The screen is checked against the table's pages, so the reports must carry the table's row
    // counts.
    EXPECT_EQ(r.splitting(), expected_splitting(r, pages, c.options.echo));
    // The model is held to the same table, which keeps it trustworthy for the random test below.
    auto model = model_split(c.input, c.options);
    ASSERT_EQ(model.size(), c.files.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
      EXPECT_EQ(model[i].bytes, c.files[i]);
      EXPECT_EQ(model[i].rows, c.rows[i]);
    }
    // Every scripted key was used, so no unexpected question was asked or skipped.
    EXPECT_TRUE(r.s.platform.keys.empty());
  }
}

// Markers and the lines that matter at every offset around the reader's buffer
// edge, with random options: the cutfiles and the screen of the model.
TEST(Vornleaf, AgreesWithThePlainModel) {
  // A fixed seed makes every failing case reproducible from its trace.
  std::mt19937 random(23);
  const std::string specials[] = {
      ".PAGE",
      "ab.pAgE",
      "x\fy",
      ".pag",
      "..page",
      std::string(300, 'L') + ".page",
      std::string(250, 'L') + ".page",
      "\x86^\t\x99",
      "",
      "a\rb",
  };
  // Lines of up to 89 repeats of one letter, now and then a ".Page" marker, ended by CR LF or a
  // bare LF.
  auto some_text = [&](std::size_t size) {
    std::string s;
    while (s.size() < size) {
      s += std::string(random() % 90, char('a' + random() % 26));
      if (random() % 50 == 0) s += ".Page";
      s += random() % 3 ? "\r\n" : "\n";
    }
    return s;
  };
  const std::size_t edge = conkit::file_buffer_size;
  for (const std::string& special : specials)
    for (std::size_t at = edge - 6; at <= edge + 2; ++at) {
      // The text stops well short of `at - 200`, so the filler line below is more than 200
      // characters long and may be cut to 255.
      std::string input = some_text(at - 300);
      input += std::string(at - input.size(), 'p');  // a line that runs up to `at`
      input += "\r\n" + special + "\r\n" + some_text(2000);
      // TEMP names and the deletion query stay off, so every pass writes in.001 and up without
      // questions.
      vornleaf::LeafOptions o{false,
                              false,
                              bool(random() % 2),
                              bool(random() % 2),
                              int(random() % 21),
                              bool(random() % 2)};
      if (!o.convert_tabs) o.blanks = 0;
      SCOPED_TRACE(testing::Message()
                   << "special " << testing::PrintToString(special) << " at " << at << " letters "
                   << o.convert_letters << " tabs " << o.convert_tabs << " echo " << o.echo);
      LeafRun r;
      r.run(input, o);
      auto model = model_split(input, o);
      auto files = r.cutfiles();
      ASSERT_EQ(files.size(), model.size());
      for (std::size_t i = 0; i < files.size(); ++i) ASSERT_EQ(files[i], model[i].bytes) << i;
      // A carriage return inside a line does not show on screen as the model's text, so for that
      // special only the cutfiles are compared.
      if (special.find('\r') == std::string::npos) {
        ASSERT_TRUE(r.splitting() == expected_splitting(r, model, o.echo));
      }
    }
}

// The cutfiles, each without its added empty line, joined by the marker lines, give
// the input again.
TEST(Vornleaf, CutfilesReassembleToTheInput) {
  std::mt19937 random(9);
  std::string input;
  std::vector<std::string> markers;
  // About one line in twenty becomes a marker, either a .PAGE inside text or a lone formfeed.
  for (int i = 0; i < 400; ++i) {
    if (random() % 20 == 0) {
      markers.push_back(random() % 2 ? "-- .PAGE --" : "\f");
      input += markers.back() + "\r\n";
      continue;
    }
    std::string line(random() % 100, 'x');
    // Printable ASCII from blank to tilde.
    for (char& c : line) c = char(32 + random() % 95);
    // A random line that happens to hold ".page" is dropped, so every page break is one of the
    // recorded markers.
    if (plain_marker(line)) continue;
    input += line + "\r\n";
  }
  LeafRun r;
  r.run(input, {false, false, false, false, 0, false});
  auto files = r.cutfiles();
  // There is one more cutfile than markers.
  ASSERT_EQ(files.size(), markers.size() + 1);
  std::string joined;
  for (std::size_t i = 0; i < files.size(); ++i) {
    ASSERT_TRUE(files[i].ends_with("\r\n"));
    // Cutting off the added empty line leaves the page's own lines exactly as read.
    joined += files[i].substr(0, files[i].size() - 2);
    // The dropped marker line is put back between its two pages.
    if (i < markers.size()) joined += markers[i] + "\r\n";
  }
  EXPECT_EQ(joined, input);
}

TEST(Vornleaf, TempNamesInTheCurrentDirectory) {
  // Input and output directories differ, which shows where the TEMP files go.
  TempDir work, data;
  WorkingDirectory cwd(work.path());
  write_file(data / "in.txt", "a\r\n.page\r\nb\r\n");
  Session s(true);
  // No name is given on the command line, so it is typed at the prompt with its directory.
  s.keys(data.dos_lower() + "in.txt\r", option_keys({true, false, true, false, 0, false}), "n\r");
  EXPECT_EQ(s.run([&] { vornleaf::main_block(s.con, {}); }), 0);
  EXPECT_EQ(read_file(work / "TEMP.001"), "a\r\n\r\n");
  EXPECT_EQ(read_file(work / "TEMP.002"), "b\r\n\r\n");
  // Derived names are not used when TEMP names are chosen.
  EXPECT_FALSE(fs::exists(data / "in.001"));
  // The TEMP report names the working directory in its upper-case DOS form.
  EXPECT_NE(s.platform.out.find(" FILE " + work.dos() + "TEMP.002 READY \n"), std::string::npos)
      << s.platform.out;
}

TEST(Vornleaf, OldCutfilesAndTheInputItself) {
  struct Case {
    const char* what;
    bool temp_names;
    std::string input_name;
    std::vector<std::string> old;  // files there before
    std::string answers;
    std::string shown;  // after the first report (or the options)
    std::string first;  // the first cutfile afterwards
  };
  // In each case in.001 is written first and the trouble comes at in.002, so the first report is
  // always shown.
  const Case cases[] = {
      {"DELETE answered No",
       false,
       "in.txt",
       {"in.002"},
       "n\r",
       "FILE {dir}in.002 ALREADY EXISTS\nDELETE (n,Y)? n\nUSER REQUESTED PROGRAM ABORT\n",
       "a\r\n\r\n"},
      {"DELETE answered Yes",
       false,
       "in.txt",
       {"in.002"},
       "y\r",
       "FILE {dir}in.002 ALREADY EXISTS\nDELETE (n,Y)? y\n",
       "a\r\n\r\n"},
      {"the input is TEMP.002",
       true,
       "TEMP.002",
       {},
       "",
       "FILE {DIR}TEMP.002 IS THE INPUT FILE\n\a",
       "a\r\n\r\n"},
      {"a link to the input",
       false,
       "in.txt",
       {"link"},
       "",
       "FILE {dir}in.002 IS THE INPUT FILE\n\a",
       "a\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    const std::string input = "a\r\n.page\r\nb\r\n";
    write_file(dir / c.input_name, input);
    // "link" stands for a hard link to the input at in.002, a different name for the same file.
    for (const auto& o : c.old) {
      if (o == "link")
        fs::create_hard_link(dir / c.input_name, dir / "in.002");
      else
        write_file(dir / o, "old");
    }
    Session s(true);
    // The deletion query and letter conversion are on; the case's answers reply to DELETE.
    s.keys("\r", option_keys({c.temp_names, true, true, false, 0, false}), c.answers, "n\r");
    EXPECT_EQ(s.run([&] { vornleaf::main_block(s.con, {c.input_name}); }), 0);
    std::string shown = c.shown;
    // The placeholders take the working directory's DOS name, lower or upper case as the shown
    // text needs.
    for (auto [from, to] :
         {std::pair<std::string, std::string>{"{dir}", dir.dos_lower()}, {"{DIR}", dir.dos()}})
      if (auto at = shown.find(from); at != std::string::npos) shown.replace(at, from.size(), to);
    std::string first = c.temp_names ? "TEMP.001" : "in.001";
    const std::string& out = s.platform.out;
    std::string report_end = " (+1) ROWS \n";
    // The expected text is compared right after the first report.
    auto after_report = out.find(report_end);
    ASSERT_NE(after_report, std::string::npos) << out;
    after_report += report_end.size();
    EXPECT_EQ(out.substr(after_report, shown.size()), shown) << out;
    // Only answering No to DELETE aborts with the user-request message.
    EXPECT_EQ(out.find("USER REQUESTED") != std::string::npos, c.answers == "n\r");
    EXPECT_EQ(read_file(dir / first), c.first);
    // In no case is the input file itself changed.
    EXPECT_EQ(read_file(dir / c.input_name), input);
    EXPECT_TRUE(s.platform.keys.empty());
  }
}

TEST(Vornleaf, AThousandthCutfileIsRefused) {
  std::string input;
  // A thousand formfeed lines make 1001 pages, one more than three digits can number.
  for (int i = 0; i < 1000; ++i) input += "\f\r\n";
  LeafRun r;
  r.run(input, {false, false, false, false, 0, false});
  EXPECT_EQ(r.code, 1);
  // in.001 to in.999 are made; the thousandth name is reported as "in.:00" and the run ends with
  // code 1 before the AGAIN question.
  EXPECT_EQ(r.cutfiles().size(), 999u);
  EXPECT_NE(r.s.platform.out.find(" CONTAINS 0 (+1) ROWS \nACCESS TO " + r.dir.dos_lower() +
                                  "in.:00 DENIED BY MS-DOS\n"
                                  "THE FILE OR THE DISK IS PROBABLY PROTECTED\n\a"),
            std::string::npos);
  EXPECT_EQ(r.s.platform.out.find("AGAIN"), std::string::npos);
}

// A page of more than 32,767 lines is reported with its true count.
TEST(Vornleaf, LongPagesCountInFull) {
  std::string input;
  // 40,000 lines, beyond 32,767, all on one page.
  for (int i = 0; i < 40000; ++i) input += "x\r\n";
  LeafRun r;
  r.run(input, {false, false, false, false, 0, false});
  EXPECT_EQ(r.splitting(), r.report(r.dir.dos_lower() + "in.001", 40000));
}

// The report's lines in black on green when the text is echoed, yellow on black
// otherwise; the window is cleared before every new pass.
TEST(Vornleaf, ReportColoursAndTheClearedWindow) {
  for (bool echo : {false, true}) {
    SCOPED_TRACE(echo);
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    write_file(dir / "in.txt", "abc\r\n");
    Session s;
    // After the first pass Yes asks for another; the name typed then is not found, and the final
    // No ends the program.
    s.keys("\r", option_keys({false, false, true, false, 0, echo}), "y\r", "nofile\r", "\r", "n\r");
    EXPECT_EQ(s.run([&] { vornleaf::main_block(s.con, {"in.txt"}); }), 0);
    // The second pass: its prompt on the window's first row.
    EXPECT_EQ(s.row(6), "INPUT FILE NAME? nofile");
    Session t;
    t.keys("\r", option_keys({false, false, true, false, 0, echo}), "n\r");
    EXPECT_EQ(t.run([&] { vornleaf::main_block(t.con, {"in.txt"}); }), 0);
    // With echo on, "abc" takes row 12 and the report moves one row down.
    int y = echo ? 13 : 12;  // the text echoed on row 12
    EXPECT_EQ(t.row(y), " FILE " + dir.dos_lower() + "in.001 READY");
    EXPECT_EQ(t.row(y + 1), " CONTAINS 1 (+1) ROWS");
    const auto& grid = t.con.screen().grid();
    auto expected = echo ? conkit::make_attr(0, 2) : conkit::make_attr(14, 0);
    // row() counts from 1, the grid from 0, hence y - 1.
    EXPECT_EQ(grid.at(0, y - 1).attr, expected);
    // The blank that follows READY still carries the report colour.
    EXPECT_EQ(grid.at(int(t.row(y).size()), y - 1).attr, expected);  // the blank after READY
    // The cell after it is back to yellow on black.
    EXPECT_EQ(grid.at(int(t.row(y).size()) + 1, y - 1).attr, conkit::make_attr(14, 0));
    // Without echo, row 12 holds the report itself.
    EXPECT_EQ(t.row(12), echo ? "abc" : t.row(y));
  }
}

TEST(Vornleaf, HelpAndUsage) {
  Session h(true);
  // A lone "?" prints the help text and exits with 0.
  EXPECT_EQ(h.run([&] { vornleaf::main_block(h.con, {"?"}); }), 0);
  EXPECT_EQ(h.platform.out,
            "\n\n\nVORN LEAFmaker (Ver 1.12)\n\n"
            "Divides a text-file into a number of smaller text-files better suited for\n"
            "printing.\n\n"
            "To mark the place of division write .PAGE on the pertinent row of the original\n"
            "file. The row with .page on it will not appear in the new files. Formfeed <FF>\n"
            "character (ascii 12) is treated just as .page\n\n"
            "The new files will be named after the original using 001, 002, etc. as the\n"
            "extension. Besides deriving the names of the new files from the original file,\n"
            "the option to use the name TEMP.xxx is also available.\n\n"
            "Simultaneous conversion of the Scandinavian characters \xC3\xA5\xC3\xA4\xC3\xB6"
            "\xC3\x85\xC3\x84\xC3\x96 to }{|][\\\n"
            "is included as an option. In this conversion a blank is added if a ^ occurs.\n"
            "Converting tabs into blanks is also available as an option.\n\n"
            "A blank line <CR/LF> is added to the end of each new file.\n\n"
            "Usage: VORNLEAF [FileName]\n   or: VORNLEAF ?\n");
  Session u(true);
  // Two names print only the usage lines.
  EXPECT_EQ(u.run([&] { vornleaf::main_block(u.con, {"a", "b"}); }), 0);
  EXPECT_EQ(u.platform.out, "Usage: VORNLEAF [FileName]\n   or: VORNLEAF ?\n");
}

}  // namespace
