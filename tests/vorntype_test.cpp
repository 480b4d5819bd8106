// VORNTYPE as a user runs it, in-process with a scripted printer: the command line,
// the printer choice, the questions of a pass, and every way the program ends.
#include <gtest/gtest.h>

#include "print/vorntype.h"
#include "support/fake_printer.h"
#include "support/script.h"
#include "support/tempdir.h"

using namespace testing_kit;
using namespace vorntype;

namespace {

using Timeouts = std::array<std::uint8_t, 4>;
// The four printer time-outs before a run. Every way the program ends must leave them like this.
const Timeouts at_start{20, 20, 20, 20};

// Teletype mode: the transcript holds every row the program wrote, in order.
struct Program {
  TempDir dir;
  WorkingDirectory cwd{dir.path()};
  // Session{true} gives the teletype transcript that screen() reads.
  Session s{true};
  FakePrinter lpt;

  // in.txt holds the one line Hello, which is what a whole pass prints.
  Program() { write_file(dir / "in.txt", "Hello\r\n"); }
  int run(const std::vector<std::string>& args = {"in.txt"}) {
    return s.run([&] { run_vorntype(s.con, lpt, args); });
  }
  // Splits the transcript at each "\n". A last row without a line end, such as the closing line,
  // is kept as well.
  std::vector<std::string> screen() const {
    std::vector<std::string> rows;
    std::string row;
    for (char c : s.platform.out) {
      if (c == '\n') rows.push_back(row), row.clear();
      else row += c;
    }
    if (!row.empty()) rows.push_back(row);
    return rows;
  }
  bool shows(const std::string& row) const {
    for (const auto& r : screen())
      if (r == row) return true;
    return false;
  }
};

// Two or three arguments give the usage and "?" gives the help. Neither touches the printer or its
// time-outs.
TEST(Vorntype, UsageAndHelpOnTheClearedScreen) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> rows;
  } cases[] = {
      {{"a", "b"},
       {"", "VORN to TYPEwriter (Ver 1.11)", "", "Usage: VORNTYPE [FileName]", "  or", "       VORNTYPE ?"}},
      {{"a", "b", "c"},
       {"", "VORN to TYPEwriter (Ver 1.11)", "", "Usage: VORNTYPE [FileName]", "  or", "       VORNTYPE ?"}},
      {{"?"},
       {"", "VORN to TYPEwriter (Ver 1.11)", "",
        "Prints text files. You have a choice of five printers: three parallel printers"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size());
    Program r;
    EXPECT_EQ(r.run(c.args), 0);
    EXPECT_EQ(r.s.rows(1, int(c.rows.size())), c.rows);
    EXPECT_EQ(r.lpt.sent, "");
    EXPECT_EQ(r.lpt.timeouts, at_start);
  }
  Program r;
  r.run({"?"});
  // The help's text runs down to row 23.
  EXPECT_EQ(r.s.row(23), "look at mode and configur commands.)");
}

TEST(Vorntype, WholePassOnTheDiconix) {
  Program r;
  // Every default: the input name, to the printer, the Diconix, font 5, the
  // default spacing, margin 0, width 80, no delay, 60 rows; then No.
  r.s.keys("\r\r\r\r\r\r\r\r\r\r");
  EXPECT_EQ(r.run(), 0);
  // After the first reset come the font 5 commands, the file's line, and the reset and line end
  // that end the pass.
  EXPECT_EQ(r.lpt.sent, "\x1b@" "\x1b!\x24\x1b" "2" "Hello\r\n" "\x1b@" "\r\n");
  EXPECT_EQ(r.lpt.write_timeout, 3);  // shortened for the run
  EXPECT_EQ(r.lpt.timeouts, at_start);
  auto rows = r.screen();
  ASSERT_EQ(rows.size(), 34u);
  // The file name is shown with its full DOS path, so only the row's start is checked. The row is
  // then replaced before the whole list is compared.
  EXPECT_EQ(rows[31].rfind("END OF FILE c:\\", 0), 0u);
  rows[31] = "END OF FILE";
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "VORN to TYPEwriter, Ver 1.11, VORN text tools, 27-May-93",
                      "Utilities for DOS text files: code page 437, CR LF lines, formfeed pages.",
                      "VORN suite sources                    Faults: vorn-suite issue tracker",
                      "════════════════════════════════════════════════════════════════════════════════",
                      "INPUT FILE NAME? in.txt",
                      "TO PRINTER (n,Y)? ",
                      "PRINTERS:",
                      " B(rother)",
                      " D(iconix)",
                      " G(abriele 8008)",
                      " H(P PaintJet)",
                      " L(A50)",
                      "SELECT (RETURN=D)? ",
                      "As Diconix is a parallel printer, it must be attached to the printer port.",
                      "This program uses Diconix 150 EPSON Mode.",
                      "Therefore, emulation dip switch 6 must be set on.",
                      "FONTS:",
                      " 1) Elite, Condensed",
                      " 2) Elite, Condensend, Emphasized",
                      " 3) Elite",
                      " 4) Elite, Emphasized",
                      " 5) Wide condensed",
                      " 6) Wide condensed, Emphasized",
                      " 7) Sample text to printer to demonstrate the fonts",
                      "CHOOSE (RETURN=5)? ",
                      "USE DEFAULT LINE SPACING (n,Y)? ",
                      "LEFT MARGIN (RETURN=0)? ",
                      "MAXIMUM WIDTH OF TEXT BEFORE WRAPPING (RETURN=80)? ",
                      "DELAY BETWEEN CHARACTERS IN MILLISECONDS (RETURN=0)? ",
                      "MAXIMUM NUMBER OF ROWS PER PAGE (-1 EXITS) (RETURN=60)? ",
                      "Hello",
                      "END OF FILE",
                      "AGAIN (from file selection) (N,y)? ",
                      " DATE: Sat-29-May-1993 14:05:09   ELAPSED: 00:00:00.00",
                  }));
  // The about header above a working window of rows 5 to 24; the closing line has
  // no line end.
  EXPECT_EQ(r.s.row(4), std::string(80, '\xCD'));
  EXPECT_EQ(r.s.con.where_x(), 55);
}

// Runs choose_printer alone in text mode, and the font and spacing questions after it take
// Returns.
TEST(Vorntype, PrinterChoiceTakesTheFirstCharacter) {
  Program r;
  Type type(r.s.con, r.lpt);
  r.s.text_mode();
  r.s.keys("x\r", "dx\r", "\r", "\r");  // then font 5, default spacing
  bool failed = true;
  EXPECT_EQ(r.s.run([&] { failed = choose_printer(type); }), 0);
  EXPECT_FALSE(failed);
  EXPECT_EQ(type.printer_letter, "D");
  EXPECT_EQ(type.default_letter, 'D');
  EXPECT_EQ(r.s.bells(), 1);
  auto rows = r.screen();
  ASSERT_GE(rows.size(), 15u);
  // x is refused: a bell, the list again, and X as the next prompt's default. "dx" is then read by
  // its first character as D.
  EXPECT_EQ(rows[6], "SELECT (RETURN=D)? x");
  EXPECT_EQ(rows[7], "\aPRINTERS:");  // the bell, and the list again
  EXPECT_EQ(rows[13], "SELECT (RETURN=X)? dx");
  EXPECT_EQ(rows[14], "As Diconix is a parallel printer, it must be attached to the printer port.");
}

// Letters are taken in either case. sent is compared whole: what choose_printer sends for each
// letter with the answers in keys.
TEST(Vorntype, EachPrinterGetsItsInstructionsAndMenus) {
  struct Case {
    std::string letter, keys, first_instruction, sent;
  } cases[] = {
      {"b", "\r", "As Brother is considered a parallel printer,",
       std::string("\x1b\r\x1bx0\x1b" "2\x12\x14") + "\x1b\r\x1bx0\x1b" "2\x12\x14"},
      {"g", "\r", "As Gabriele 8008 is a serial printer, it must be attached to the RS232C port.",
       "\r\x0f\x1b\x1f\r\x1b\x1f\r"},
      {"H", "\r\r", "As HP PaintJet is considered a parallel printer,",
       "\x1b&k0S\x1b&l6D\x1b&d@\x1b(s0B\x1b(10U\x1b&k0S\x1b&l6D"},
      {"l", "12\r", "As Digital's LA50 is a serial printer, it must be attached to the RS232C port.",
       "\r\x1b[0w\x1b[0z\x1b[0m\x1b\x1b[2w\x1b[0z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    Program r;
    Type type(r.s.con, r.lpt);
    r.s.text_mode();
    r.s.keys(c.letter + "\r", c.keys);
    EXPECT_EQ(r.s.run([&] { EXPECT_FALSE(choose_printer(type)); }), 0);
    // Row 7 is the first row after the printer list and the prompt.
    EXPECT_EQ(r.screen()[7], c.first_instruction);
    EXPECT_EQ(r.lpt.sent, c.sent);
    EXPECT_TRUE(r.s.platform.keys.empty());
  }
}

// A steady 0x18 fails the first status check, so nothing is sent. The program restores the
// time-outs and exits with 1, and the closing line still ends the transcript after an empty row.
TEST(Vorntype, PrinterNotReadyEndsThePasses) {
  Program r;
  r.lpt.steady = 0x18;
  r.s.keys("\r\r\r");
  EXPECT_EQ(r.run(), 1);
  EXPECT_EQ(r.lpt.sent, "");
  EXPECT_EQ(r.lpt.timeouts, at_start);
  auto rows = r.screen();
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[rows.size() - 5], "\aError prior initializing Diconix, program module alustus_diconix ");
  EXPECT_EQ(rows[rows.size() - 2], "");  // the empty line before the closing line
  EXPECT_EQ(rows.back().substr(0, 7), " DATE: ");
}

// The second write fails with 162. The program stops with 1, restores the time-outs, and the
// report's last row ends the transcript with no closing line.
TEST(Vorntype, SettingThatFailsStopsWithoutTheClosingLine) {
  Program r;
  r.lpt.failing[1] = 162;  // the font's lone ESC
  r.s.keys("\r\r\r\r");
  EXPECT_EQ(r.run(), 1);
  EXPECT_EQ(r.lpt.timeouts, at_start);
  EXPECT_EQ(r.screen().back(), "Error decoding: Not Busy/Out of paper/ ");
}

TEST(Vorntype, MarginRaisesTheMinimumWidthForTheRun) {
  Program r;
  write_file(r.dir / "in.txt", "abc\r\n");
  // A pass that only shows: margin 20, width 20 refused, 21; then a second pass
  // where 20 is refused again.
  r.s.keys("\rn\r20\r20\r21\r\r\r", "y\r", "in.txt\rn\r\r20\r30\r\r\r\r");
  EXPECT_EQ(r.run(), 0);
  // With margin 20 and width 21 each row holds one character behind twenty blanks. In the second
  // pass margin 0 and width 30 keep abc on one row.
  for (const char* row : {"                    a", "                    b", "                    c",
                          "MAXIMUM WIDTH OF TEXT BEFORE WRAPPING (RETURN=80)? 30", "abc"})
    EXPECT_TRUE(r.shows(row)) << row;
  EXPECT_EQ(r.s.bells(), 2);  // the two refused widths
  EXPECT_EQ(r.lpt.sent, "");
  // Passes that only show never ask the printer's status.
  EXPECT_EQ(r.lpt.status_queries, 0);
}

// With no argument the name is asked. A file that does not exist brings the AGAIN question with
// Yes as its default, which n declines.
TEST(Vorntype, RefusedInputAsksAgainWithYes) {
  Program r;
  r.s.keys("nothere.txt\r", "n\r", "n\r");
  EXPECT_EQ(r.run({}), 0);
  EXPECT_TRUE(r.shows("AGAIN (from file selection) (n,Y)? n"));
  EXPECT_EQ(r.lpt.status_queries, 0);
}

TEST(Vorntype, La50BusyQuestionAlsoInAPassThatShows) {
  Program r;
  // LA50 at 10 cpi, no margin, no delay, busy control, rows; again; a pass that
  // only shows still asks for the busy control.
  r.s.keys("\r\rl\r\r\r\r\r\r\r", "y\r", "in.txt\rn\r\r\r\r\r\r", "\r");
  EXPECT_EQ(r.run(), 0);
  int asked = 0;
  // Counts the rows that are exactly the busy question: once in the printing pass and once in the
  // pass that only shows.
  for (const auto& row : r.screen()) asked += row == "SOFTWARE BUSY CONTROL (N,y)? ";
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(r.s.platform.keys.empty());
}

// Ctrl-C followed by Tab confirms the abort. The program exits with 0 and the time-outs are
// restored, though nothing was sent.
TEST(Vorntype, ConfirmedAbortRestoresTheTimeouts) {
  Program r;
  r.s.keys("\rn\r", CtrlC, Tab);
  EXPECT_EQ(r.run(), 0);
  EXPECT_EQ(r.lpt.timeouts, at_start);
  EXPECT_EQ(r.lpt.sent, "");
}

}  // namespace
