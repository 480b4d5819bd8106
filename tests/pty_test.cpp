// End-to-end tests of the console kit through kitdemo: the real binary in a
// pseudo-terminal, read back through a virtual xterm (text, colours, cursor, bells,
// what is left on the terminal at the end), and in teletype mode through pipes.
#include "support/pty.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/script.h"

namespace testing_kit {
namespace {

std::string kitdemo() {
  return std::string(VORN_BIN_DIR) + "/kitdemo";
}

std::string keys(std::initializer_list<conkit::Key> ks) {
  std::string out;
  for (conkit::Key k : ks) out += xterm_bytes(k);
  return out;
}

const std::string title_row = "KIT demo, Ver 0.1, VORN text tools, 12-Dec-26";




class PtyKitdemo : public testing::Test {
 protected:
  PtyProgram& start(std::vector<std::string> args = {}, std::vector<std::string> env = {},
                    int cols = 80, int rows = 25) {
    prog_ = std::make_unique<PtyProgram>(
        Launch{kitdemo(), std::move(args), std::move(env), cols, rows});
    return *prog_;
  }

  // Whether the editor asks on row y with prompt, the insert cursor after the answer
  // so far (or at col when given).
  bool asking(int y, const std::string& prompt, int col = 0) {
    PtyProgram& p = *prog_;
    return p.wait_until([&] {
      return p.row(y).starts_with(prompt.substr(0, prompt.find_last_not_of(' ') + 1)) &&
             p.cursor().row == y && (col == 0 || p.cursor().col == col) &&
             p.cursor_style() == CursorStyle::block;
    });
  }

  // After an end: the modes given back, the normal screen in view holding the final
  // screen down to last_row, the cursor below it for the shell's prompt, and the
  // output ending with the cursor reset.
  void expect_terminal_restored(int last_row) {
    PtyProgram& p = *prog_;
    EXPECT_TRUE(p.line_mode());
    EXPECT_FALSE(p.alternate_screen());
    EXPECT_TRUE(p.cursor_visible());
    EXPECT_TRUE(p.output().ends_with(cursor_reset));
    // The normal screen was blank when the program took the alternate one: what it
    // shows now was drawn there after the alternate screen was left.
    std::size_t left_alt = p.output().rfind("\x1b[?1049l");
    ASSERT_NE(left_alt, std::string::npos);
    EXPECT_NE(p.output().find(title_row, left_alt), std::string::npos);
    EXPECT_EQ(p.row(1), title_row);
    EXPECT_EQ(p.row(5), double_line(80));
    EXPECT_NE(p.row(last_row), "");
    for (int y = last_row + 1; y <= 25; ++y) EXPECT_EQ(p.row(y), "") << "row " << y;
    EXPECT_EQ(p.cursor(), (Pos{last_row + 1, 1}));
  }

  void TearDown() override {
    if (HasFailure() && prog_) std::cout << "The terminal shows:\n" << prog_->screen();
  }

  std::unique_ptr<PtyProgram> prog_;
};

TEST_F(PtyKitdemo, HeaderRowsAndWorkingWindow) {
  PtyProgram& p = start();
  ASSERT_TRUE(asking(6, "NAME? ", 7));

  EXPECT_EQ(p.row(1), title_row);
  EXPECT_EQ(p.row(2), maker_row_1);
  EXPECT_EQ(p.row(3), maker_row_2);
  EXPECT_TRUE(p.row(4).starts_with(contact_row_start)) << p.row(4);
  EXPECT_EQ(p.row(5), double_line(80));
  EXPECT_EQ(p.row(6), "NAME?");
  for (int y = 7; y <= 25; ++y) EXPECT_EQ(p.row(y), "") << "row " << y;

  struct Sample {
    int row, col;
  };
  for (Sample s : {Sample{1, 1}, Sample{4, 1}, Sample{5, 80}, Sample{6, 1}, Sample{6, 5}}) {
    SCOPED_TRACE(testing::Message() << "row " << s.row << ", column " << s.col);
    EXPECT_EQ(p.colour(s.row, s.col), (CellColour{yellow, black}));
  }
}

TEST_F(PtyKitdemo, LargerTerminalUsesTheTopLeftCorner) {
  PtyProgram& p = start({}, {}, 100, 30);
  ASSERT_TRUE(asking(6, "NAME? ", 7));
  EXPECT_EQ(p.row(1), title_row);
  EXPECT_EQ(p.row(5), double_line(80));  // nothing beyond column 80
  for (int y = 7; y <= 30; ++y) EXPECT_EQ(p.row(y), "") << "row " << y;
}

TEST_F(PtyKitdemo, ColourSwatchesInPcOrder) {
  PtyProgram& p = start();
  ASSERT_TRUE(asking(6, "NAME? "));
  p.send("Ann\r");
  ASSERT_TRUE(asking(7, "COLOURS (N,y)? "));
  p.send("y\r");
  ASSERT_TRUE(asking(9, "LINES (RETURN=3)? "));

  // PC background n is ANSI n with the blue and red bits swapped.
  const int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const char* glyphs[4] = {"░", "═", "⌂", " "};
  for (int bg = 0; bg < 8; ++bg) {
    SCOPED_TRACE(testing::Message() << "PC background " << bg);
    int text = bg == 0 ? 15 : 0;  // bright white on black, else black
    for (int i = 0; i < 4; ++i) {
      int x = 4 * bg + i + 1;
      EXPECT_EQ(p.cell(8, x), glyphs[i]) << "column " << x;
      EXPECT_EQ(p.colour(8, x), (CellColour{text, ansi_of_pc[bg]})) << "column " << x;
    }
  }
}

TEST_F(PtyKitdemo, LineEditorKeys) {
  using enum CursorStyle;
  struct Case {
    const char* what;
    std::vector<std::string> args;  // an initial answer
    std::string typed;              // as an xterm sends it
    const char* row;                // row 6 afterwards
    int col;                        // cursor column
    CursorStyle style;
    int bells = 0;
  };
  const Case cases[] = {
      {"typing inserts at the end", {}, "abc", "NAME? abc", 10, block},
      {"Left twice, then a letter goes in between",
       {},
       "abc" + keys({Left, Left}) + "X",
       "NAME? aXbc",
       9,
       block},
      {"Home goes to the first character", {}, "abc" + keys({Home}) + "X", "NAME? Xabc", 8, block},
      {"End goes after the last character",
       {},
       "abc" + keys({Home, End}) + "d",
       "NAME? abcd",
       11,
       block},
      {"Ins switches to overwrite with an underline cursor",
       {},
       "abc" + keys({Home, Ins}) + "XY",
       "NAME? XYc",
       9,
       underline},
      {"Ins again switches back to insert",
       {},
       "abc" + keys({Home, Ins, Ins}) + "X",
       "NAME? Xabc",
       8,
       block},
      {"overwriting past the end appends",
       {},
       "ab" + keys({Ins}) + "cd",
       "NAME? abcd",
       11,
       underline},
      {"Backspace (DEL) removes the character before the cursor",
       {},
       "abc" + keys({Left, Bs}),
       "NAME? ac",
       8,
       block},
      {"Backspace as Ctrl-H too", {}, "abc\b", "NAME? ab", 9, block},
      {"Del removes the character at the cursor",
       {},
       "abc" + keys({Home, Del}),
       "NAME? bc",
       7,
       block},
      {"the command line's name is the initial answer",
       {"Ann"},
       keys({End}) + "e",
       "NAME? Anne",
       11,
       block},
      {"typed UTF-8 characters that code page 437 has", {}, "Åsa ½", "NAME? Åsa ½", 12, block},
      {"a character code page 437 lacks: the bell", {}, "a€b", "NAME? ab", 9, block, 1},
      // Raw mode: none of these stops the program or its output (octal 032, 023, 034).
      {"Ctrl-Z, Ctrl-S, Ctrl-\\ are keys: the bell", {}, "a\032\023\034b", "NAME? ab", 9, block, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyProgram& p = start(c.args);
    ASSERT_TRUE(asking(6, "NAME? "));
    p.send(c.typed);
    p.wait_until([&] {
      return p.row(6) == c.row && p.cursor() == Pos{6, c.col} && p.cursor_style() == c.style &&
             p.bells() == c.bells;
    });
    EXPECT_EQ(p.row(6), c.row);
    EXPECT_EQ(p.cursor(), (Pos{6, c.col}));
    EXPECT_EQ(p.cursor_style(), c.style);
    EXPECT_EQ(p.bells(), c.bells);
  }
}

TEST_F(PtyKitdemo, FullAnswerRingsTheBell) {
  PtyProgram& p = start();
  ASSERT_TRUE(asking(6, "NAME? "));
  // The answer ends at column 79: 73 characters after the prompt.
  p.send(std::string(73, 'a'));
  ASSERT_TRUE(asking(6, "NAME? " + std::string(73, 'a'), 80));
  EXPECT_EQ(p.bells(), 0);
  p.send("b");
  ASSERT_TRUE(p.wait_until([&] { return p.bells() == 1; }));
  p.send("\r");
  ASSERT_TRUE(asking(7, "COLOURS (N,y)? "));
  EXPECT_EQ(p.row(6), "NAME? " + std::string(73, 'a'));
  EXPECT_EQ(p.bells(), 1);
}

TEST_F(PtyKitdemo, CommandLineNameIsTheAnswerOnReturn) {
  PtyProgram& p = start({"Ann"});
  ASSERT_TRUE(asking(6, "NAME? Ann"));
  p.send("\r");
  ASSERT_TRUE(asking(7, "COLOURS (N,y)? "));
  p.send("\r");
  ASSERT_TRUE(asking(8, "LINES (RETURN=3)? "));
  p.send("1\r");
  ASSERT_TRUE(p.wait_for("AGAIN"));
  EXPECT_EQ(p.row(9), "line 1 of Ann");
}

TEST_F(PtyKitdemo, LoneEscClearsTheAnswer) {
  PtyProgram& p = start();
  ASSERT_TRUE(asking(6, "NAME? "));
  p.send("abc");
  ASSERT_TRUE(asking(6, "NAME? abc", 10));

  // Nothing follows the Esc: only the pause tells it from the start of a sequence.
  p.press(Esc);
  p.wait_until([&] { return p.row(6) == "NAME?" && p.cursor() == Pos{6, 7}; });
  EXPECT_EQ(p.row(6), "NAME?");
  EXPECT_EQ(p.cursor(), (Pos{6, 7}));

  // The editor goes on with the next keys.
  p.send("Bo");
  ASSERT_TRUE(asking(6, "NAME? Bo", 9));
}

TEST_F(PtyKitdemo, CtrlCThenTabEndsTheProgram) {
  PtyProgram& p = start();
  ASSERT_TRUE(asking(6, "NAME? "));
  p.send("Ann");
  ASSERT_TRUE(asking(6, "NAME? Ann", 10));
  p.press(CtrlC);
  ASSERT_TRUE(p.wait_for("Press TAB to confirm, any other key to cancel"));
  int asked = p.find_row("You requested program abort");
  ASSERT_GT(asked, 6);
  EXPECT_EQ(p.row(asked), "You requested program abort");
  EXPECT_EQ(p.row(asked + 1), "Press TAB to confirm, any other key to cancel");

  p.press(Tab);
  EXPECT_EQ(p.wait_exit(), ExitStatus::exited(0));
  EXPECT_TRUE(std::regex_match(p.row(asked + 2), closing_line)) << p.row(asked + 2);
  EXPECT_EQ(p.row(asked), "You requested program abort");
  expect_terminal_restored(asked + 2);
}

TEST_F(PtyKitdemo, CtrlCThenAnotherKeyAsksAgain) {
  PtyProgram& p = start();
  ASSERT_TRUE(asking(6, "NAME? "));
  p.press(CtrlC);
  ASSERT_TRUE(p.wait_for("Press TAB to confirm, any other key to cancel"));
  int asked = p.find_row("Press TAB");
  p.send("x");
  ASSERT_TRUE(asking(asked + 1, "NAME? ", 7));
  p.send("Bo\r");
  ASSERT_TRUE(asking(asked + 2, "COLOURS (N,y)? "));
  EXPECT_EQ(p.row(asked + 1), "NAME? Bo");
}

TEST_F(PtyKitdemo, KeysTypedBeforeTheAbortQuestionAreDiscarded) {
  PtyProgram& p = start();
  ASSERT_TRUE(asking(6, "NAME? "));
  // Ctrl-C and Tab at once: the Tab was typed before the question was asked.
  p.send(keys({CtrlC, Tab}));
  ASSERT_TRUE(p.wait_for("Press TAB to confirm, any other key to cancel"));
  int asked = p.find_row("Press TAB");
  // Had the Tab been taken, the program would have ended; a key now cancels.
  p.send("x");
  ASSERT_TRUE(asking(asked + 1, "NAME? ", 7));
}

TEST_F(PtyKitdemo, WrongYesNoAnswerRingsTheBellAndAsksAgain) {
  PtyProgram& p = start();
  ASSERT_TRUE(asking(6, "NAME? "));
  p.send("Ann\r");
  ASSERT_TRUE(asking(7, "COLOURS (N,y)? "));
  EXPECT_EQ(p.bells(), 0);
  p.send("x\r");
  ASSERT_TRUE(asking(8, "COLOURS (N,y)? ", 16));
  EXPECT_EQ(p.bells(), 1);
  EXPECT_EQ(p.row(7), "COLOURS (N,y)? x");
}

TEST_F(PtyKitdemo, AnsweringNoToAgainEndsWithTheClosingLine) {
  PtyProgram& p = start();
  ASSERT_TRUE(asking(6, "NAME? "));
  p.send("Ann\r");
  ASSERT_TRUE(asking(7, "COLOURS (N,y)? "));
  p.send("n\r");
  ASSERT_TRUE(asking(8, "LINES (RETURN=3)? "));
  p.send("2\r");
  ASSERT_TRUE(asking(11, "AGAIN (from beginning) (N,y)? "));
  p.send("n\r");

  EXPECT_EQ(p.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(p.row(9), "line 1 of Ann");
  EXPECT_EQ(p.row(10), "line 2 of Ann");
  EXPECT_EQ(p.row(11), "AGAIN (from beginning) (N,y)? n");
  EXPECT_TRUE(std::regex_match(p.row(12), closing_line)) << p.row(12);
  expect_terminal_restored(12);
}

TEST_F(PtyKitdemo, WorkingWindowScrollsBelowTheHeader) {
  PtyProgram& p = start();
  ASSERT_TRUE(asking(6, "NAME? "));
  p.send("Ann\r");
  ASSERT_TRUE(asking(7, "COLOURS (N,y)? "));
  p.send("n\r");
  ASSERT_TRUE(asking(8, "LINES (RETURN=3)? "));
  // 30 lines and the next question: 34 rows of text in a window of 19 (rows 6-24).
  p.send("30\r");
  ASSERT_TRUE(asking(24, "AGAIN (from beginning) (N,y)? "));
  EXPECT_EQ(p.row(1), title_row);
  EXPECT_EQ(p.row(5), double_line(80));
  EXPECT_EQ(p.row(6), "line 13 of Ann");
  EXPECT_EQ(p.row(23), "line 30 of Ann");
  EXPECT_EQ(p.row(25), "");

  p.send("n\r");
  EXPECT_EQ(p.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(p.row(6), "line 14 of Ann");
  EXPECT_EQ(p.row(23), "AGAIN (from beginning) (N,y)? n");
  EXPECT_TRUE(std::regex_match(p.row(24), closing_line)) << p.row(24);
  expect_terminal_restored(24);
}

TEST_F(PtyKitdemo, ResizedTerminalIsDrawnAgain) {
  PtyProgram& p = start({}, {}, 100, 30);
  ASSERT_TRUE(asking(6, "NAME? "));
  p.send("Ann");
  ASSERT_TRUE(asking(6, "NAME? Ann", 10));

  // Smaller, but not below the screen, then larger: the program draws again.
  ASSERT_TRUE(p.wait_until([&] { return p.waiting_for_input(); }));
  std::size_t before = p.output().size();
  p.resize(80, 25);
  ASSERT_TRUE(p.wait_until([&] {
    return p.output().find(title_row, before) != std::string::npos && p.waiting_for_input();
  }));
  p.resize(90, 28);
  p.wait_until([&] {
    return p.row(1) == title_row && p.row(2) == maker_row_1 && p.row(5) == double_line(80) &&
           p.cursor() == Pos{6, 10};
  });
  EXPECT_EQ(p.row(1), title_row);
  EXPECT_EQ(p.row(2), maker_row_1);
  EXPECT_EQ(p.row(5), double_line(80));
  EXPECT_EQ(p.row(6), "NAME? Ann");
  EXPECT_EQ(p.cursor(), (Pos{6, 10}));

  // And the editor goes on.
  p.send("e");
  ASSERT_TRUE(asking(6, "NAME? Anne", 11));
}

// Below 80 by 25 the terminal shows only the size line, and what is typed then is
// dropped, Ctrl-C too: nothing is answered blind.
TEST_F(PtyKitdemo, TerminalBelowTheScreenShowsOnlyTheSizeLine) {
  const std::string size_line = "THE SCREEN MUST BE AT LEAST 80 COLUMNS BY 25 ROWS";
  struct Size {
    int cols, rows;
  };
  for (Size s : {Size{60, 20}, Size{79, 25}, Size{80, 24}}) {
    SCOPED_TRACE(testing::Message() << s.cols << "x" << s.rows);
    PtyProgram& p = start();
    ASSERT_TRUE(asking(6, "NAME? "));
    p.send("Ann");
    ASSERT_TRUE(asking(6, "NAME? Ann", 10));

    p.resize(s.cols, s.rows);
    ASSERT_TRUE(p.wait_until([&] { return p.screen() == size_line + std::string(s.rows, '\n'); }))
        << p.screen();
    EXPECT_FALSE(p.cursor_visible());
    // Keys while it is too small: every one read and dropped before it grows again.
    p.send("xyz" + keys({CtrlC, Tab, Bs}));
    ASSERT_TRUE(p.wait_until([&] { return p.unread_input() == 0 && p.waiting_for_input(); }));

    p.resize(80, 25);
    ASSERT_TRUE(asking(6, "NAME? Ann", 10)) << p.screen();
    EXPECT_EQ(p.row(1), title_row);
    EXPECT_EQ(p.row(5), double_line(80));
    EXPECT_EQ(p.find_row("You requested program abort"), 0);
    p.send("e\r");
    ASSERT_TRUE(asking(7, "COLOURS (N,y)? "));
    EXPECT_EQ(p.row(6), "NAME? Anne");
  }
}

// A resize that arrives while the program is drawing a frame must not be lost until
// the next key: the key wait looks for a pending resize and sleeps in one step.
TEST_F(PtyKitdemo, ResizeDuringAFrameIsNotLost) {
  PtyProgram& p = start();
  ASSERT_TRUE(asking(6, "NAME? "));
  p.send("Ann");
  ASSERT_TRUE(asking(6, "NAME? Ann", 10));

  // Resizes between two narrow sizes while nothing reads the output: each is a
  // whole new frame, until the program is stuck writing one.
  auto deadline = Clock::now() + default_wait;
  for (int n = 0; !p.blocked_writing(); ++n) {
    ASSERT_LT(Clock::now(), deadline) << "the program never filled the terminal";
    p.resize(60 + n % 2, 20);
  }
  // The last resize comes while that frame is still being written.
  p.resize(80, 25);
  p.wait_until([&] { return p.row(2) == maker_row_1 && p.waiting_for_input(); });
  EXPECT_EQ(p.row(2), maker_row_1);
}

TEST_F(PtyKitdemo, GlyphsAreUtf8WhateverTheLocale) {
  for (const char* locale : {"LANG=C", "LC_ALL=POSIX"}) {
    SCOPED_TRACE(locale);
    PtyProgram& p = start({}, {locale});
    ASSERT_TRUE(asking(6, "NAME? "));
    EXPECT_EQ(p.row(5), double_line(80));
    p.send("ä");
    ASSERT_TRUE(asking(6, "NAME? ä", 8));
  }
}

TEST_F(PtyKitdemo, SignalWhileWaitingRestoresTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    PtyProgram& p = start();
    ASSERT_TRUE(asking(6, "NAME? "));
    p.send("Ann");
    ASSERT_TRUE(asking(6, "NAME? Ann", 10));
    ASSERT_TRUE(p.alternate_screen());
    ASSERT_FALSE(p.line_mode());

    p.signal(sig);
    EXPECT_EQ(p.wait_exit(), ExitStatus::killed_by(sig));
    EXPECT_EQ(p.row(6), "NAME? Ann");
    expect_terminal_restored(6);
  }
}

TEST_F(PtyKitdemo, TooSmallTerminalIsRefused) {
  struct Size {
    int cols, rows;
  };
  for (Size s : {Size{79, 25}, Size{80, 24}, Size{60, 20}}) {
    SCOPED_TRACE(testing::Message() << s.cols << "x" << s.rows);
    PtyProgram& p = start({}, {}, s.cols, s.rows);
    EXPECT_EQ(p.wait_exit(), ExitStatus::exited(1));
    // The one line and nothing else: the terminal was never taken.
    EXPECT_EQ(p.output(), "THE SCREEN MUST BE AT LEAST 80 COLUMNS BY 25 ROWS\r\n");
    EXPECT_EQ(p.row(1), "THE SCREEN MUST BE AT LEAST 80 COLUMNS BY 25 ROWS");
    EXPECT_TRUE(p.line_mode());
  }
}

TEST_F(PtyKitdemo, TermUnsetEmptyOrUnknownUsesAnsi) {
  for (const char* setting : {"TERM", "TERM=", "TERM=no-such-terminal"}) {
    SCOPED_TRACE(setting);
    PtyProgram& p = start({}, {setting});
    ASSERT_TRUE(asking(6, "NAME? ", 7)) << p.screen();
    EXPECT_EQ(p.row(1), title_row);
    EXPECT_EQ(p.row(5), double_line(80));
    p.send("Ann\r");
    ASSERT_TRUE(asking(7, "COLOURS (N,y)? "));
    p.send(keys({CtrlC}));
    ASSERT_TRUE(p.wait_for("Press TAB to confirm"));
    p.send(keys({Tab}));
    EXPECT_EQ(p.wait_exit(), ExitStatus::exited(0));
    EXPECT_TRUE(p.line_mode());
    EXPECT_FALSE(p.alternate_screen());
  }
}

TEST_F(PtyKitdemo, TerminalThatCannotPlaceTheCursorIsRefused) {
  PtyProgram& p = start({}, {"TERM=dumb"});
  EXPECT_EQ(p.wait_exit(), ExitStatus::exited(1));
  // The one line and nothing else: the terminal was never taken.
  EXPECT_EQ(p.output(),
            "THE TERMINAL CANNOT SHOW THE SCREEN (TERM=dumb): USE ANOTHER TERMINAL, OR PIPE THE "
            "ANSWERS IN\r\n");
  EXPECT_TRUE(p.line_mode());
}

// Keys from the terminal, standard output a pipe: the screen is on the terminal,
// and standard output gets what a piped run with the same answers gives.
TEST_F(PtyKitdemo, OutputToAPipeGetsTheTranscript) {
  prog_ = std::make_unique<PtyProgram>(Launch{kitdemo(), {}, {}, 80, 25, {}, true});
  PtyProgram& p = *prog_;
  ASSERT_TRUE(asking(6, "NAME? ", 7));
  p.press(CtrlC);
  ASSERT_TRUE(p.wait_for("Press TAB to confirm, any other key to cancel"));
  p.send("x");
  ASSERT_TRUE(asking(9, "NAME? ", 7));
  p.send("Ann\r");
  ASSERT_TRUE(asking(10, "COLOURS (N,y)? "));
  p.send("y\r");
  ASSERT_TRUE(asking(12, "LINES (RETURN=3)? "));
  p.send("2\r");
  ASSERT_TRUE(asking(15, "AGAIN (from beginning) (N,y)? "));
  p.send("n\r");
  EXPECT_EQ(p.wait_exit(), ExitStatus::exited(0));
  EXPECT_TRUE(std::regex_match(p.row(16), closing_line)) << p.row(16);
  expect_terminal_restored(16);

  PipedRun piped = run_piped({kitdemo(), {}, {}}, "\x03xAnn\ny\n2\nn\n");
  ASSERT_EQ(piped.status, ExitStatus::exited(0));
  // The same but for the time in the closing line.
  std::regex time(R"(\d\d:\d\d:\d\d(\.\d\d)?)");
  EXPECT_EQ(std::regex_replace(p.piped_output(), time, "T"), std::regex_replace(piped.out, time, "T"));
  EXPECT_NE(p.piped_output().find("You requested program abort\n"), std::string::npos);
}

TEST_F(PtyKitdemo, RuntimeErrorReport) {
  struct Case {
    const char* what;
    std::vector<std::string> env;
    int exit_code;
    std::vector<std::string> lines;  // consecutive rows, as patterns
    const char* absent;
  };
  const Case cases[] = {
      {"the run-time library's report",
       {},
       101,
       {R"(Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\.)"},
       "A runtime error"},
      {"the error interpreter: explained, and still the error's number",
       {"KITDEMO_INTERPRETER=1"},
       101,
       {"A runtime error number 101 has occurred", "Interpretation: Disk write error",
        "The error address is [0-9A-F]{4}:[0-9A-F]{4}", "",
        "If this error is unexpected, please report by email to .+",
        "A detailed description of the circumstances would be appreciated"},
       "Runtime error 101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyProgram& p = start({"/crash"}, c.env);
    EXPECT_EQ(p.wait_exit(), ExitStatus::exited(c.exit_code));
    int first = 0;
    for (int y = 6; y <= 25 && !first; ++y)
      if (std::regex_match(p.row(y), std::regex(c.lines[0]))) first = y;
    ASSERT_NE(first, 0) << "no row matches " << c.lines[0];
    for (std::size_t i = 1; i < c.lines.size(); ++i)
      EXPECT_TRUE(std::regex_match(p.row(first + int(i)), std::regex(c.lines[i])))
          << p.row(first + int(i));
    EXPECT_EQ(p.find_row(c.absent), 0);
    expect_terminal_restored(first + int(c.lines.size()) - 1);
  }
}

// Teletype mode: standard input and output are pipes.

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  if (at < text.size()) lines.push_back(text.substr(at));  // an unended last line
  return lines;
}

TEST(PtyTeletype, WholeSessionTranscript) {
  PipedRun r = run_piped({kitdemo(), {}, {}}, "Ann\ny\n2\nn\n");
  EXPECT_EQ(r.status, ExitStatus::exited(0));
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(r.out.ends_with("\n")) << r.out;
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 13u) << r.out;
  EXPECT_TRUE(lines[3].starts_with(contact_row_start)) << lines[3];
  EXPECT_TRUE(std::regex_match(lines[12], closing_line)) << lines[12];
  lines[3] = "(contact row)";
  lines[12] = "(closing line)";

  std::string swatches;
  for (int i = 0; i < 8; ++i) swatches += "░═⌂ ";
  const std::vector<std::string> expected = {
      title_row,          maker_row_1,     maker_row_2,
      "(contact row)",    double_line(80), "NAME? Ann",
      "COLOURS (N,y)? y", swatches,        "LINES (RETURN=3)? 2",
      "line 1 of Ann",    "line 2 of Ann", "AGAIN (from beginning) (N,y)? n",
      "(closing line)",
  };
  EXPECT_EQ(lines, expected);
}

TEST(PtyTeletype, InputEndingEarly) {
  struct Case {
    const char* what;
    const char* input;
    const char* asking;  // the row that was being asked, as it stood
  };
  const Case cases[] = {
      {"no input at all", "", "NAME? "},
      {"inside the answer", "An", "NAME? An"},
      {"at the next question", "Ann\n", "COLOURS (N,y)? "},
      {"at the integer question", "Ann\nn\n", "LINES (RETURN=3)? "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PipedRun r = run_piped({kitdemo(), {}, {}}, c.input);
    EXPECT_EQ(r.status, ExitStatus::exited(1));
    EXPECT_TRUE(r.out.ends_with(std::string("\n") + c.asking + "\nEND OF KEYBOARD INPUT\n"))
        << r.out;
  }
}

TEST(PtyTeletype, GlyphsAreUtf8WhateverTheLocale) {
  PipedRun r = run_piped({kitdemo(), {}, {"LANG=C"}}, "");
  EXPECT_EQ(r.status, ExitStatus::exited(1));
  EXPECT_NE(r.out.find("\n" + double_line(80) + "\n"), std::string::npos) << r.out;
}

TEST(PtyTeletype, HelpGoesToStandardOutput) {
  PipedRun r = run_piped({kitdemo(), {"?"}, {}}, "");
  EXPECT_EQ(r.status, ExitStatus::exited(0));
  EXPECT_EQ(r.out, "\nKIT demo, VORN text tools, (Ver. 0.1) 12-Dec-26\n" + maker_row_1 +
                       "\nUsage: KITDEMO [name]\n");
}

}  // namespace
}  // namespace testing_kit
