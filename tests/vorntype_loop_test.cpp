// VORNTYPE's print loop: whole passes over real files, with a scripted printer
// that keeps what it is sent: segments and margins, the printers' character
// rules, pauses, Ctrl-Y, failed writes and the initialisation after the pass.
#include <gtest/gtest.h>

#include "print/vorntype.h"
#include "support/fake_printer.h"
#include "support/script.h"
#include "support/tempdir.h"

using namespace testing_kit;
using namespace vorntype;

namespace {

// The reset that each pass on printer D, the default letter, ends with, followed by "\r\n". A pass
// left by ESC after a failed write does not send it.
const std::string diconix_reset = "\x1b@";
constexpr Key CtrlY{25, 0};

// One pass over a file in.txt holding `text`.
struct Pass {
  // Members are built in declaration order: the directory, then the working directory inside it,
  // then the session and the printer that type is built from.
  TempDir dir;
  // Makes the temporary directory the working directory, so the bare name "in.txt" in options
  // finds the file the constructor writes.
  WorkingDirectory cwd{dir.path()};
  Session s;
  FakePrinter lpt;
  Type type{s.con, lpt};
  PassOptions options;

  // The letter defaults to D. Tests change options or type after construction and before run().
  explicit Pass(const std::string& text, const std::string& letter = "D") {
    write_file(dir / "in.txt", text);
    s.text_mode();
    options.file_name = "in.txt";
    options.to_printer = true;
    options.printer_letter = letter;
  }
  // Returns what s.run reports: 0 when print_file returns, or the code the program stops with, as
  // 162 in UntestedEmptyLineThatFailsStopsTheProgram.
  int run() {
    return s.run([&] { print_file(type, options); });
  }
  // What the screen shows, row by row, up to its last used row.
  std::vector<std::string> screen() const {
    return s.rows(1, s.con.screen().last_used_row());
  }
};

// The question as its screen row reads when only Return answered it. With a typed answer the row
// also holds a blank and the answer, as q does below.
const std::string rows_question = "MAXIMUM NUMBER OF ROWS PER PAGE (-1 EXITS) (RETURN=60)?";

TEST(VorntypeLoop, SegmentsBehindTheMargin) {
  Pass p("abcdefghijk\r\n\r\n12345\r\n123456\n");
  p.options.text_width = 5;
  p.options.left_margin = 2;
  p.s.keys("\r");
  EXPECT_EQ(p.run(), 0);
  // Width 5 behind margin 2 cuts "abcdefghijk" into 5, 5 and 1 characters, each with two blanks in
  // front. The empty line still sends the margin and one blank, though its screen row is empty.
  // "123456" ends in a bare LF and is cut the same way, and the reset and a line end follow the
  // pass.
  EXPECT_EQ(p.lpt.sent, "  abcde\r\n  fghij\r\n  k\r\n   \r\n  12345\r\n  12345\r\n  6\r\n" +
                            diconix_reset + "\r\n");
  EXPECT_EQ(p.screen(), (std::vector<std::string>{rows_question, "  abcde", "  fghij", "  k", "",
                                                  "  12345", "  12345", "  6", "END OF FILE in.txt"}));
}

// printer_text turns one segment into what the printer gets under each rule, and print_rule picks
// the rule from the printer letter.
TEST(VorntypeLoop, PrinterTextOfEachRule) {
  struct Case {
    std::string segment;
    PrintRule rule;
    std::string sent;
  } cases[] = {
      {"a\tb\x01" "c\x1f", PrintRule::parallel, "a#b#c#"},
      {"a\tb\x1f", PrintRule::serial, "a#b#"},
      {"\x84\xab\x94\x86\x8e\x8f\x99\x9a\x81\x82\x90", PrintRule::parallel,
       "\x84\xab\x94\x86\x8e\x8f\x99\x9a\x81\x82\x90"},
      {"\x84\xab\x94\x86\x8e\x8f\x99\x9a\x81\x82\x90", PrintRule::serial, "{#|}[]\\~~eE"},
      {"\x80\xff\x7f ~]", PrintRule::serial, "##\x7f ~]"},
      {"a^b^", PrintRule::serial_caret_blank, "a^ b^ "},
      {"a^b", PrintRule::serial, "a^b"},
      {"a^b", PrintRule::parallel, "a^b"},
      {std::string(200, '^'), PrintRule::serial_caret_blank, std::string(255, '^').replace(0, 254, [] {
         // Under the caret-blank rule 200 carets become 400 characters. The cut at 255 keeps 127
         // "^ " pairs (254 characters) and the caret of the 128th pair.
         std::string s;
         for (int i = 0; i < 127; ++i) s += "^ ";
         return s;
       }())},  // cut at 255 characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    EXPECT_EQ(printer_text(c.segment, c.rule), c.sent);
  }
  // G gets the caret-blank rule, L the plain serial rule, and B, D and H the parallel rule.
  EXPECT_EQ(print_rule("G"), PrintRule::serial_caret_blank);
  EXPECT_EQ(print_rule("L"), PrintRule::serial);
  for (const char* parallel : {"B", "D", "H"}) EXPECT_EQ(print_rule(parallel), PrintRule::parallel);
}

TEST(VorntypeLoop, ControlCharactersShowUnchangedAndPrintAsHash) {
  Pass p("a\tb\x01" "c\r\n");
  p.s.keys("\r");
  EXPECT_EQ(p.run(), 0);
  // The tab and the 0x01 byte reach the printer as #, while the screen row keeps the bytes as they
  // are.
  EXPECT_EQ(p.lpt.sent, "a#b#c\r\n" + diconix_reset + "\r\n");
  EXPECT_EQ(p.s.row(2), "a\tb\x01" "c");
}

TEST(VorntypeLoop, SerialPrintersAfterThePass) {
  struct Case {
    std::string letter, sent;
  } cases[] = {
      {"G", "a^ b{\r\n\r\x0f\x1b\x1f\r"},
      {"L", "a^b{\r\n\r\x1b[0w\x1b[0z\x1b[0m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    Pass p("a^b\x84\r\n", c.letter);
    p.s.keys("\r");
    EXPECT_EQ(p.run(), 0);
    // Each serial letter gets its rule's text: the blank after ^ only for G, and 0x84 as '{' for
    // both. Its initialisation follows with no line end after it.
    EXPECT_EQ(p.lpt.sent, c.sent);
  }
}

// The answers are 3, 3, 2 and 9. Three rows are printed, a question is asked, then "4" follows.
// The line holding ".page" and the line holding a formfeed each end the page, show the marker and
// ask again, and neither line is printed or shown.
TEST(VorntypeLoop, PausesEveryPageAndAtPageMarkers) {
  for (const char* letter : {"B", "D", "G", "H", "L"}) {
    SCOPED_TRACE(letter);
    Pass p("1\r\n2\r\n3\r\n4\r\nsee .pages\r\n5\r\nx\fy\r\n6\r\n", letter);
    p.options.text_width = 80;
    p.s.keys("3\r", "3\r", "2\r", "9\r");
    EXPECT_EQ(p.run(), 0);
    const std::string q = "MAXIMUM NUMBER OF ROWS PER PAGE (-1 EXITS) (RETURN=60)? ";
    const std::string marker = "Encountered .page break or formfeed";
    EXPECT_EQ(p.screen(), (std::vector<std::string>{q + "3", "1", "2", "3", q + "3", "4", marker,
                                                    q + "2", "5", marker, q + "9", "6",
                                                    "END OF FILE in.txt"}));
    EXPECT_EQ(p.lpt.sent.substr(0, 8), std::string(letter) == "G" ? "1\r\n2\r\n3\r" : "1\r\n2\r\n3\r");
    // Marker lines never reach the printer: neither the word from the .page line nor the y after
    // the formfeed.
    EXPECT_EQ(p.lpt.sent.find("pages"), std::string::npos);
    EXPECT_EQ(p.lpt.sent.find('y'), std::string::npos);
  }
}

// The page limit is checked between lines only. After "1" one row is left, so all three
// 4-character segments of the long line are printed before the question, where -1 ends the pass
// and "2" is never sent.
TEST(VorntypeLoop, LongLineStartedBelowTheLimitIsPrintedWhole) {
  Pass p("1\r\n" + std::string(12, 'x') + "\r\n2\r\n");
  p.options.text_width = 4;
  p.s.keys("2\r", "-1\r");
  EXPECT_EQ(p.run(), 0);
  EXPECT_EQ(p.lpt.sent, "1\r\nxxxx\r\nxxxx\r\nxxxx\r\n" + diconix_reset + "\r\n");
  EXPECT_EQ(p.screen().back(), "EXITED FILE in.txt");
}

// Without a letter and without the printer the default is 18 rows. The formfeed and 0x84 lines are
// shown as they are, not taken as markers.
TEST(VorntypeLoop, NoPrinterLetterShowsOnlyAndKnowsNoMarkers) {
  Pass p("x\fy\r\n\x84\r\n", "");
  p.options.to_printer = false;
  p.s.keys("\r");
  EXPECT_EQ(p.run(), 0);
  EXPECT_EQ(p.lpt.sent, "");
  EXPECT_EQ(p.screen(), (std::vector<std::string>{
                            "MAXIMUM NUMBER OF ROWS PER PAGE (-1 EXITS) (RETURN=18)?", "x\fy", "\x84",
                            "END OF FILE in.txt"}));
}

// Runs ask_rows_per_page alone. 0 asks again, and 10000 and -2 are refused with a bell each.
// Answers above 60 when printing, or 18 when showing, need a confirmation: Return or y accepts,
// and n asks for the rows again.
TEST(VorntypeLoop, RowsQuestion) {
  struct Case {
    const char* name;
    bool to_printer;
    std::string keys;
    int rows;
    long bells;
    bool confirms;
  } cases[] = {
      {"default when printing", true, "\r", 60, 0, false},
      {"default when showing", false, "\r", 18, 0, false},
      {"0 asks again", true, "0\r5\r", 5, 0, false},
      {"more than the limit, confirmed", true, "61\r\r", 61, 0, true},
      {"more than the limit, declined", true, "61\rn\r7\r", 7, 0, true},
      {"above the showing limit", false, "19\ry\r", 19, 0, true},
      {"-1 exits", true, "-1\r", -1, 0, false},
      {"out of range", true, "10000\r-2\r9999\ry\r", 9999, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.text_mode();
    FakePrinter lpt;
    Type type{s.con, lpt};
    s.keys(c.keys);
    int rows = 0;
    EXPECT_EQ(s.run([&] { rows = ask_rows_per_page(type, c.to_printer); }), 0);
    EXPECT_EQ(rows, c.rows);
    // Every scripted key was read, so no answer was left over or missing.
    EXPECT_TRUE(s.platform.keys.empty());
    EXPECT_GE(s.bells(), c.bells);
    // The attribute is left at make_attr(14, 0) after the question, as it is after printer_report
    // in the status tests.
    EXPECT_EQ(s.con.screen().attr(), conkit::make_attr(14, 0));
    // Answers above the limit are confirmed.
    const std::string confirm =
        std::string("MORE THAN ") + (c.to_printer ? "60" : "18") + " ROWS, CONFIRM (n,Y)?";
    bool confirmed = false;
    // rfind at position 0 tests whether a row starts with the confirmation question, whatever
    // answer follows it.
    for (const auto& row : s.rows(1, 20)) confirmed |= row.rfind(confirm, 0) == 0;
    EXPECT_EQ(confirmed, c.confirms);
  }
}

TEST(VorntypeLoop, MinusOneAtTheFirstQuestionPrintsNothing) {
  Pass p("one\r\ntwo\r\n");
  p.s.keys("-1\r");
  EXPECT_EQ(p.run(), 0);
  EXPECT_EQ(p.lpt.sent, diconix_reset + "\r\n");  // the printer is initialised all the same
  EXPECT_EQ(p.screen().back(), "EXITED FILE in.txt");
}

// An empty file ends before the rows question is asked, yet the printer is still reset.
TEST(VorntypeLoop, EmptyFileAsksNothing) {
  Pass p("");
  EXPECT_EQ(p.run(), 0);
  EXPECT_EQ(p.lpt.sent, diconix_reset + "\r\n");
  EXPECT_EQ(p.screen(), std::vector<std::string>{"END OF FILE in.txt"});
}

TEST(VorntypeLoop, CtrlYStopsBeforeTheNextLine) {
  Pass p("one\r\ntwo\r\nthree\r\n");
  p.s.platform.waiting = true;
  p.s.keys("\r", Key{'x', 0}, CtrlY);
  EXPECT_EQ(p.run(), 0);
  // x was read and dropped before the first line, Ctrl-Y before the second.
  EXPECT_EQ(p.lpt.sent, "one\r\n" + diconix_reset + "\r\n");
  // After the Ctrl-Y message the pass ends as an exit, not as the end of the file, and the reset
  // is still sent.
  EXPECT_EQ(p.screen(), (std::vector<std::string>{rows_question, "one",
                                                  "CONTROLLED USER ABORT: CTRL Y PRESSED",
                                                  "EXITED FILE in.txt"}));
  EXPECT_EQ(p.s.bells(), 1);
}

TEST(VorntypeLoop, HpDoubleSpacingAddsAnEmptyRowPerLine) {
  Pass p("abcdefghi\r\nz\r\n", "H");
  p.options.text_width = 3;
  p.type.double_spacing = true;
  p.s.keys("\r");
  EXPECT_EQ(p.run(), 0);
  // Width 3 gives three segments for the first line and one for the second. One empty row follows
  // each source line, not each segment, and the H initialisation and a line end come last.
  EXPECT_EQ(p.lpt.sent, "abc\r\ndef\r\nghi\r\n\r\nz\r\n\r\n\x1b&k0S\x1b&l6D\x1b&d@\x1b(s0B\x1b(10U\r\n");
  EXPECT_FALSE(p.type.double_spacing);  // the new initialisation ended it
}

// failing[2] makes the third write, the c, fail, and the handler's answer decides what follows.
// Return drops c and goes on. ESC ends the file without the reset, though G is still initialised.
TEST(VorntypeLoop, FailedWriteInMidLine) {
  struct Case {
    const char* name;
    std::string letter;
    Key answer;
    std::string sent, last_row;
  } cases[] = {
      {"Return goes on without the failed character", "D", Ret,
       "ab" "d\r\nnext\r\n" + diconix_reset + "\r\n", "END OF FILE in.txt"},
      {"ESC ends the file, no new initialisation", "D", Esc, "ab", "EXITED FILE in.txt"},
      {"ESC with the Gabriele, which is initialised", "G", Esc, "ab\r\x0f\x1b\x1f\r",
       "EXITED FILE in.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pass p("abcd\r\nnext\r\n", c.letter);
    p.lpt.failing[2] = 162;  // the "c"
    p.s.keys("\r", c.answer);
    EXPECT_EQ(p.run(), 0);
    EXPECT_EQ(p.lpt.sent, c.sent);
    auto rows = p.screen();
    EXPECT_EQ(rows.back(), c.last_row);
    // Row 2 names the module that wrote the failing character, and that module follows the printer
    // letter.
    EXPECT_EQ(rows[2], c.letter == "G" ? "Error origin: program module kirjoita_gabriele"
                                       : "Error origin: program module kirjoita_diconix");
  }
}

// The line end is one write here: with the third write failing only "ab" is sent, and ESC in the
// handler exits the file.
TEST(VorntypeLoop, FailedLineEndGoesToTheHandler) {
  Pass p("ab\r\n");
  p.lpt.failing[2] = 160;
  p.s.keys("\r", Esc);
  EXPECT_EQ(p.run(), 0);
  EXPECT_EQ(p.lpt.sent, "ab");
  EXPECT_EQ(p.screen().back(), "EXITED FILE in.txt");
}

// The lone status 0x18 answers the one query before the initialisation, which is then not sent.
// Its report sits between the printed line and the closing row.
TEST(VorntypeLoop, PrinterNotReadyAfterThePass) {
  Pass p("ab\r\n");
  p.lpt.statuses = {0x18};
  p.s.keys("\r");
  EXPECT_EQ(p.run(), 0);
  EXPECT_EQ(p.lpt.sent, "ab\r\n");  // no empty line after the failed initialisation
  auto rows = p.screen();
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[2], "Error prior initializing Diconix, program module alustus_diconix");
  EXPECT_EQ(rows[5], "END OF FILE in.txt");
}

// failing[3] hits the empty row that double spacing adds. A failure there is not passed to the
// handler, so the program stops and s.run returns that code.
TEST(VorntypeLoop, UntestedEmptyLineThatFailsStopsTheProgram) {
  Pass p("ab\r\n", "H");
  p.type.double_spacing = true;
  p.lpt.failing[3] = 162;  // a, b, the line end, then the empty row
  p.s.keys("\r");
  EXPECT_EQ(p.run(), 162);
}

// Each status query first waits 1000 ms, so five queries make the 5000 ms. Two busy and one ready
// query are for a, one for b, and one more past the list comes before the initialisation, which is
// then sent.
TEST(VorntypeLoop, BusyControlWaitsForTheLa50) {
  Pass p("a\r\nb\r\n", "L");
  p.options.busy_control = true;
  p.lpt.statuses = {0x10, 0x10, 0x90, 0x90};
  p.s.keys("\r");
  EXPECT_EQ(p.run(), 0);
  EXPECT_EQ(p.lpt.status_queries, 5);  // three for a, one for b, one to initialise
  EXPECT_EQ(p.s.platform.slept_ms, 5000u);
  EXPECT_EQ(p.lpt.sent, "a\r\nb\r\n\r\x1b[0w\x1b[0z\x1b[0m");
}

// steady 0x10 keeps L busy for every query. The first poll sees it busy, Ctrl-Y ends the wait, and
// the initialisation's query sees it busy too.
TEST(VorntypeLoop, CtrlYWhileTheLa50IsBusy) {
  Pass p("a\r\n", "L");
  p.options.busy_control = true;
  p.lpt.steady = 0x10;
  p.s.platform.waiting = true;
  // x is read and dropped before the line is read; Ctrl-Y is seen while waiting.
  p.s.keys("\r", Key{'x', 0}, CtrlY);
  EXPECT_EQ(p.run(), 0);
  EXPECT_EQ(p.lpt.status_queries, 2);  // one busy poll, then the initialisation
  EXPECT_EQ(p.lpt.sent, "");  // still busy: the initialisation reports it
  EXPECT_EQ(p.screen().back(), "EXITED FILE in.txt");
}

// The 7 ms delay comes before a, b, c and the single blank of the empty line, never before a line
// end. The 1000 ms is the status query before the initialisation.
TEST(VorntypeLoop, DelayBeforeEveryCharacterNotTheLineEnd) {
  Pass p("abc\r\n\r\n");
  p.options.delay = 7;
  p.s.keys("\r");
  EXPECT_EQ(p.run(), 0);
  EXPECT_EQ(p.s.platform.slept_ms, 7u * 4 + 1000);  // four characters, then the initialisation
}

}  // namespace
