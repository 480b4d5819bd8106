// End-to-end tests of VORNSPAN and VORNSWAP as a user runs them: the real binaries in
// a pseudo-terminal read back through a virtual xterm, started in a temporary
// directory that holds the files, with the answers typed as DOS names.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/pty.h"
#include "support/tempdir.h"

namespace testing_kit {
namespace {

namespace fs = std::filesystem;

std::string program_path(const std::string& name) { return std::string(VORN_BIN_DIR) + "/" + name; }

// The keys as an xterm sends them.
const std::string ret = "\r", esc = "\x1b", tab = "\t", ctrl_c = "\x03", up = "\x1b[A";






// One program run in a pseudo-terminal, its working directory a fresh temporary
// directory.
class PtyPrograms : public testing::Test {
 protected:
  PtyProgram& start(const std::string& program, std::vector<std::string> args = {}) {
    title_ = program == "VORNSPAN" ? "VORN page SPAN, Ver 1.8, VORN text tools, 26-May-93"
                                   : "VORN SWAPper, Ver 2.3, VORN text tools, 29-May-93";
    prog_ = std::make_unique<PtyProgram>(
        Launch{program_path(program), std::move(args), {}, 80, 25, dir_.path()});
    return *prog_;
  }

  void write(const std::string& name, const std::string& bytes) { write_file(dir_ / name, bytes); }

  // Whether the line editor asks on row y with the prompt (and the answer so far),
  // its insert cursor on that row.
  bool asking(int y, const std::string& text) {
    PtyProgram& p = *prog_;
    std::string trimmed = text.substr(0, text.find_last_not_of(' ') + 1);
    return p.wait_until([&] {
      return p.row(y) == trimmed && p.cursor().row == y && p.cursor_style() == CursorStyle::block;
    });
  }

  void expect_about_header() {
    PtyProgram& p = *prog_;
    EXPECT_EQ(p.row(1), title_);
    EXPECT_EQ(p.row(2), maker_row_1);
    EXPECT_EQ(p.row(3), maker_row_2);
    EXPECT_TRUE(p.row(4).starts_with(contact_row_start)) << p.row(4);
    EXPECT_EQ(p.row(5), double_line(80));
  }

  // After an end: the modes given back, the normal screen in view holding the final
  // screen down to last_row, the cursor below it for the shell's prompt.
  void expect_terminal_restored(int last_row) {
    PtyProgram& p = *prog_;
    EXPECT_TRUE(p.line_mode());
    EXPECT_FALSE(p.alternate_screen());
    EXPECT_TRUE(p.cursor_visible());
    EXPECT_TRUE(p.output().ends_with(cursor_reset));
    // Drawn in the normal screen after the alternate one was left.
    std::size_t left_alt = p.output().rfind("\x1b[?1049l");
    ASSERT_NE(left_alt, std::string::npos);
    EXPECT_NE(p.output().find(title_, left_alt), std::string::npos);
    expect_about_header();
    EXPECT_TRUE(std::regex_match(p.row(last_row), closing_line)) << p.row(last_row);
    for (int y = last_row + 1; y <= 25; ++y) EXPECT_EQ(p.row(y), "") << "row " << y;
    EXPECT_EQ(p.cursor(), (Pos{last_row + 1, 1}));
  }

  void TearDown() override {
    if (HasFailure() && prog_) std::cout << "The terminal shows:\n" << prog_->screen();
  }

  TempDir dir_;
  std::string title_;
  std::unique_ptr<PtyProgram> prog_;
};

// ---- VORNSPAN ----

const std::string span_heading = "PAGE NRO   NRO OF ROWS   CUMULATIVE   MAXIMUM WIDTH";
const std::string span_again = "AGAIN (from beginning) (N,y)? ";
const std::string pause_line = "PRESS «═╝ TO CONTINUE, ESC TO EXIT ";

std::string table_row(int page, int rows, int cumulative, int width, bool more = false) {
  char b[96];
  std::snprintf(b, sizeof b, "%8d%14d%13d%16d", page, rows, cumulative, width);
  return std::string(b) + (more ? " or more" : "");
}

TEST_F(PtyPrograms, VornspanReportsThreePages) {
  // Page 1: two rows of Scandinavian letters (one byte each), 14 wide; a formfeed;
  // page 2: a 300-character line and one more; a .PAGE marker; page 3: three rows.
  write("IN.TXT", "Kr\x84" "ftor och \x86l\r\n"
                  "r\x94" "d gr\x94t\r\n"
                  "\x0c\r\n" +
                      std::string(300, 'w') + "\r\n" +
                      "sista\r\n"
                      ".PAGE\r\n"
                      "\x8f\x8e\x99\r\n"
                      "\x86\r\n"
                      "\x84\x94\r\n");
  PtyProgram& p = start("VORNSPAN", {"IN.TXT"});

  // The command line's name is offered; Return takes it.
  ASSERT_TRUE(asking(6, "INPUT FILE NAME? IN.TXT"));
  expect_about_header();
  for (int y = 7; y <= 25; ++y) EXPECT_EQ(p.row(y), "") << "row " << y;
  p.send(ret);

  ASSERT_TRUE(asking(12, span_again));
  const std::vector<std::string> window = {
      span_heading,
      table_row(1, 2, 2, 14),
      table_row(2, 2, 4, 255, true),
      table_row(3, 3, 7, 3),
      "Longest page 3 contains 3 lines",
      "Widest page 2 contains 255 colums or more",
      "AGAIN (from beginning) (N,y)?",
  };
  for (std::size_t i = 0; i < window.size(); ++i)
    EXPECT_EQ(p.row(6 + int(i)), window[i]) << "row " << 6 + i;
  EXPECT_EQ(p.cursor(), (Pos{12, 31}));
  expect_about_header();

  // Yellow on black throughout: the header, the table, the question.
  struct Cell {
    int row, col;
  };
  for (Cell c : {Cell{1, 1}, Cell{4, 1}, Cell{5, 80}, Cell{6, 1}, Cell{8, 8}, Cell{12, 1}}) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << ", column " << c.col);
    EXPECT_EQ(p.colour(c.row, c.col), (CellColour{yellow, black}));
  }

  // Return at AGAIN takes No: the closing line, without a line end.
  ASSERT_TRUE(p.alternate_screen());
  ASSERT_FALSE(p.line_mode());
  p.send(ret);
  EXPECT_EQ(p.wait_exit(), ExitStatus::exited(0));
  for (std::size_t i = 0; i < window.size(); ++i)
    EXPECT_EQ(p.row(6 + int(i)), window[i]) << "row " << 6 + i;
  expect_terminal_restored(13);
}

// A file of n pages of one row each.
std::string one_row_pages(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "\x0c\r\n" : "") + std::string("row\r\n");
  return s;
}

TEST_F(PtyPrograms, VornspanPausesAfterSeventeenRows) {
  write("IN.TXT", one_row_pages(20));
  PtyProgram& p = start("VORNSPAN");
  ASSERT_TRUE(asking(6, "INPUT FILE NAME? "));
  p.send("IN.TXT" + ret);

  // The heading and 17 rows, then the pause with the drawn Return key.
  ASSERT_TRUE(p.wait_until([&] { return p.row(24) == "PRESS «═╝ TO CONTINUE, ESC TO EXIT"; }));
  EXPECT_EQ(p.row(6), span_heading);
  for (int page = 1; page <= 17; ++page)
    EXPECT_EQ(p.row(6 + page), table_row(page, 1, page, 3)) << "page " << page;
  ASSERT_TRUE(p.wait_until([&] { return p.cursor() == Pos{24, 36}; }));

  // A letter and an arrow are no answer; Return goes on under a new heading.
  p.send("x" + up + ret);
  ASSERT_TRUE(asking(12, span_again));
  const std::vector<std::string> continued = {
      span_heading,
      table_row(18, 1, 18, 3),
      table_row(19, 1, 19, 3),
      table_row(20, 1, 20, 3),
      "Longest page 1 contains 1 lines",
      "Widest page 1 contains 3 colums",
      "AGAIN (from beginning) (N,y)?",
  };
  for (std::size_t i = 0; i < continued.size(); ++i)
    EXPECT_EQ(p.row(6 + int(i)), continued[i]) << "row " << 6 + i;
  for (int y = 13; y <= 24; ++y) EXPECT_EQ(p.row(y), "") << "row " << y;

  // Had a key before the Return gone on, that Return would have answered AGAIN:
  // the question still waits for this answer.
  p.send("y" + ret);
  ASSERT_TRUE(asking(13, "INPUT FILE NAME? "));
  EXPECT_EQ(p.row(12), "AGAIN (from beginning) (N,y)? y");

  // Second pass: Esc at the pause stops the table; the summary pauses once more,
  // and Esc there writes the summary below.
  p.send("IN.TXT" + ret);
  ASSERT_TRUE(p.wait_until([&] {
    return p.row(24) == "PRESS «═╝ TO CONTINUE, ESC TO EXIT" && p.cursor() == Pos{24, 36};
  }));
  EXPECT_EQ(p.row(6), span_heading);
  EXPECT_EQ(p.row(23), table_row(17, 1, 17, 3));
  p.send(esc);
  ASSERT_TRUE(p.wait_until([&] {
    return p.row(23) == "PRESS «═╝ TO CONTINUE, ESC TO EXIT" &&
           p.row(24) == "PRESS «═╝ TO CONTINUE, ESC TO EXIT" && p.cursor() == Pos{24, 36};
  }));
  EXPECT_EQ(p.row(22), table_row(17, 1, 17, 3));
  p.send(esc);
  ASSERT_TRUE(asking(24, span_again));
  const std::vector<std::string> stopped = {
      table_row(17, 1, 17, 3),
      "PRESS «═╝ TO CONTINUE, ESC TO EXIT",
      "PRESS «═╝ TO CONTINUE, ESC TO EXIT",
      "Longest page 1 contains 1 lines",
      "Widest page 1 contains 3 colums",
      "AGAIN (from beginning) (N,y)?",
  };
  for (std::size_t i = 0; i < stopped.size(); ++i)
    EXPECT_EQ(p.row(19 + int(i)), stopped[i]) << "row " << 19 + i;
  EXPECT_EQ(p.find_row(table_row(18, 1, 18, 3)), 0);

  p.send("n" + ret);
  EXPECT_EQ(p.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(p.row(23), "AGAIN (from beginning) (N,y)? n");
  expect_terminal_restored(24);
}

// A pass over an endless input is stopped with Ctrl-C: the abort question comes at
// once, Tab ends the program, another key lets the work go on.
TEST_F(PtyPrograms, CtrlCStopsAPassOverAnEndlessInput) {
  const std::string asked = "Press TAB to confirm, any other key to cancel";
  auto count_rows = [](PtyProgram& p, const std::string& text) {
    int n = 0;
    for (int y = 1; y <= 25; ++y) n += p.row(y) == text;
    return n;
  };
  for (int cancels : {0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << cancels << " cancelled first");
    PtyProgram& p = start("VORNSPAN", {"\\dev\\zero"});
    ASSERT_TRUE(asking(6, "INPUT FILE NAME? \\dev\\zero"));
    p.send(ret);
    ASSERT_TRUE(p.wait_for(span_heading));
    for (int k = 1; k <= cancels; ++k) {
      p.send(ctrl_c);
      ASSERT_TRUE(p.wait_until([&] { return count_rows(p, asked) == k; }));
      p.send(k == 1 ? "x" : up);  // any key cancels, an extended one too
    }
    // The work went on after each cancel: it sees this Ctrl-C too.
    p.send(ctrl_c);
    ASSERT_TRUE(p.wait_until([&] { return count_rows(p, asked) == cancels + 1; })) << p.screen();
    EXPECT_EQ(count_rows(p, "You requested program abort"), cancels + 1);
    p.send(tab);
    EXPECT_EQ(p.wait_exit(), ExitStatus::exited(0));
    int last = 0;
    for (int y = 1; y <= 25; ++y)
      if (p.row(y) == asked) last = y + 1;
    expect_terminal_restored(last);
  }
}

// ---- VORNSWAP ----

// Letters in code page 437, a code shown as a symbol, and text after a Ctrl-Z.
const std::string swap_input =
    "k\x84rlek \x86\x94\r\n"
    "\x8f\x8e\x99 \xc8\x01\r\n"
    "\x1a" "after the end mark\r\n";
const std::string swap_output =
    "k{rlek }|\r\n"
    "][\\ <#200><#1>\r\n";

TEST_F(PtyPrograms, VornswapTranslatesAFile) {
  write("IN.TXT", swap_input);
  PtyProgram& p = start("VORNSWAP");
  ASSERT_TRUE(asking(6, "INPUT FILE NAME ? "));
  expect_about_header();
  p.send("IN.TXT" + ret);
  ASSERT_TRUE(asking(7, "OUTPUT FILE NAME? "));
  p.send("OUT.TXT" + ret);
  ASSERT_TRUE(asking(12, "CHOOSE DIRECTION (RETURN=1)? "));
  EXPECT_EQ(p.row(8), "Scandinavian conversion alternatives");
  EXPECT_EQ(p.row(9), "  0 = No conversion");
  EXPECT_EQ(p.row(10), "  1 = åäöÅÄÖ --> }{|][\\");
  EXPECT_EQ(p.row(11), "  2 = }{|][\\ --> åäöÅÄÖ");
  p.send("1" + ret);
  ASSERT_TRUE(asking(13, "REPLACE FORMFEED <FF> BY FOUR BLANK LINES (N,y)? "));
  p.send(ret);
  ASSERT_TRUE(asking(14, "REPLACE TABS WITH BLANKS                  (N,y)? "));
  p.send(ret);
  ASSERT_TRUE(asking(15, "READ BEYOND ASCII 26                      (N,y)? "));
  p.send(ret);

  ASSERT_TRUE(asking(19, "AGAIN (from beginning) (N,y)? "));
  EXPECT_EQ(p.row(16), "Wait");
  EXPECT_EQ(p.row(17), "FILE " + dir_.dos_lower() + "out.txt READY");
  EXPECT_EQ(p.row(18), "CONTAINS 27 CHARACTERS");
  // The new file has the name as the program gives it, in small letters.
  EXPECT_EQ(read_file(dir_ / "out.txt"), swap_output);
  EXPECT_EQ(read_file(dir_ / "IN.TXT"), swap_input);

  p.send(ret);
  EXPECT_EQ(p.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(p.row(16), "Wait");
  EXPECT_EQ(p.row(19), "AGAIN (from beginning) (N,y)?");
  expect_terminal_restored(20);
}

TEST_F(PtyPrograms, VornswapToTheScreen) {
  write("IN.TXT", swap_input);
  PtyProgram& p = start("VORNSWAP", {"IN.TXT", "CON"});
  // Both names from the command line are offered.
  ASSERT_TRUE(asking(6, "INPUT FILE NAME ? IN.TXT"));
  p.send(ret);
  ASSERT_TRUE(asking(7, "OUTPUT FILE NAME? CON"));
  p.send(ret);
  ASSERT_TRUE(asking(12, "CHOOSE DIRECTION (RETURN=1)? "));
  p.send(ret + ret + ret + ret);

  // The text as it is written, its last line end and the line end after it.
  ASSERT_TRUE(asking(19, "AGAIN (from beginning) (N,y)? "));
  EXPECT_EQ(p.row(15), "READ BEYOND ASCII 26                      (N,y)?");
  EXPECT_EQ(p.row(16), "k{rlek }|");
  EXPECT_EQ(p.row(17), "][\\ <#200><#1>");
  EXPECT_EQ(p.row(18), "");
  EXPECT_EQ(p.find_row("Wait"), 0);
  EXPECT_EQ(p.find_row("READY"), 0);
  EXPECT_EQ(p.find_row("after the end mark"), 0);
  EXPECT_EQ(p.colour(16, 1), (CellColour{yellow, black}));
  EXPECT_FALSE(fs::exists(dir_ / "CON"));
  EXPECT_FALSE(fs::exists(dir_ / "con"));

  p.send("n" + ret);
  EXPECT_EQ(p.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(p.row(19), "AGAIN (from beginning) (N,y)? n");
  expect_terminal_restored(20);
}

TEST_F(PtyPrograms, VornswapCtrlCThenTabAtTheDirectionQuestion) {
  write("IN.TXT", swap_input);
  PtyProgram& p = start("VORNSWAP");
  ASSERT_TRUE(asking(6, "INPUT FILE NAME ? "));
  p.send("IN.TXT" + ret);
  ASSERT_TRUE(asking(7, "OUTPUT FILE NAME? "));
  p.send("OUT.TXT" + ret);
  ASSERT_TRUE(asking(12, "CHOOSE DIRECTION (RETURN=1)? "));
  p.send("2");
  ASSERT_TRUE(asking(12, "CHOOSE DIRECTION (RETURN=1)? 2"));

  p.send(ctrl_c);
  ASSERT_TRUE(p.wait_for("Press TAB to confirm, any other key to cancel"));
  int asked = p.find_row("You requested program abort");
  ASSERT_GT(asked, 12);
  EXPECT_EQ(p.row(asked + 1), "Press TAB to confirm, any other key to cancel");
  ASSERT_TRUE(p.wait_until([&] { return p.waiting_for_input(); }));

  p.send(tab);
  EXPECT_EQ(p.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(p.row(asked), "You requested program abort");
  EXPECT_EQ(p.row(asked + 1), "Press TAB to confirm, any other key to cancel");
  expect_terminal_restored(asked + 2);
  // Nothing was written.
  EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "OUT.TXT"));
}

// ---- VORNTYPE ----

// A whole print as a user makes it: the Diconix chosen, its font and spacing, a
// margin and a width that wraps, a page marker, and the print captured in a file.
TEST(PtyVorntype, PrintsAFileToTheCapture) {
  TempDir dir;
  write_file(dir / "IN.TXT", "First line of the letter\r\n.page\r\nk\x84rlek\r\n");
  PtyProgram p({program_path("VORNTYPE"), {"IN.TXT"}, {"VORN_LPT1=" + (dir / "lpt.out")}, 80, 25,
                dir.path()});
  // Answers the question that the cursor's row shows, once it shows it.
  auto answer = [&p](const std::string& prompt, const std::string& keys) {
    bool asked = p.wait_until([&] { return p.row(p.cursor().row).starts_with(prompt); });
    EXPECT_TRUE(asked) << prompt << "\n" << p.screen();
    p.send(keys);
  };
  answer("INPUT FILE NAME? IN.TXT", ret);
  EXPECT_EQ(p.row(1), "VORN to TYPEwriter, Ver 1.11, VORN text tools, 27-May-93");
  EXPECT_EQ(p.row(2), maker_row_1);
  EXPECT_TRUE(p.row(3).starts_with(contact_row_start)) << p.row(3);
  EXPECT_EQ(p.row(4), double_line(80));
  EXPECT_EQ(p.cursor().row, 5);  // the working window starts on row 5
  answer("TO PRINTER (n,Y)?", ret);
  answer("SELECT (RETURN=D)?", "d" + ret);
  answer("CHOOSE (RETURN=5)?", "3" + ret);
  answer("USE DEFAULT LINE SPACING (n,Y)?", "n" + ret);
  answer("SPACING (100x) 75/80/90/100/150/200 (RETURN=100)?", "150" + ret);
  answer("LEFT MARGIN (RETURN=0)?", "4" + ret);
  answer("MAXIMUM WIDTH OF TEXT BEFORE WRAPPING (RETURN=80)?", "21" + ret);
  answer("DELAY BETWEEN CHARACTERS IN MILLISECONDS (RETURN=0)?", ret);
  answer("MAXIMUM NUMBER OF ROWS PER PAGE (-1 EXITS) (RETURN=60)?", ret);
  // The page marker pauses; the question flushes what was typed before it.
  ASSERT_TRUE(p.wait_for("Encountered .page break or formfeed")) << p.screen();
  answer("MAXIMUM NUMBER OF ROWS PER PAGE (-1 EXITS) (RETURN=60)?", ret);
  answer("AGAIN (from file selection) (N,y)?", ret);
  EXPECT_EQ(p.wait_exit(), ExitStatus::exited(0));
  for (const char* row : {"    First line of the", "     letter", "Encountered .page break or formfeed",
                          "    kärlek"})
    EXPECT_NE(p.find_row(row), 0) << row << "\n" << p.screen();
  EXPECT_EQ(read_file(dir / "lpt.out"),
            "\x1b@"                  // the initialisation
            "\x1b!\x01\x1b" "2"     // Elite
            "\x1b" "3H"              // 150: 72/216 inch
            "    First line of the\r\n     letter\r\n    k\x84rlek\r\n"
            "\x1b@\r\n");            // initialised again
  // The closing line on the last row of the window, the shell's prompt below it.
  EXPECT_TRUE(std::regex_match(p.row(24), closing_line)) << p.screen();
  EXPECT_EQ(p.cursor(), (Pos{25, 1}));
}

// ---- VORNCROP ----

// A first pass as a user runs it: the instructions, then the names typed, a margin,
// columns 1 to 6 and padding.
TEST_F(PtyPrograms, VorncropWithItsInstructions) {
  write("IN.TXT", "abcdefgh\r\nxy  \r\n");
  PtyProgram& p = start("VORNCROP");
  title_ = "VORN CROPper, Ver 2.0, VORN text tools, Sat 29-May-93";
  ASSERT_TRUE(asking(6, "INSTRUCTIONS (N,y)? "));
  EXPECT_EQ(p.row(1), title_);
  EXPECT_EQ(p.row(2), maker_row_1);
  EXPECT_EQ(p.row(5), "....:....1....:....2....:....3....:....4....:....5....:....6....:....7....:....8");
  p.send("y" + ret);

  ASSERT_TRUE(p.wait_for("TO CONTINUE: PRESS RETURN"));
  ASSERT_TRUE(p.wait_until([&] { return p.waiting_for_input(); }));
  EXPECT_EQ(p.row(6), "  VORN CROPper can be used 1) to extract a range of columns from a TEXT-file,");
  EXPECT_EQ(p.row(13), "  If output is directed to the screen, and the padding option has been chosen,");
  EXPECT_EQ(p.row(14), "then ⌂ is used to represent the padding blanks.");
  EXPECT_EQ(p.row(24), "TO CONTINUE: PRESS RETURN");
  EXPECT_EQ(p.cursor(), (Pos{24, 27}));
  p.send("ok" + ret);

  // The window is cleared and the passes begin at its top.
  ASSERT_TRUE(asking(6, "INPUT FILE NAME ? "));
  EXPECT_EQ(p.find_row("TO CONTINUE"), 0);
  EXPECT_EQ(p.find_row("VORN CROPper can be used"), 0);
  p.send("IN.TXT" + ret);
  ASSERT_TRUE(asking(7, "OUTPUT FILE NAME? "));
  p.send("OUT.TXT" + ret);
  ASSERT_TRUE(asking(8, "WIDTH OF NEW LEFT MARGIN (RETURN=0)? "));
  p.send("2" + ret);
  ASSERT_TRUE(asking(9, "OLD FIRST COLUMN (RETURN=1)? "));
  p.send(ret);
  ASSERT_TRUE(asking(10, "OLD LAST COLUMN  (RETURN=74)? "));
  p.send("6" + ret);
  ASSERT_TRUE(asking(11, "TRIM (ELSE PAD) RIGHT MARGIN (n,Y)? "));
  p.send("n" + ret);

  ASSERT_TRUE(asking(15, "AGAIN (from beginning) (N,y)? "));
  EXPECT_EQ(p.row(12), "Wait ...");
  EXPECT_EQ(p.row(13), "FILE " + dir_.dos_lower() + "out.txt READY");
  EXPECT_EQ(p.row(14), "CONTAINS 2 ROWS");
  EXPECT_EQ(read_file(dir_ / "out.txt"), "  abcdef\r\n  xy    \r\n");
  EXPECT_EQ(read_file(dir_ / "IN.TXT"), "abcdefgh\r\nxy  \r\n");

  p.send(ret);
  EXPECT_EQ(p.wait_exit(), ExitStatus::exited(0));
  EXPECT_TRUE(p.line_mode());
  EXPECT_FALSE(p.alternate_screen());
  EXPECT_EQ(p.row(1), title_);
  EXPECT_EQ(p.row(5).substr(0, 10), "....:....1");
  EXPECT_TRUE(std::regex_match(p.row(16), closing_line)) << p.row(16);
  // The closing line ends with a line end.
  EXPECT_EQ(p.cursor(), (Pos{17, 1}));
}

TEST_F(PtyPrograms, VornsegCutsAFile) {
  write("IN.TXT", "one\r\ntwo  \r\nthree\r\n");
  PtyProgram& p = start("VORNSEG", {"IN.TXT"});
  title_ = "VORNSEG, Ver 1.9, VORN text tools, Wed 26-May-93";
  ASSERT_TRUE(asking(6, "INSTRUCTIONS (N,y)? "));
  expect_about_header();
  p.send(ret);
  ASSERT_TRUE(asking(7, "INPUT FILE NAME? IN.TXT"));
  p.send(ret);
  ASSERT_TRUE(asking(8, "DELETION QUERY ON OLD CUTFILES (N,y)? "));
  p.send(ret);
  ASSERT_TRUE(asking(9, "OMIT BLANK LINES (N,y)? "));
  p.send(ret);
  ASSERT_TRUE(asking(10, "NUMBER OF ROWS PER CUTFILE (RETURN=50)? "));
  p.send("2" + ret);
  ASSERT_TRUE(asking(11, "MAXIMUM WIDTH              (RETURN=79)? "));
  p.send(ret);
  ASSERT_TRUE(asking(12, "WRAP (n,Y)? "));
  p.send(ret);

  ASSERT_TRUE(asking(20, "AGAIN (from beginning) (N,y)? "));
  const std::string cut = dir_.dos_lower() + "in.";
  const std::vector<std::string> shown = {"one", "two", "FILE " + cut + "001 READY",
                                          "CONTAINS 2 ROWS", "three", "FILE " + cut + "002 READY",
                                          "CONTAINS 1 ROWS"};
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(p.row(13 + int(i)), shown[i]);
  // The reports in black on green, the rest of their rows and the text yellow on black.
  EXPECT_EQ(p.colour(15, 1), (CellColour{black, 2}));
  EXPECT_EQ(p.colour(16, 15), (CellColour{black, 2}));
  EXPECT_EQ(p.colour(16, 16), (CellColour{yellow, black}));
  EXPECT_EQ(p.colour(13, 1), (CellColour{yellow, black}));
  EXPECT_EQ(read_file(dir_ / "in.001"), "one\r\ntwo\r\n");
  EXPECT_EQ(read_file(dir_ / "in.002"), "three\r\n");

  p.send("n" + ret);
  EXPECT_EQ(p.wait_exit(), ExitStatus::exited(0));
  expect_terminal_restored(21);
}

TEST_F(PtyPrograms, VornleafSplitsAFile) {
  write("IN.TXT", "one\r\n.PAGE\r\ntwo\tx\r\n");
  PtyProgram& p = start("VORNLEAF", {"IN.TXT"});
  title_ = "VORN LEAFmaker, Ver 1.12, VORN text tools, Wed 26-May-93";
  ASSERT_TRUE(asking(6, "INPUT FILE NAME? IN.TXT"));
  expect_about_header();
  p.send(ret);
  ASSERT_TRUE(asking(7, "RENAME CUTFILES AS TEMP.xxx    (N,y)? "));
  p.send(ret);
  ASSERT_TRUE(asking(8, "DELETION QUERY ON OLD CUTFILES (N,y)? "));
  p.send(ret);
  ASSERT_TRUE(asking(9, "CONVERT åäöÅÄÖ to }{|][\\       (n,Y)? "));
  p.send(ret);
  ASSERT_TRUE(asking(10, "CONVERT TABS TO BLANKS         (N,y)? "));
  p.send("y" + ret);
  ASSERT_TRUE(asking(11, "NUMBER OF BLANKS          (RETURN=1)? "));
  p.send("2" + ret);
  ASSERT_TRUE(asking(12, "ALSO TO SCREEN                 (N,y)? "));
  p.send("y" + ret);

  ASSERT_TRUE(asking(19, "AGAIN (from beginning) (N,y)? "));
  const std::string cut = dir_.dos_lower() + "in.";
  const std::vector<std::string> shown = {"one", " FILE " + cut + "001 READY",
                                          " CONTAINS 1 (+1) ROWS", "two  x",
                                          " FILE " + cut + "002 READY", " CONTAINS 1 (+1) ROWS"};
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(p.row(13 + int(i)), shown[i]);
  EXPECT_EQ(p.colour(14, 1), (CellColour{black, 2}));
  EXPECT_EQ(p.colour(13, 1), (CellColour{yellow, black}));
  EXPECT_EQ(read_file(dir_ / "in.001"), "one\r\n\r\n");
  EXPECT_EQ(read_file(dir_ / "in.002"), "two  x\r\n\r\n");

  p.send(ret);
  EXPECT_EQ(p.wait_exit(), ExitStatus::exited(0));
  expect_terminal_restored(20);
}

}  // namespace
}  // namespace testing_kit
