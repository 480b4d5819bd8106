// VORNSEG as a whole: passes on real files, checked against a plain line-by-line
// model of the cutting, the cutfile reports and their colours, the old-cutfile
// question, the refusal of a cutfile that is the input, help.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "conkit/cp437.h"
#include "conkit/grid.h"
#include "conkit/shell.h"
#include "conkit/textfile.h"
#include "cut/seg.h"
#include "support/script.h"
#include "support/tempdir.h"

using namespace testing_kit;
namespace fs = std::filesystem;

namespace {

TEST(Vornseg, TrimmedLength) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"   ", 0},
      {" \t\f\x01\x1f", 0},
      {"abc", 3},
      {"abc  \t\f", 3},
      {"a\tb ", 3},
      {"ab\x80\xff", 4},
      {"ab\xff  ", 3},
      {"\x21", 1},
      {std::string("x\0\0", 3), 1},
      {"  x", 3},
  };
  for (const auto& [line, length] : cases) {
    SCOPED_TRACE(testing::PrintToString(line));
    EXPECT_EQ(vornseg::trimmed_length(line), length);
  }
}

struct Options {
  bool deletion_query = false, omit_blank = false;
  int rows = 50, width = 79;
  bool wrap = true;
};

// The answers to the option questions.
std::string option_keys(const Options& o) {
  return std::string(o.deletion_query ? "y" : "n") + "\r" + (o.omit_blank ? "y" : "n") + "\r" +
         std::to_string(o.rows) + "\r" + std::to_string(o.width) + "\r" + (o.wrap ? "y" : "n") +
         "\r";
}

// One cutfile as the model makes it.
struct Cut {
  std::string bytes;
  std::int64_t rows = 0;
};

// The lines of a DOS text file read one byte at a time: a line feed ends a line, a
// carriage return right before it belongs to the line end, a Ctrl-Z ends the file,
// a line keeps its first 255 characters.
std::vector<std::string> plain_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (char c : bytes) {
    if (c == '\x1a') break;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line.substr(0, 255));
      line.clear();
      open = false;
      continue;
    }
    line.push_back(c);
    open = true;
  }
  if (open) {
    // The last line, without its line end; a carriage return at the very end stays.
    lines.push_back(line.substr(0, 255));
  }
  return lines;
}

// The cutting, a character at a time as the program was first written.
std::vector<Cut> model_cut(const std::string& bytes, const Options& o) {
  std::vector<std::string> lines = plain_lines(bytes);
  std::vector<Cut> cuts;
  std::size_t next = 0;
  for (;;) {
    Cut cut;
    std::int64_t line_count = 0;
    bool ended = false;
    for (;;) {
      if (next == lines.size()) {
        ended = true;
        break;
      }
      const std::string& l = lines[next++];
      std::size_t v = l.size();
      while (v > 0 && (unsigned char)l[v - 1] <= 32) --v;
      if (!o.wrap && v > std::size_t(o.width)) v = std::size_t(o.width);
      int col = 0;
      for (std::size_t k = 0; k < v; ++k) {
        if (o.wrap && ++col > o.width) cut.bytes += "\r\n", col = 1, ++cut.rows;
        cut.bytes += l[k];
      }
      if (v == 0 && o.omit_blank) continue;
      cut.bytes += "\r\n";
      ++line_count;
      ++cut.rows;
      if (line_count >= o.rows) break;
    }
    cuts.push_back(cut);
    if (ended) return cuts;
  }
}

// A run of the program on the input file in.txt of a fresh working directory.
struct SegRun {
  TempDir dir;
  WorkingDirectory cwd{dir.path()};
  Session s{true};  // the transcript keeps every line in order
  int code = -1;

  std::string cutfile(int serial) const {
    std::string digits = std::to_string(serial);
    return "in." + std::string(3 - std::min<std::size_t>(3, digits.size()), '0') + digits;
  }
  // The cutfiles .001, .002 ... that exist, in order.
  std::vector<std::string> cutfiles() const {
    std::vector<std::string> files;
    for (int i = 1; fs::exists(dir / cutfile(i)); ++i) files.push_back(read_file(dir / cutfile(i)));
    return files;
  }
  std::string report(int serial, std::int64_t rows) const {
    return "FILE " + dir.dos_lower() + cutfile(serial) + " READY\nCONTAINS " +
           std::to_string(rows) + " ROWS\n";
  }
  // The transcript after the last option question, up to the AGAIN question.
  std::string cutting() const {
    const std::string& out = s.platform.out;
    auto from = out.find("WRAP (n,Y)? ");
    from = out.find('\n', from) + 1;
    return out.substr(from, out.find("AGAIN (from beginning)", from) - from);
  }
  void run(const std::vector<std::string>& args = {"in.txt"}) {
    code = s.run([&] { vornseg::main_block(s.con, args); });
  }
};

// Runs one pass over bytes with the options; more keys (answers to "DELETE")
// before the AGAIN question's No.
void run_pass(SegRun& r, const std::string& bytes, const Options& o, const std::string& more = "") {
  write_file(r.dir / "in.txt", bytes);
  r.s.keys("n\r", "\r", option_keys(o), more, "n\r");
  r.run();
}

std::string lines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

// The transcript of the cutting: every row written to the cutfiles, each cutfile
// followed by its report. A screen row holds 80 characters: a longer row goes on in
// the next, and a character in the last column moves the cursor there before the
// line end moves it once more.
std::string expected_cutting(const SegRun& r, const std::vector<Cut>& cuts) {
  std::string shown;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    std::string_view rows = cuts[i].bytes;
    for (auto end = rows.find("\r\n"); end != std::string::npos; end = rows.find("\r\n")) {
      std::string_view row = rows.substr(0, end);
      for (std::size_t col = 0; char c : row) {
        shown += conkit::cp437::glyph_utf8(static_cast<unsigned char>(c));
        if (++col % 80 == 0) shown += "\n";
      }
      shown += "\n";
      rows.remove_prefix(end + 2);
    }
    shown += r.report(int(i) + 1, cuts[i].rows);
  }
  return shown;
}

TEST(Vornseg, Passes) {
  struct Case {
    const char* what;
    std::string input;
    Options options;
    std::vector<std::string> files;
    std::vector<std::int64_t> rows;
  };
  const std::string l300(300, 'q');
  const std::string l255(255, 'q');
  const Case cases[] = {
      {"100 lines, 50 rows: an empty third cutfile",
       lines(100),
       {},
       {lines(50), lines(100).substr(lines(50).size()), ""},
       {50, 50, 0}},
      {"101 lines, 50 rows",
       lines(101),
       {},
       {lines(50), lines(100).substr(lines(50).size()), "line 101\r\n"},
       {50, 50, 1}},
      {"an empty input", "", {}, {""}, {0}},
      {"blank lines omitted",
       "word\r\n\r\nthird\r\nfourth\r\n",
       {false, true, 2, 79, true},
       {"word\r\nthird\r\n", "fourth\r\n"},
       {2, 1}},
      {"only blank lines after a full cutfile",
       "a\r\nb\r\n \r\n\t\r\n",
       {false, true, 2, 79, true},
       {"a\r\nb\r\n", ""},
       {2, 0}},
      {"blanks and tabs kept as an empty row",
       "a\r\n \t  \r\nb\r\n",
       {false, false, 2, 79, true},
       {"a\r\n\r\n", "b\r\n"},
       {2, 1}},
      {"truncated at 5", "abcdefgh\r\n", {false, false, 50, 5, false}, {"abcde\r\n"}, {1}},
      {"wrapped at 5",
       "abcdefghijkl\r\n",
       {false, false, 50, 5, true},
       {"abcde\r\nfghij\r\nkl\r\n"},
       {3}},
      {"a wrapped row ends in a blank",
       "abcd efgh\r\n",
       {false, false, 50, 5, true},
       {"abcd \r\nefgh\r\n"},
       {2}},
      {"exactly the width is one row",
       "abcde\r\n",
       {false, false, 50, 5, true},
       {"abcde\r\n"},
       {1}},
      {"wrapped rows count as rows, not lines",
       "abcdefghijk\r\nx\r\ny\r\n",
       {false, false, 2, 5, true},
       {"abcde\r\nfghij\r\nk\r\nx\r\n", "y\r\n"},
       {4, 1}},
      {"trailing blanks, a tab and a formfeed dropped", "ab  \t\f\r\n", {}, {"ab\r\n"}, {1}},
      {"8-bit characters at the end stay", "ab\x80\xff\r\n", {}, {"ab\x80\xff\r\n"}, {1}},
      {"control characters inside stay",
       "a\tb\x01"
       "c\r\n",
       {},
       {"a\tb\x01"
        "c\r\n"},
       {1}},
      {"a 300-character line is 255, wrapped at 79",
       l300 + "\r\n",
       {},
       {l255.substr(0, 79) + "\r\n" + l255.substr(79, 79) + "\r\n" + l255.substr(158, 79) + "\r\n" +
        l255.substr(237) + "\r\n"},
       {4}},
      {"a 300-character line truncated at 255",
       l300 + "\r\n",
       {false, false, 50, 255, false},
       {l255 + "\r\n"},
       {1}},
      {"unix lines, Ctrl-Z ends the file",
       "a\nb\x1a"
       "c\nd\n",
       {},
       {"a\r\nb\r\n"},
       {2}},
      {"no line end at the end", "a\r\nlast", {}, {"a\r\nlast\r\n"}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SegRun r;
    run_pass(r, c.input, c.options);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.cutfiles(), c.files);
    std::vector<Cut> cuts;
    for (std::size_t i = 0; i < c.files.size(); ++i) cuts.push_back({c.files[i], c.rows[i]});
    EXPECT_EQ(r.cutting(), expected_cutting(r, cuts));
    // The model agrees with the table.
    auto model = model_cut(c.input, c.options);
    ASSERT_EQ(model.size(), c.files.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
      EXPECT_EQ(model[i].bytes, c.files[i]);
      EXPECT_EQ(model[i].rows, c.rows[i]);
    }
    EXPECT_TRUE(r.s.platform.keys.empty());
    EXPECT_EQ(read_file(r.dir / "in.txt"), c.input);
  }
}

// Random files with every kind of line end and the lines that matter (blank, long,
// with trailing controls, 8-bit) at every offset around the reader's buffer edge,
// cut with random options: the same cutfiles and the same screen as the model.
TEST(Vornseg, AgreesWithThePlainModel) {
  std::mt19937 random(17);
  const std::string specials[] = {
      "",     " \t", std::string(300, 'L'), "end\t \f", "\x84\x94  ", "x\r",
      "a\rb", "\f",  std::string(79, 'w'),
  };
  auto some_text = [&](std::size_t size) {
    std::string s;
    while (s.size() < size) {
      s += std::string(random() % 90, char('a' + random() % 26));
      s += random() % 3 ? "\r\n" : "\n";
    }
    return s;
  };
  const std::size_t edge = conkit::file_buffer_size;
  for (const std::string& special : specials)
    for (std::size_t at = edge - 4; at <= edge + 2; ++at) {
      std::string input = some_text(at - 300);
      input += std::string(at - input.size(), 'p');  // a line that runs up to `at`
      input += "\r\n" + special + "\r\n" + some_text(3000);
      Options o{false, bool(random() % 2), int(200 + random() % 2000), int(1 + random() % 120),
                bool(random() % 2)};
      SCOPED_TRACE(testing::Message()
                   << "special " << testing::PrintToString(special) << " at " << at << " rows "
                   << o.rows << " width " << o.width << (o.wrap ? " wrap" : " truncate")
                   << (o.omit_blank ? " omit" : ""));
      SegRun r;
      run_pass(r, input, o);
      auto model = model_cut(input, o);
      auto files = r.cutfiles();
      ASSERT_EQ(files.size(), model.size());
      for (std::size_t i = 0; i < files.size(); ++i) ASSERT_EQ(files[i], model[i].bytes) << i;
      // A carriage return inside a line moves the screen's cursor, as it did on DOS.
      if (special.find('\r') == std::string::npos) {
        ASSERT_TRUE(r.cutting() == expected_cutting(r, model));
      }
    }
}

// Cutfiles of a file without trimming effects put together give the file again.
TEST(Vornseg, CutfilesReassembleToTheInput) {
  std::mt19937 random(5);
  for (int rows : {1, 7, 50}) {
    SCOPED_TRACE(rows);
    std::string input;
    for (int i = 0; i < 333; ++i) {
      std::string line(random() % 79, 'x');
      for (char& c : line) c = char(33 + random() % 200);
      input += line + "\r\n";
    }
    SegRun r;
    run_pass(r, input, {false, false, rows, 79, true});
    std::string joined;
    for (const auto& f : r.cutfiles()) joined += f;
    EXPECT_EQ(joined, input);
    EXPECT_EQ(r.cutfiles().size(), std::size_t(333 / rows + 1));
  }
}

TEST(Vornseg, OldCutfiles) {
  struct Case {
    const char* what;
    std::vector<int> old;  // serials left by an earlier run
    bool deletion_query;
    std::string answers;
    std::vector<std::string> files;  // .001 ... afterwards
    std::string asked;               // names asked about, in order
  };
  const std::string old = "old\r\n";
  const Case cases[] = {
      {"no query: overwritten", {1}, false, "", {"a\r\nb\r\n", "c\r\n"}, ""},
      {"query, No at .001: nothing made", {1}, true, "n\r", {old}, "001"},
      {"query, .001 absent, .002 present, Yes", {2}, true, "y\r", {"a\r\nb\r\n", "c\r\n"}, "002"},
      {"query, .001 absent, .002 present, No", {2}, true, "n\r", {"a\r\nb\r\n", old}, "002"},
      {"five old, three made: four and five stay",
       {1, 2, 3, 4, 5},
       false,
       "",
       {"a\r\nb\r\n", "c\r\n", old, old, old},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SegRun r;
    for (int serial : c.old) write_file(r.dir / r.cutfile(serial), old);
    write_file(r.dir / "in.txt", "a\r\nb\r\nc\r\n");
    r.s.keys("n\r", "\r", option_keys({c.deletion_query, false, 2, 79, true}), c.answers, "n\r");
    r.run();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.cutfiles(), c.files);
    EXPECT_TRUE(r.s.platform.keys.empty());
    const std::string& out = r.s.platform.out;
    if (!c.asked.empty()) {
      std::string question = "FILE " + r.dir.dos_lower() + "in." + c.asked +
                             " ALREADY EXISTS\nDELETE (n,Y)? " + c.answers.substr(0, 1) + "\n";
      EXPECT_NE(out.find(question), std::string::npos) << out;
    }
    EXPECT_EQ(out.find("ALREADY EXISTS") != std::string::npos, !c.asked.empty());
    // The pass ends with the AGAIN question whatever the answer.
    EXPECT_NE(out.find("AGAIN (from beginning) (N,y)? n\n"), std::string::npos);
  }
}

// The input big.001 makes the cutfile big.001; a link to the input may stand where
// a cutfile goes. The input is never truncated: the cutting stops there.
TEST(Vornseg, ACutfileThatIsTheInputIsRefused) {
  SegRun r;
  write_file(r.dir / "in.001", "a\r\nb\r\nc\r\n");
  r.s.keys("n\r", "\r", option_keys({false, false, 2, 79, true}), "n\r");
  r.run({"in.001"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(read_file(r.dir / "in.001"), "a\r\nb\r\nc\r\n");
  EXPECT_NE(r.s.platform.out.find("WRAP (n,Y)? y\nFILE " + r.dir.dos_lower() +
                                  "in.001 IS THE INPUT FILE\n\aAGAIN (from beginning) (N,y)? n\n"),
            std::string::npos)
      << r.s.platform.out;

  SegRun l;
  write_file(l.dir / "in.txt", "a\r\nb\r\nc\r\n");
  fs::create_hard_link(l.dir / "in.txt", l.dir / "in.002");
  l.s.keys("n\r", "\r", option_keys({false, false, 2, 79, true}), "n\r");
  l.run();
  EXPECT_EQ(read_file(l.dir / "in.txt"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(read_file(l.dir / "in.001"), "a\r\nb\r\n");
  EXPECT_EQ(l.cutting(), "a\nb\n" + l.report(1, 2) + "FILE " + l.dir.dos_lower() +
                             "in.002 IS THE INPUT FILE\n\a");
}

// Cutfile 1000 ends the program with the access report, as the colon in its name
// did on DOS.
TEST(Vornseg, CutfileThousandIsRefused) {
  SegRun r;
  run_pass(r, lines(1000), {false, false, 1, 79, true});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.cutfiles().size(), 999u);
  EXPECT_EQ(read_file(r.dir / "in.999"), "line 999\r\n");
  const std::string& out = r.s.platform.out;
  EXPECT_NE(
      out.find(r.report(999, 1) + "ACCESS TO " + r.dir.dos_lower() + "in.:00 DENIED BY MS-DOS\n\a"),
      std::string::npos);
  EXPECT_EQ(out.find("AGAIN"), std::string::npos);
  EXPECT_EQ(out.find("ELAPSED"), std::string::npos);
}

TEST(Vornseg, ReportsInBlackOnGreenWithTheRestOfTheRowNormal) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  write_file(dir / "in.txt", "abc\r\n");
  Session s;
  s.keys("n\r", "\r", option_keys({}), "n\r");
  EXPECT_EQ(s.run([&] { vornseg::main_block(s.con, {"in.txt"}); }), 0);
  const auto& grid = s.con.screen().grid();
  std::string ready = "FILE " + dir.dos_lower() + "in.001 READY";
  // Rows 6 to 11 of the screen: INSTRUCTIONS, the prompt and five options.
  EXPECT_EQ(s.row(13), "abc");
  EXPECT_EQ(s.row(14), ready);
  EXPECT_EQ(s.row(15), "CONTAINS 1 ROWS");
  for (int y : {14, 15}) {
    std::size_t length = s.row(y).size();
    for (int x = 0; x < 80; ++x) {
      SCOPED_TRACE(testing::Message() << "row " << y << " column " << x);
      EXPECT_EQ(grid.at(x, y - 1).attr,
                std::size_t(x) < length ? conkit::make_attr(0, 2) : conkit::make_attr(14, 0));
    }
  }
  EXPECT_EQ(grid.at(0, 12).attr, conkit::make_attr(14, 0));
}

TEST(Vornseg, CommandLineHelpAndInstructions) {
  Session h(true);
  EXPECT_EQ(h.run([&] { vornseg::main_block(h.con, {"/x", "?"}); }), 0);
  EXPECT_EQ(h.platform.out,
            "\nVORNSEG (Ver 1.9)\n"
            "Divides a text file into a number of smaller text files with a constant number\n"
            "of rows in each of the new files.\n"
            "More (optional) instructions within the program.\n"
            "\nUsage: VORNSEG [inputFile]\n\n   or: VORNSEG ?\n");

  // Switches are skipped; the first other name is offered, the rest ignored.
  Session s;
  s.keys("y\r");
  s.keys(Ret);               // to continue
  s.keys(Ret, "\r", "n\r");  // the name, not found: no listing, no new pass
  EXPECT_EQ(s.run([&] { vornseg::main_block(s.con, {"/x", "report.txt", "other"}); }), 0);
  Session t;
  t.keys("y\r", CtrlC, "n");  // an abort request at the pause, cancelled
  t.keys(Ret, "\r", "n\r");
  int code = t.run([&] { vornseg::main_block(t.con, {"report.txt"}); });
  EXPECT_EQ(code, 0);
  // The instructions were cleared away; the prompt offered the name.
  for (Session* x : {&s, &t}) {
    EXPECT_EQ(x->row(6), "INPUT FILE NAME? report.txt");
    EXPECT_TRUE(x->platform.keys.empty());
  }
}

TEST(Vornseg, InstructionsScreen) {
  Session s(true);
  s.keys("y\r", "go", Ret);
  EXPECT_EQ(s.run([&] {
    conkit::start_screen(s.con, conkit::identity::vornseg);
    vornseg::Seg seg{s.con, 0, {}, {}};
    vornseg::show_instructions(seg);
  }),
            0);
  const std::string& out = s.platform.out;
  auto from = out.find("INSTRUCTIONS (N,y)? y\n");
  ASSERT_NE(from, std::string::npos);
  EXPECT_EQ(out.substr(from + 22),
            "   Vornseg can be used to divide normal text files into several smaller parts\n"
            "(called cutfiles). Smaller cutfiles a more manageable e.g. in transferring\n"
            "data trough computer nets. Another use is managing text files which originally\n"
            "are too large for (some) editors.  The program also trims the files, i.e.\n"
            "drops trailing blanks and special characters from each line.\n"
            "   The program contains several options and asks for them. The new cutfiles\n"
            "are named after the original file by inserting a serial number of three digits\n"
            "as the extension. Thus e.g. test.txt divided in two would produce test.001 and\n"
            "test.002. The user is asked for the number of rows per each cutfile, and the\n"
            "program makes as many cutfiles as is needed to divide the whole original input\n"
            "file. Output is echoed to the screen.\n"
            "   Blank lines can be omitted or included. Any line containing only blank or\n"
            "special (ASCII<32) characters is considered blank.\n"
            "   The user is also asked for the maximum number of characters on any line\n"
            "(maximum width of cutfiles), and whether overflowing lines are to be wrapped\n"
            "(if not, they are truncated).\n"
            "TO CONTINUE: PRESS «═╝ go\n");
  // The pause stood on the window's last row; the window is cleared after it.
  EXPECT_EQ(s.con.where_y(), 1);
  EXPECT_EQ(s.row(24), "");
}

}  // namespace
