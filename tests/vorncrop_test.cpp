// VORNCROP: the line transformation against the steps it follows, whole passes on
// real files, the prompts, and the ends of a pass that fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "conkit/interpreter.h"
#include "conkit/shell.h"
#include "conkit/textfile.h"
#include "support/script.h"
#include "support/tempdir.h"
#include "fuzz/crop_model.h"
#include "trim/crop.h"

using namespace testing_kit;
using namespace vorncrop;
using namespace vorncrop_model;
namespace fs = std::filesystem;

namespace {

// Builds the trace label for a set of options; for example {2, 3, 6, true} gives "margin 2,
// columns 3-6, pad".
std::string describe(const TrimOptions& o) {
  return "margin " + std::to_string(o.left_margin) + ", columns " +
         std::to_string(o.first_column) + "-" + std::to_string(o.last_column) +
         (o.pad_right ? ", pad" : ", trim");
}

// ---- The line transformation ----

TEST(CropLine, CasesThatMatter) {
  // 255 characters cycling through the 90 codes from '!' up to 'z', so all are visible and the
  // line's visible length is exactly 255.
  const std::string visible255 = [] {
    std::string s;
    for (int k = 0; k < 255; ++k) s.push_back(char('!' + k % 90));
    return s;
  }();
  // pad is the character the line functions fill with (a blank for files, 127 for the screen),
  // messages is the number of overflow messages expected, and refused marks a line that stops the
  // whole pass.
  struct Case {
    const char* name;
    TrimOptions options;
    char pad;
    std::string line, out;
    int messages;
    bool refused;
  };
  // Worked rows: "pad: eight letters" keeps columns 3-6 ("cdef") behind a margin of 2. Padding is
  // refused once length plus last column reaches 255, so 180 + 74 = 254 passes and 181 + 74 = 255
  // does not. "pad beyond 255 is cut": 40 + 250 = 290 positions, cut to 255 (40 blanks, "ab", 213
  // blanks), with 290 - 255 = 35 messages.
  const Case cases[] = {
      {"trailing blanks go", {0, 1, 74, false}, ' ', "abc   ", "abc", 0, false},
      {"blanks inside the range stay when text follows it", {0, 1, 5, false}, ' ', "abc    def",
       "abc  ", 0, false},
      {"blanks and tabs only", {0, 1, 74, false}, ' ', " \t \t", "", 0, false},
      {"blanks and tabs only, a margin", {3, 1, 74, false}, ' ', " \t \t", "   ", 0, false},
      {"a formfeed is visible", {0, 1, 74, false}, ' ', "\f", "\f", 0, false},
      {"a tab is one column", {0, 2, 2, false}, ' ', "a\tb", "\t", 0, false},
      {"control codes at the end go", {0, 1, 74, false}, ' ', "ab\x01\x1b\r", "ab", 0, false},
      {"8-bit codes are visible", {0, 1, 74, false}, ' ', "a \xff", "a \xff", 0, false},
      {"code 0 is not", {0, 1, 74, false}, ' ', std::string("a\0", 2), "a", 0, false},
      {"visible end before the first column", {2, 5, 9, false}, ' ', "abc  ", "  ", 0, false},
      {"pad: eight letters", {2, 3, 6, true}, ' ', "abcdefgh", "  cdef", 0, false},
      {"pad: two letters", {2, 3, 6, true}, ' ', "ab", "      ", 0, false},
      {"pad keeps the line's own trailing blanks", {0, 1, 6, true}, ' ', "ab \t", "ab \t  ", 0,
       false},
      {"pad on the screen", {1, 1, 4, true}, '\x7f', "ab", "\x7f" "ab\x7f\x7f", 0, false},
      {"margin on the screen in trim mode", {3, 1, 74, false}, '\x7f', "ab", "\x7f\x7f\x7f" "ab", 0,
       false},
      {"pad: 180 characters pass", {0, 1, 74, true}, ' ', std::string(180, 'x'),
       std::string(74, 'x'), 0, false},
      {"pad: 181 characters stop the pass", {0, 1, 74, true}, ' ', std::string(181, 'x'), "", 1,
       true},
      {"pad: last column 255 refuses an empty line", {0, 1, 255, true}, ' ', "", "", 1, true},
      {"margin 40, columns 1-255", {40, 1, 255, false}, ' ', visible255,
       std::string(40, ' ') + visible255.substr(0, 215), 40, false},
      {"margin 40, columns 100-255", {40, 100, 255, false}, ' ', visible255,
       std::string(40, ' ') + visible255.substr(99), 40, false},
      {"margin 40, columns 1-215: no message", {40, 1, 215, false}, ' ', visible255,
       std::string(40, ' ') + visible255.substr(0, 215), 0, false},
      {"pad beyond 255 is cut", {40, 1, 250, true}, ' ', "ab",
       std::string(40, ' ') + "ab" + std::string(213, ' '), 35, false},
  };
  // Each case is checked against both model_line and fast_line, so the table pins the step model
  // and the fast version to the same results.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelLine m = model_line(c.line, c.options, c.pad);
    EXPECT_EQ(m.out, c.out);  // the cases are what the steps give
    EXPECT_EQ(m.messages, c.messages);
    EXPECT_EQ(m.refused, c.refused);
    ModelLine f = fast_line(c.line, c.options, c.pad);
    EXPECT_EQ(f.out, c.out);
    EXPECT_EQ(f.messages, c.messages);
    EXPECT_EQ(f.refused, c.refused);
  }
}

// Visible length is the position of the last visible character. Blanks, tabs, codes below 32 and
// code 0 do not end a line, while formfeed, 127 and 8-bit codes do. So " \ta\t " gives 3, because
// the tab before 'a' still takes a column.
TEST(CropLine, VisibleLength) {
  const std::pair<std::string, int> cases[] = {
      {"", 0},         {"   ", 0},        {"a", 1},       {"a  ", 1},  {" \ta\t ", 3},
      {"\f  ", 1},     {"\x7f", 1},       {"\x80\x1f", 1}, {"!", 1},  {std::string(3, '\0'), 0},
      {"ab\x01", 2},   {"x\xff\xa0 ", 3},
  };
  for (const auto& [line, length] : cases) {
    SCOPED_TRACE(testing::PrintToString(line));
    EXPECT_EQ(visible_length(line), length);
    EXPECT_EQ(model_visible_length(line), length);
  }
}

// Every line length with the options at and around their edges: the first and last
// columns, the padding limit n + last = 255, and the margin's 255th position.
// One margin a test, so that each stays short under the sanitizers.
class CropLineEdges : public ::testing::TestWithParam<int> {};

// Compares fast_line with the step model for every line length from 0 to 255, four kinds of line,
// the chosen first and last columns, both modes and both pad characters.
TEST_P(CropLineEdges, AgreesWithTheStepsAtEveryLengthAndEdge) {
  const int margin = GetParam();
  // Seeding from the margin gives each instantiation different lines that are still the same on
  // every run.
  std::mt19937 random(7 + unsigned(margin));
  // The invisible set has its length given as 6 because it holds a NUL; built from the literal
  // alone, the string would stop at that byte.
  const std::string visible = "aZ9~!\xe9\xff\x80", invisible = std::string(" \t\x01\x1f\0\r", 6);
  // Kind 0 is mostly visible (7 in 8), kind 1 mostly invisible (1 in 8 visible), and kinds 2 and 3
  // are a visible first half with an invisible tail. Kind 3 then has one byte replaced by a
  // formfeed.
  auto make_line = [&](int n, int kind) {
    std::string s;
    for (int k = 0; k < n; ++k) {
      bool vis = kind == 0 ? random() % 8 != 0 : kind == 1 ? random() % 8 == 0 : k < n / 2;
      s.push_back(vis ? visible[random() % visible.size()] : invisible[random() % invisible.size()]);
    }
    // The n > 0 guard keeps the modulo away from zero for the empty line.
    if (kind == 3 && n > 0) s[std::size_t(random() % std::size_t(n))] = '\f';
    return s;
  };
  // 256 lengths times 4 kinds gives 1024 lines for each option set.
  std::vector<std::string> lines;
  for (int n = 0; n <= 255; ++n)
    for (int kind = 0; kind < 4; ++kind) lines.push_back(make_line(n, kind));

  // The first and last columns sit on and beside 74, 180, 215 and 255, the places where defaults,
  // the padding limit and the 255-character cut meet.
  for (int first : {1, 2, 3, 73, 74, 75, 100, 180, 216, 254, 255})
    for (int last : {first, first + 1, 74, 75, 180, 181, 214, 215, 216, 253, 254, 255}) {
      // Skips impossible sets, such as first 255 with last first + 1.
      if (last < first || last > 255) continue;
      for (bool pad : {false, true}) {
        TrimOptions o{margin, first, last, pad};
        SCOPED_TRACE(describe(o));
        for (const std::string& line : lines) {
          // The bytes readable after the line: none, around the last column (where
          // the copy of a fixed size starts), and plenty.
          const std::size_t n = line.size(), to_last = std::size_t(last);
          // A readable count is added only when it lies past the line's end, so every value
          // describes bytes after the line. The fill bytes come from the same visible and
          // invisible sets as the lines.
          std::vector<std::size_t> readables = {n, n + 300};
          for (std::size_t r : {to_last - 1, to_last, to_last + 1})
            if (r > n) readables.push_back(r);
          // Both pad characters are tried, because the screen pads with 127 where a file pads with
          // blanks.
          for (char pad_char : {' ', '\x7f'}) {
            // The model result does not depend on the readable count, so it is computed once and
            // reused for every count.
            ModelLine m = model_line(line, o, pad_char);
            for (std::size_t readable : readables) {
              ModelLine f = fast_line(line, o, pad_char, readable, visible + invisible);
              // ASSERT stops at the first mismatch, so one fault does not flood the log across
              // tens of thousands of combinations.
              ASSERT_EQ(f.out, m.out) << "length " << n << ", readable " << readable;
              ASSERT_EQ(f.messages, m.messages) << "length " << n << ", readable " << readable;
              ASSERT_EQ(f.refused, m.refused) << "length " << n << ", readable " << readable;
            }
          }
        }
      }
    }
}

// 40 is the largest margin the program accepts (see RangesOfTheOptions), and 39 is one below it.
INSTANTIATE_TEST_SUITE_P(Margins, CropLineEdges, ::testing::Values(0, 1, 3, 39, 40));

// ---- Whole passes ----

// A temporary directory that is the working directory while it lives.
struct TempCwd {
  // dir is declared before cwd so it exists when cwd takes its path. Members are destroyed in
  // reverse order, so cwd ends before dir does.
  TempDir dir;
  WorkingDirectory cwd{dir.path()};
  void write(const std::string& name, const std::string& bytes) const { write_file(dir / name, bytes); }
  std::string read(const std::string& name) const { return read_file(dir / name); }
  // Builds the name in the form the program prints in its messages, so tests can compare
  // transcripts.
  std::string dos(const std::string& name) const { return dir.dos_lower() + name; }  // as accepted
};

// The lines of a DOS text file as the reader gives them.
std::vector<std::string> text_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  // Everything from the first Ctrl-Z end mark on is ignored. With no mark, find gives npos and the
  // whole text is kept.
  std::string data = bytes.substr(0, bytes.find('\x1a'));
  std::size_t at = 0;
  while (at < data.size()) {
    std::size_t lf = data.find('\n', at);
    std::string line = data.substr(at, lf == std::string::npos ? std::string::npos : lf - at);
    // One carriage return is dropped only before a line feed. A last line without a line feed
    // keeps its trailing CR.
    if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    // Lines longer than 255 are cut, as the reader gives them.
    lines.push_back(line.substr(0, 255));
    if (lf == std::string::npos) break;
    at = lf + 1;
  }
  return lines;
}

// rows counts each line read, including a refused one. The program reports that count as well.
struct ModelPass {
  std::string output;  // the file's bytes, or the screen's lines joined by "\n"
  std::string messages;
  std::int64_t rows = 0;
};

// Replays a whole pass line by line with model_line, giving the file bytes or screen lines and the
// message text the real pass should produce.
ModelPass model_pass(const std::string& input, const TrimOptions& o, bool screen = false) {
  ModelPass p;
  for (const std::string& line : text_lines(input)) {
    ++p.rows;
    ModelLine m = model_line(line, o, screen ? '\x7f' : ' ');
    // Each overflow gives one message naming the row. The misspelling is the program's own text.
    for (int k = 0; k < m.messages; ++k)
      p.messages += "MAX ROW LENTGH 255 EXCEEDED ON LINE " + std::to_string(p.rows) + "\n";
    // A refused line rings the bell and ends the pass. Nothing of it is written, but it has
    // already been counted.
    if (m.refused) {
      p.messages += "\a";
      break;
    }
    // File lines end with CR LF, screen lines with a bare line feed.
    p.output += m.out + (screen ? "\n" : "\r\n");
  }
  return p;
}

// code is the session's exit code, rows is what trim_file returned, and transcript is all the
// console output.
struct PassRun {
  int code;
  std::int64_t rows;
  std::string transcript;
};

// trim_file alone, in teletype mode.
PassRun run_trim(const TempCwd& t, const TrimOptions& o, const std::string& out = "out.txt") {
  Session s(true);
  // Stays -1 if trim_file never returns, for example after a run-time error.
  std::int64_t rows = -1;
  int code = s.run([&] {
    // Installed so a run-time error inside the pass ends in an explained message, as in the whole
    // program.
    conkit::install_error_interpreter(s.con);
    Crop crop{s.con, 0, {}, {}, {}};
    // "con" is passed as it stands so it names the screen; other names get the directory prefix.
    rows = trim_file(crop, t.dos("in.txt"), out == "con" ? out : t.dos(out), o);
  });
  return {code, rows, s.platform.out};
}

// Lines that cross the reader's buffer and the points where the output goes to the
// writer (its first block, and then a buffer's worth), at every offset around them:
// long lines, lines cut at 255, blanks before a line end, line ends of every kind.
TEST(VorncropPass, LinesAtEveryOffsetAroundTheBufferEdges) {
  // The 300-letter line is cut by the reader. The 255 Ms put their blanks past the cut. The others
  // are a trailing tab, a bare LF, a CR inside a line, a formfeed alone and an empty line.
  const std::vector<std::string> specials = {
      std::string(300, 'L') + "\r\n",
      std::string(255, 'M') + "  \r\n",
      "short   \t\r\n",
      "bare line feed\n",
      "lone\rCR\r\n",
      "\f\r\n",
      "\r\n",
  };
  // Three option sets: plain trim to 74, pad with a margin of 2, and a margin with columns 60-255,
  // which reaches the overflow.
  const TrimOptions options[] = {{0, 1, 74, false}, {2, 3, 80, true}, {1, 60, 255, false}};
  TempCwd t;
  // 4096 is the first output block (compare FullDeviceFailsAsTheDosBufferDid), and the kit's
  // buffer size and twice it are the later edges.
  for (std::size_t edge : {std::size_t(4096), conkit::file_buffer_size, 2 * conkit::file_buffer_size})
    for (const std::string& special : specials)
      for (int delta = -4; delta <= 4; ++delta) {
        // Lines of 1 to 70 letters up to the special line, which starts `delta` after
        // half its length before the edge, and a few lines after it.
        std::size_t start = edge + std::size_t(delta + 2) - special.size() / 2 - 2;
        // Filler lines of 1 to 70 letters stop while more than 72 bytes remain, so the next one,
        // at most 72 bytes with its line end, cannot pass the start.
        std::string input;
        for (int k = 0; input.size() + 72 < start; k = (k + 1) % 70)
          input += std::string(std::size_t(k + 1), char('a' + k % 26)) + "\r\n";
        // A final filler line of 'z's brings the input exactly to start; the 2 accounts for its CR
        // LF.
        input += std::string(start - input.size() - 2, 'z') + "\r\n";
        // The text ends without a line end, so the last-line case is also covered.
        input += special + "after\r\nthe end";
        // Checks the construction: the special line really begins at start.
        ASSERT_EQ(input.compare(start, special.size(), special), 0);
        t.write("IN.TXT", input);
        for (const TrimOptions& o : options) {
          SCOPED_TRACE(testing::Message() << "edge " << edge << ", delta " << delta << ", "
                                          << testing::PrintToString(special.substr(0, 12)) << ", "
                                          << describe(o));
          ModelPass m = model_pass(input, o);
          PassRun r = run_trim(t, o);
          // On failure the transcript shows what the program printed.
          ASSERT_EQ(r.code, 0) << r.transcript;
          ASSERT_EQ(r.rows, m.rows);
          ASSERT_EQ(t.read("out.txt"), m.output);
          // In teletype mode the pass prints nothing but the overflow messages and bell the model
          // predicts.
          ASSERT_EQ(r.transcript, m.messages);
        }
      }
}

// Random files of every kind of line through every option set: the file and the
// messages are the model's.
TEST(VorncropPass, RandomFilesAgreeWithTheSteps) {
  // A fixed seed makes a failing round reproducible.
  std::mt19937 random(11);
  // The byte set includes CR and LF, so lines are split at random places and lone CRs appear
  // inside them.
  const std::string common = std::string("ab Z9 \t\x01\f\xe9\r\n", 12);
  TempCwd t;
  for (int round = 0; round < 16; ++round) {
    // Margins 0-40; odd rounds pad, even rounds trim.
    TrimOptions o{int(random() % 41), 0, 0, round % 2 == 1};
    // Two rounds in four use a first column of 1-10, the others 1-255.
    o.first_column = 1 + int(random() % (round % 4 < 2 ? 10 : 255));
    // first + (0 .. 255 - first) keeps the last column in first..255.
    o.last_column = o.first_column + int(random() % (256 - o.first_column));
    // Pad rounds keep the last column at 150 or below.
    if (o.pad_right) o.last_column = std::min(o.last_column, 150);
    // If the cap pulled last below first, first is lowered so that first never exceeds last.
    o.first_column = std::min(o.first_column, o.last_column);
    SCOPED_TRACE(describe(o));
    std::string input;
    // Sizes from 1000 to about 301000 bytes, so most files span several buffers.
    std::size_t size = 1000 + random() % 300000;
    while (input.size() < size) {
      // One line in four is up to 299 bytes, longer than the 255 cut; the rest stay under 90.
      std::size_t n = random() % 4 == 0 ? random() % 300 : random() % 90;
      for (std::size_t k = 0; k < n; ++k) input.push_back(common[random() % common.size()]);
      // One line in five ends with a bare line feed.
      input += random() % 5 == 0 ? "\n" : "\r\n";
    }
    t.write("IN.TXT", input);
    ModelPass m = model_pass(input, o);
    PassRun r = run_trim(t, o);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.rows, m.rows);
    ASSERT_EQ(t.read("out.txt"), m.output);
    ASSERT_EQ(r.transcript, m.messages);
  }
}

// Runs VORNCROP's main block with the given arguments and typed lines.
int run_crop(Session& s, std::vector<std::string> args, const std::vector<std::string>& lines) {
  // All answers are queued before the run, each followed by Return.
  for (const auto& l : lines) s.keys(l, Ret);
  return s.run([&] { vorncrop::main_block(s.con, args); });
}

// The answers of one pass with both names on the command line: margin, first and
// last column, trim, and No to AGAIN.
std::vector<std::string> pass_lines(std::string margin = "", std::string first = "",
                                    std::string last = "", std::string trim = "") {
  // Empty answers take the defaults, and "n" answers AGAIN so the program ends after one pass.
  return {margin, first, last, trim, "n"};
}

// The option prompts as echoed in teletype mode when every answer is empty.
const std::string options_asked =
    "WIDTH OF NEW LEFT MARGIN (RETURN=0)? \nOLD FIRST COLUMN (RETURN=1)? \n"
    "OLD LAST COLUMN  (RETURN=74)? \nTRIM (ELSE PAD) RIGHT MARGIN (n,Y)? \n";

// Last column 5: "abc   " loses its blanks, "abc    def" keeps "abc  " because text follows column
// 5, and the blank-and-tab line and the formfeed line are kept, 4 rows in all.
TEST(VorncropPass, TrimToAFile) {
  TempCwd t;
  t.write("IN.TXT", "abc   \r\nabc    def\r\n \t\r\n\f\r\n");
  Session s(true);
  EXPECT_EQ(run_crop(s, {"in.txt", "out.txt"}, pass_lines("", "", "5")), 0);
  EXPECT_EQ(t.read("out.txt"), "abc\r\nabc  \r\n\r\n\f\r\n");
  EXPECT_NE(s.platform.out.find("INPUT FILE NAME ? in.txt\nOUTPUT FILE NAME? out.txt\n"
                                "WIDTH OF NEW LEFT MARGIN (RETURN=0)? \n"
                                "OLD FIRST COLUMN (RETURN=1)? \nOLD LAST COLUMN  (RETURN=74)? 5\n"
                                "TRIM (ELSE PAD) RIGHT MARGIN (n,Y)? \nWait ...\nFILE " +
                                t.dos("out.txt") + " READY \nCONTAINS 4 ROWS\n"
                                "AGAIN (from beginning) (N,y)? n\n DATE: "),
            std::string::npos)
      << s.platform.out;
  // No INSTRUCTIONS question, because names were given on the command line.
  EXPECT_EQ(s.platform.out.find("INSTRUCTIONS"), std::string::npos);
  EXPECT_EQ(s.bells(), 0);
}

// The "n" to TRIM chooses padding. With the default last column 74, "ab" is padded to 74 and 180
// x's are cut to 74.
TEST(VorncropPass, PadToAFileAtTheLimit) {
  struct Case {
    const char* name;
    std::string input, last, output, shown;
  };
  const std::string x180(180, 'x');
  // The 181-character line is refused, so "never" is not reached and only the first line is
  // written. With last column 255 even "ab" is refused at once.
  const Case cases[] = {
      {"180 characters", "ab\r\n" + x180 + "\r\n", "", "ab" + std::string(72, ' ') + "\r\n" +
       std::string(74, 'x') + "\r\n", "CONTAINS 2 ROWS\n"},
      {"181 characters", "ab\r\n" + x180 + "y\r\nnever\r\n", "",
       "ab" + std::string(72, ' ') + "\r\n",
       "Wait ...\nMAX ROW LENTGH 255 EXCEEDED ON LINE 2\n\aFILE "},
      {"last column 255", "ab\r\n", "255", "", "MAX ROW LENTGH 255 EXCEEDED ON LINE 1\n\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempCwd t;
    t.write("IN.TXT", c.input);
    Session s(true);
    EXPECT_EQ(run_crop(s, {"in.txt", "out.txt"}, pass_lines("", "", c.last, "n")), 0);
    EXPECT_EQ(t.read("out.txt"), c.output);
    EXPECT_NE(s.platform.out.find(c.shown), std::string::npos) << s.platform.out;
  }
  // The refused line is counted.
  TempCwd t;
  t.write("IN.TXT", "ab\r\nmore\r\n");
  Session s(true);
  run_crop(s, {"in.txt", "out.txt"}, pass_lines("", "", "255", "n"));
  EXPECT_NE(s.platform.out.find("EXCEEDED ON LINE 1\n\aFILE " + t.dos("out.txt") +
                                " READY \nCONTAINS 1 ROWS\n"),
            std::string::npos)
      << s.platform.out;
}

// Margin 40 with last column 255 makes the long line overflow. With first column 100 the kept part
// is 156 long, so the line is 196 bytes, yet the table in CasesThatMatter also gives 40 messages
// for these options.
TEST(VorncropPass, OverflowMessagesComeOncePerColumn) {
  std::string line;
  for (int k = 0; k < 255; ++k) line.push_back(char('!' + k % 90));
  struct Case {
    std::string first;
    std::size_t length;
  } cases[] = {{"1", 255}, {"100", 196}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    TempCwd t;
    t.write("IN.TXT", "short\r\n" + line + "\r\n");
    Session s(true);
    run_crop(s, {"in.txt", "out.txt"}, pass_lines("40", c.first, "255"));
    std::string out = t.read("out.txt");
    // "short" gives margin + 5 + CR LF = 47 bytes when column 1 is kept, and only 40 + 2 = 42 when
    // it lies before column 100.
    ASSERT_EQ(out.size(), (c.first == "1" ? 47u : 42u) + c.length + 2) << out;
    EXPECT_EQ(out.substr(out.size() - c.length - 2, 40), std::string(40, ' '));
    std::string message = "MAX ROW LENTGH 255 EXCEEDED ON LINE 2\n";
    std::string expected;
    for (int k = 0; k < 40; ++k) expected += message;
    EXPECT_NE(s.platform.out.find("Wait ...\n" + expected + "FILE "), std::string::npos)
        << s.platform.out;
    // Overflow in trim mode only cuts the line; nothing is refused, so no bell rings.
    EXPECT_EQ(s.bells(), 0);
  }
}

// An empty file and a file that starts with the end mark both give an empty output and 0 rows.
TEST(VorncropPass, EmptyInputGivesAnEmptyFile) {
  TempCwd t;
  t.write("IN.TXT", "");
  t.write("ZED.TXT", "\x1a" "after the end mark\r\n");
  for (std::string in : {"in.txt", "zed.txt"}) {
    SCOPED_TRACE(in);
    // Removed between rounds so the second pass does not meet the OVERWRITE question.
    fs::remove(t.dir / "out.txt");
    Session s(true);
    EXPECT_EQ(run_crop(s, {in, "out.txt"}, pass_lines()), 0);
    EXPECT_EQ(t.read("out.txt"), "");
    EXPECT_NE(s.platform.out.find("CONTAINS 0 ROWS\n"), std::string::npos);
  }
}

// The screen model as it shows the output on CON: the margin and the padding as
// character 127, one empty line after the text, no "Wait ..." and no report.
TEST(VorncropPass, ScreenOutput) {
  // Session without true is the screen mode; rows 6 to 24 are read back from the window.
  struct Case {
    const char* name;
    std::string out_name, margin, trim;
    std::vector<std::string> shown;
  };
  // "con" in any case is the screen. Pad with margin 1 and last column 4 turns "ab" into 127,
  // "ab", 127, 127, and "defgh" into 127 followed by "defg".
  const Case cases[] = {
      {"pad", "con", "1", "n", {"\x7f" "ab\x7f\x7f", "\x7f" "defg"}},
      {"trim with a margin", "Con", "3", "", {"\x7f\x7f\x7f" "ab", "\x7f\x7f\x7f" "defg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempCwd t;
    t.write("IN.TXT", "ab\r\ndefgh\r\n");
    Session s;
    EXPECT_EQ(run_crop(s, {"in.txt", c.out_name}, pass_lines(c.margin, "", "4", c.trim)), 0);
    std::vector<std::string> rows = s.rows(6, 24);
    // The prompt row shows the typed answer after a blank; an empty answer leaves only the prompt.
    std::string asked = "TRIM (ELSE PAD) RIGHT MARGIN (n,Y)?" + (c.trim.empty() ? "" : " " + c.trim);
    auto at = std::find(rows.begin(), rows.end(), asked);
    ASSERT_NE(at, rows.end());
    EXPECT_EQ(*(at + 1), c.shown[0]);
    EXPECT_EQ(*(at + 2), c.shown[1]);
    EXPECT_EQ(*(at + 3), "");
    EXPECT_EQ(*(at + 4), "AGAIN (from beginning) (N,y)? n");
    // Showing on the screen must not create a file named con in either case.
    EXPECT_FALSE(fs::exists(t.dir / "con"));
    EXPECT_FALSE(fs::exists(t.dir / "CON"));
  }
}

// The ruler sits on row 5 and the dialogue starts on row 6.
TEST(VorncropPass, TheRulerHeadsTheWindow) {
  TempCwd t;
  t.write("IN.TXT", "abc\r\n");
  Session s;
  run_crop(s, {"in.txt", "con"}, pass_lines());
  EXPECT_EQ(s.row(5), "....:....1....:....2....:....3....:....4....:....5....:....6....:....7....:....8");
  EXPECT_EQ(s.row(6), "INPUT FILE NAME ? in.txt");
}

// NUL takes the output without creating a file.
TEST(VorncropPass, DevicesAsOutput) {
  TempCwd t;
  t.write("IN.TXT", "abc\r\n");
  {
    SCOPED_TRACE("NUL");
    Session s(true);
    EXPECT_EQ(run_crop(s, {"in.txt", "NUL"}, pass_lines()), 0);
    EXPECT_NE(s.platform.out.find("OUTPUT FILE NAME? NUL\n" + options_asked +
                                  "Wait ...\nFILE NUL READY \nCONTAINS 1 ROWS\n"),
              std::string::npos)
        << s.platform.out;
    EXPECT_FALSE(fs::exists(t.dir / "NUL"));
    EXPECT_FALSE(fs::exists(t.dir / "nul"));
  }
  // Both printer names write to the path set in VORN_LPT1; the margin of 2 gives "  abc".
  for (std::string printer : {"PRN", "lpt1"}) {
    SCOPED_TRACE(printer);
    fs::remove(t.dir / "printed");
    setenv("VORN_LPT1", (t.dir / "printed").c_str(), 1);
    Session s(true);
    EXPECT_EQ(run_crop(s, {"in.txt", printer}, pass_lines("2")), 0);
    // Unset again so later tests do not print to this file.
    unsetenv("VORN_LPT1");
    EXPECT_EQ(t.read("printed"), "  abc\r\n");
    EXPECT_NE(s.platform.out.find("FILE " + printer + " READY \nCONTAINS 1 ROWS\n"),
              std::string::npos);
  }
}

// Margins must be 0-40 and first columns 1-255. The last column's minimum follows the first, so
// the default 74 is refused once the first is 80. Every refusal rings the bell and asks again.
TEST(VorncropPass, RangesOfTheOptions) {
  TempCwd t;
  t.write("IN.TXT", "abc\r\n");
  Session s(true);
  run_crop(s, {"in.txt", "out.txt"}, {"41", "-1", "", "0", "256", "80", "", "79", "80", "", "n"});
  std::string out = s.platform.out;
  EXPECT_NE(out.find("WIDTH OF NEW LEFT MARGIN (RETURN=0)? 41\n\aMINIMUM 0 MAXIMUM 40\n"
                     "WIDTH OF NEW LEFT MARGIN (RETURN=0)? -1\n\aMINIMUM 0 MAXIMUM 40\n"
                     "WIDTH OF NEW LEFT MARGIN (RETURN=0)? \n"
                     "OLD FIRST COLUMN (RETURN=1)? 0\n\aMINIMUM 1 MAXIMUM 255\n"
                     "OLD FIRST COLUMN (RETURN=1)? 256\n\aMINIMUM 1 MAXIMUM 255\n"
                     "OLD FIRST COLUMN (RETURN=1)? 80\n"
                     "OLD LAST COLUMN  (RETURN=74)? \n\aMINIMUM 80 MAXIMUM 255\n"
                     "OLD LAST COLUMN  (RETURN=74)? 79\n\aMINIMUM 80 MAXIMUM 255\n"
                     "OLD LAST COLUMN  (RETURN=74)? 80\n"),
            std::string::npos)
      << out;
  // Column 80 lies past "abc", so the line comes out empty.
  EXPECT_EQ(t.read("out.txt"), "\r\n");
}

// The integer questions have no recall: Up only rings the bell.
TEST(VorncropPass, IntegerQuestionsRecallNothing) {
  TempCwd t;
  t.write("IN.TXT", "abcdef\r\n");
  Session s(true);
  // Answers: margin 3. At the first column Up only rings and Return takes the default 1. At the
  // last column Up rings and then 4 is typed. Trim takes its default and "n" answers AGAIN, giving
  // "   abcd".
  s.keys("3", Ret, Up, Ret, Up, "4", Ret, "", Ret, "n", Ret);
  EXPECT_EQ(s.run([&] { main_block(s.con, {"in.txt", "out.txt"}); }), 0);
  EXPECT_EQ(t.read("out.txt"), "   abcd\r\n");
}

// "?" prints the help without starting a screen; three arguments print only the usage, and both
// exit with 0.
TEST(VorncropPass, HelpAndUsage) {
  {
    Session s(true);
    EXPECT_EQ(run_crop(s, {"?"}, {}), 0);
    EXPECT_EQ(s.platform.screens_begun, 0);
    EXPECT_EQ(s.platform.out,
              "\nVORN CROPper (Ver 2.0)\n\nUsage: VORNCROP [InputFileName] [OutputFileName]\n"
              "   or: VORNCROP ?\n\nExtracts columns, adds margins, pads or trims a text file.\n"
              "More (optional) instructions within the program.\n");
  }
  {
    Session s(true);
    EXPECT_EQ(run_crop(s, {"a", "b", "c"}, {}), 0);
    EXPECT_EQ(s.platform.out,
              "\nUsage: VORNCROP [InputFileName] [OutputFileName]\n   or: VORNCROP ?\n");
  }
}

// ---- The instructions and the prompts ----

TEST(VorncropDialogue, InstructionsScreen) {
  // The texts, in teletype mode: what is typed at the plain line input is echoed and
  // then ignored.
  TempCwd t;
  t.write("IN.TXT", "abc\r\n");
  Session s(true);
  // "y" asks for instructions, "ignored" answers TO CONTINUE, and the two names and four defaults
  // follow.
  EXPECT_EQ(run_crop(s, {}, {"y", "ignored", "in.txt", "out.txt", "", "", "", "", "n"}), 0);
  const std::string house = "\xe2\x8c\x82";  // character 127 as its glyph
  EXPECT_NE(s.platform.out.find(
                "INSTRUCTIONS (N,y)? y\n"
                "  VORN CROPper can be used 1) to extract a range of columns from a TEXT-file,\n"
                "2) to add a left margin to a file, and 3) either trim or pad the right end of\n"
                "each row of the input file.\n"
                "  The output can be directed to a file or to the screen by replying con when\n"
                "the program inquires the output file name.\n"
                "  You can experiment with vorncrop quite safely, because the input file remains\n"
                "unchanged.\n"
                "  If output is directed to the screen, and the padding option has been chosen,\n"
                "then " + house + " is used to represent the padding blanks.\n"
                "TO CONTINUE: PRESS RETURN ignored\n"
                "INPUT FILE NAME ? in.txt\n"),
            std::string::npos)
      << s.platform.out;
  EXPECT_EQ(t.read("out.txt"), "abc\r\n");

  // On the screen: the window is cleared after Return, and the prompt comes first in it.
  Session w;
  w.keys("y", Ret, "ignored", Ret);
  EXPECT_EQ(w.run([&] {
    Crop crop{w.con, 0, {}, {}, {}};
    conkit::start_screen(w.con, conkit::identity::vorncrop);
    show_instructions(crop);
  }), 0);
  for (int y = 6; y <= 24; ++y) EXPECT_EQ(w.row(y), "") << "row " << y;
  EXPECT_EQ(w.con.where_y(), 1);
  EXPECT_EQ(w.row(5).substr(0, 10), "....:....1");
}

// Instructions are offered only when the command line names no file.
TEST(VorncropDialogue, InstructionsOnlyWithoutACommandLineName) {
  struct Case {
    std::vector<std::string> args;
    bool asked;
  } cases[] = {{{}, true}, {{"in.txt"}, false}, {{"in.txt", "out.txt"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    TempCwd t;
    t.write("IN.TXT", "abc\r\n");
    Session s(true);
    std::vector<std::string> lines;
    // The empty answer declines the instructions; the output name is typed whenever fewer than two
    // names were given.
    if (c.asked) lines = {"", "in.txt"};
    if (c.args.size() < 2) lines.push_back("out.txt");
    for (const auto& l : pass_lines()) lines.push_back(l);
    EXPECT_EQ(run_crop(s, c.args, lines), 0);
    EXPECT_EQ(s.platform.out.find("INSTRUCTIONS (N,y)? \nINPUT FILE NAME ? ") != std::string::npos,
              c.asked)
        << s.platform.out;
    EXPECT_EQ(t.read("out.txt"), "abc\r\n");
  }
}

// NUL is refused as input and the name asked again, while the command-line output name is kept.
TEST(VorncropDialogue, DeviceAsInputIsNotAcceptable) {
  TempCwd t;
  t.write("IN.TXT", "abc\r\n");
  Session s(true);
  EXPECT_EQ(run_crop(s, {"NUL", "out.txt"}, {"in.txt", "", "", "", "", "n"}), 0);
  EXPECT_NE(s.platform.out.find("INPUT FILE NAME ? NUL\n\aFILE NUL NOT ACCEPTEABLE FOR INPUT\n"
                                "INPUT FILE NAME ? in.txt\nOUTPUT FILE NAME? out.txt\n"),
            std::string::npos)
      << s.platform.out;
  EXPECT_EQ(t.read("out.txt"), "abc\r\n");
}

// A command-line output name outlives a first input prompt that fails.
TEST(VorncropDialogue, OutputNameKeptWhenTheInputIsNotFound) {
  TempCwd t;
  t.write("IN.TXT", "abc\r\n");
  Session s(true);
  // Answers: "" declines DIRECTORY, "" takes AGAIN's default Yes, then in.txt; the output name
  // comes from the command line.
  EXPECT_EQ(run_crop(s, {"missing.txt", "out.txt"}, {"", "", "in.txt", "", "", "", "", "n"}), 0);
  EXPECT_NE(s.platform.out.find("INPUT FILE NAME ? missing.txt\n\aFILE " + t.dos("missing.txt") +
                                " NOT FOUND\nDIRECTORY (N,y)? \nAGAIN (from beginning) (n,Y)? \n"
                                "INPUT FILE NAME ? in.txt\nOUTPUT FILE NAME? out.txt\n"),
            std::string::npos)
      << s.platform.out;
  EXPECT_EQ(t.read("out.txt"), "abc\r\n");
}

// An output that is the input, through a link or a case variant, and an existing
// output not overwritten: both names are emptied, AGAIN defaults to Yes, and the
// next pass asks for both names.
TEST(VorncropDialogue, RefusedOutputEmptiesBothNames) {
  // overwrite_asked marks the case where an extra answer, No to OVERWRITE, comes first.
  struct Case {
    const char* name;
    std::string out, shown;
    bool overwrite_asked = false;
  };
  TempCwd t;
  t.write("IN.TXT", "abc   \r\n");
  t.write("OLD.TXT", "old\r\n");
  // A symbolic and a hard link both point at the input, so the check must see through both.
  fs::create_symlink(t.dir / "IN.TXT", t.dir / "LINK.TXT");
  fs::create_hard_link(t.dir / "IN.TXT", t.dir / "HARD.TXT");
  const Case cases[] = {
      {"the same name", "In.Txt", "DUPLICATE NAME " + t.dos("in.txt") + "\n\a"},
      {"a symbolic link", "link.txt", "DUPLICATE NAME " + t.dos("link.txt") + "\n\a"},
      {"a hard link", "HARD.TXT", "DUPLICATE NAME " + t.dos("hard.txt") + "\n\a"},
      {"OVERWRITE No", "old.txt",
       "FILE " + t.dos("old.txt") + " ALREADY EXISTS\nOVERWRITE (N,y)? \n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(true);
    // "" takes AGAIN's default Yes, then both names are typed afresh, the options take their
    // defaults and "n" ends the program.
    std::vector<std::string> lines = {"", "in.txt", "new.txt", "", "", "", "", "n"};
    if (c.overwrite_asked) lines.insert(lines.begin(), "");
    EXPECT_EQ(run_crop(s, {"in.txt", c.out}, lines), 0);
    EXPECT_NE(s.platform.out.find("OUTPUT FILE NAME? " + c.out + "\n" + c.shown +
                                  "AGAIN (from beginning) (n,Y)? \n"
                                  "INPUT FILE NAME ? in.txt\nOUTPUT FILE NAME? new.txt\n"),
              std::string::npos)
        << s.platform.out;
    // The input and the existing file stay unchanged, and new.txt gets the trimmed text.
    EXPECT_EQ(t.read("IN.TXT"), "abc   \r\n");
    EXPECT_EQ(t.read("OLD.TXT"), "old\r\n");
    EXPECT_EQ(t.read("new.txt"), "abc\r\n");
    // Removed so the next case does not meet the OVERWRITE question.
    fs::remove(t.dir / "new.txt");
  }
}

TEST(VorncropDialogue, OverwriteYes) {
  TempCwd t;
  t.write("IN.TXT", "abc   \r\n");
  // 10000 bytes are replaced in full: no tail of the old content may remain after the 5 new bytes.
  t.write("OLD.TXT", std::string(10000, 'o'));
  Session s(true);
  EXPECT_EQ(run_crop(s, {"in.txt", "old.txt"}, {"y", "", "", "", "", "n"}), 0);
  EXPECT_EQ(t.read("OLD.TXT"), "abc\r\n");
}

// ---- Passes that fail ----

TEST(VorncropFailure, OutputThatCannotBeCreated) {
  TempCwd t;
  t.write("IN.TXT", "abc\r\n");
  fs::create_directory(t.dir / "SUB");
  Session s(true);
  // A directory as output fails with exit code 1 after the access message and bell. The absence of
  // the DATE line shows that the ending was not reached.
  EXPECT_EQ(run_crop(s, {"in.txt", "sub"}, pass_lines()), 1);
  EXPECT_TRUE(s.platform.out.ends_with("TRIM (ELSE PAD) RIGHT MARGIN (n,Y)? \nWait ...\nACCESS TO " +
                                       t.dos("sub") + " DENIED BY MS-DOS\n\a"))
      << s.platform.out;
  EXPECT_EQ(s.platform.out.find("DATE:"), std::string::npos);
}

TEST(VorncropFailure, FullDeviceFailsAsTheDosBufferDid) {
  // Up to 4095 characters the output is the last partial buffer: the close fails.
  // A full buffer is a failed write: a run-time error, explained.
  struct Case {
    std::size_t lines;
    bool write_fails;
  } cases[] = {{1, false}, {819, false}, {820, true}, {30000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines of 5 bytes");
    TempCwd t;
    std::string input;
    for (std::size_t k = 0; k < c.lines; ++k) input += "abc\r\n";
    t.write("IN.TXT", input);
    // /dev/full takes opens but fails writes, like a full disk; the link exists, so "y" first
    // answers OVERWRITE.
    fs::create_symlink("/dev/full", t.dir / "FULL.TXT");
    Session s(true);
    int code = run_crop(s, {"in.txt", "full.txt"}, {"y", "", "", "", "", "n"});
    const std::string& out = s.platform.out;
    if (c.write_fails) {
      EXPECT_EQ(code, 101);
      EXPECT_NE(out.find("Wait ...\n\nA runtime error number 101 has occurred\n"
                         "Interpretation: Disk write error\n"),
                std::string::npos)
          << out;
    } else {
      EXPECT_EQ(code, 1);
      EXPECT_TRUE(out.ends_with("Wait ...\nFAILED TO CLOSE " + t.dos("full.txt") +
                                " PROPERLY\nDISK FULL(?), FILE MAY BE TRUNCATED\n"))
          << out;
    }
    // Neither failure reports the file ready or offers AGAIN.
    EXPECT_EQ(out.find(" READY "), std::string::npos);
    EXPECT_EQ(out.find("AGAIN"), std::string::npos);
  }
}

TEST(VorncropFailure, VanishedInputIsExplained) {
  TempCwd t;
  t.write("IN.TXT", "abc\r\n");
  Session s(true);
  int code = s.run([&] {
    conkit::install_error_interpreter(s.con);
    Crop crop{s.con, 0, {}, {}, {}};
    // The input is removed after the pass is set up but before trim_file opens it, giving run-time
    // error 2 and no output file.
    fs::remove(t.dir / "IN.TXT");
    trim_file(crop, t.dos("in.txt"), t.dos("out.txt"), {});
  });
  EXPECT_EQ(code, 2);
  EXPECT_NE(s.platform.out.find("A runtime error number 2 has occurred\n"
                                "Interpretation: File not found\nThe error address is "),
            std::string::npos)
      << s.platform.out;
  EXPECT_FALSE(fs::exists(t.dir / "out.txt"));
}

TEST(VorncropFailure, OutputLinkedToTheInputAfterItsCheck) {
  TempCwd t;
  t.write("IN.TXT", "abc   \r\n");
  // The hook runs when the output is opened and turns out.txt into a link to the input after the
  // name checks have passed.
  conkit::set_output_open_hook([&](const std::string& path) {
    if (path == t.dir / "out.txt") fs::create_symlink(t.dir / "IN.TXT", path);
  });
  Session s(true);
  int code = run_crop(s, {"in.txt", "out.txt"}, pass_lines());
  // Cleared right after the run so later tests open outputs without it.
  conkit::set_output_open_hook(nullptr);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(s.platform.out.ends_with("Wait ...\nDUPLICATE NAME " + t.dos("out.txt") + "\n\a"))
      << s.platform.out;
  // The pass stops with exit code 1, and the input keeps its trailing blanks.
  EXPECT_EQ(t.read("IN.TXT"), "abc   \r\n");
}

}  // namespace
