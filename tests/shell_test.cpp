// The program shell: clock texts, command lines, the about header, the passes and
// the closing line; the error interpreter and the run-time library's report.
#include <gtest/gtest.h>

#include "conkit/interpreter.h"
#include "conkit/questions.h"
#include "conkit/shell.h"
#include "support/script.h"

using namespace testing_kit;
using namespace conkit;
using namespace conkit::identity;

namespace {

// The date shows the weekday, the day without a leading zero, the month name in full and the year.
// The time is zero-padded to hours, minutes and seconds and drops the hundredths.
// seconds_since_midnight keeps the hundredths: 23*3600 + 59*60 + 59 + 0.75 = 86399.75.
TEST(Clock, DateAndTimeTexts) {
  Session s;
  s.platform.clock = LocalTime{1993, 12, 1, 3, 9, 5, 7, 99};
  EXPECT_EQ(date_text(s.con), "Wed-1-December-1993");
  EXPECT_EQ(time_text(s.con), "09:05:07");
  s.platform.clock = LocalTime{1994, 1, 3, 1, 0, 0, 0, 0};
  EXPECT_EQ(date_text(s.con), "Mon-3-January-1994");
  EXPECT_EQ(time_text(s.con), "00:00:00");
  EXPECT_DOUBLE_EQ(seconds_since_midnight(s.con), 0);
  set_time(s.platform.clock, 23, 59, 59, 75);
  EXPECT_DOUBLE_EQ(seconds_since_midnight(s.con), 86399.75);
}

// show_elapsed subtracts the start from the clock's time now. When that time is earlier, a day is
// added, so 23:59:59.75 to 00:00:00.50 gives 0.75 seconds. The last case, 0.01 to 86399.99, gives
// 23:59:59.98.
TEST(Clock, Elapsed) {
  struct Case {
    int start[4], end[4];
    std::string shown;
  };
  const Case cases[] = {
      {{23, 59, 59, 75}, {0, 0, 0, 50}, "ELAPSED: 00:00:00.75"},  // past midnight
      {{10, 0, 0, 0}, {10, 0, 0, 0}, "ELAPSED: 00:00:00.00"},
      {{14, 3, 45, 64}, {14, 5, 9, 9}, "ELAPSED: 00:01:23.45"},
      {{0, 0, 0, 1}, {23, 59, 59, 99}, "ELAPSED: 23:59:59.98"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Session s;
    s.text_mode();
    set_time(s.platform.clock, c.start[0], c.start[1], c.start[2], c.start[3]);
    double start = seconds_since_midnight(s.con);
    set_time(s.platform.clock, c.end[0], c.end[1], c.end[2], c.end[3]);
    show_elapsed(s.con, start);
    EXPECT_EQ(s.row(1), c.shown);
  }
}

// A start 83.45 seconds before now shows 00:01:23.45. With false the cursor stays on row 1 just
// after the text. With true it moves to column 1 of the next row.
TEST(Clock, ClosingLineWithAndWithoutLineEnd) {
  Session s;
  s.text_mode();
  set_time(s.platform.clock, 14, 5, 9, 0);
  write_closing_line(s.con, seconds_since_midnight(s.con) - 83.45, false);
  EXPECT_EQ(s.row(1), " DATE: Sat-29-May-1993 14:05:09   ELAPSED: 00:01:23.45");
  EXPECT_EQ(s.con.where_y(), 1);
  EXPECT_EQ(s.con.where_x(), 55);
  s.con.gotoxy(1, 2);
  write_closing_line(s.con, seconds_since_midnight(s.con), true);
  EXPECT_EQ(s.con.where_y(), 3);
  EXPECT_EQ(s.con.where_x(), 1);
}

// single_name takes at most one argument, and two give usage; "/x" is still a name. For
// input_and_output, "?" asks for help only when it stands alone. The skip_switches forms drop
// arguments beginning with "/" before counting, and skip_switches_input keeps only the first name.
// Names are converted from UTF-8 to code page 437 and cut to 255 characters.
TEST(CommandLine, Forms) {
  using K = CommandLine::Kind;
  struct Case {
    ArgForm form;
    std::vector<std::string> args;
    K kind;
    std::string input, output;
  };
  const Case cases[] = {
      {ArgForm::single_name, {}, K::names, "", ""},
      {ArgForm::single_name, {"?"}, K::help, "", ""},
      {ArgForm::single_name, {"in.txt"}, K::names, "in.txt", ""},
      {ArgForm::single_name, {"a", "b"}, K::usage, "", ""},
      {ArgForm::single_name, {"/x"}, K::names, "/x", ""},
      {ArgForm::input_and_output, {"?"}, K::help, "", ""},
      {ArgForm::input_and_output, {"a", "b"}, K::names, "a", "b"},
      {ArgForm::input_and_output, {"?", "b"}, K::names, "?", "b"},
      {ArgForm::input_and_output, {"a", "b", "c"}, K::usage, "", ""},
      {ArgForm::skip_switches_input_output, {"a", "b", "c"}, K::names, "a", "b"},
      {ArgForm::skip_switches_input_output, {"/X", "IN.TXT"}, K::names, "IN.TXT", ""},
      {ArgForm::skip_switches_input_output, {"IN.TXT", "?"}, K::names, "IN.TXT", "?"},
      {ArgForm::skip_switches_input_output, {"/a", "?", "/b"}, K::help, "", ""},
      {ArgForm::skip_switches_input, {"?"}, K::help, "", ""},
      {ArgForm::skip_switches_input, {"/q", "in", "out"}, K::names, "in", ""},
      {ArgForm::single_name, {"s\xc3\xb6k.txt"}, K::names, "s\x94k.txt", ""},  // UTF-8 to 437
      {ArgForm::single_name, {std::string(300, 'a')}, K::names, std::string(255, 'a'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CommandLine cl = read_command_line(c.args, c.form);
    EXPECT_EQ(cl.kind, c.kind);
    EXPECT_EQ(cl.input, c.input);
    EXPECT_EQ(cl.output, c.output);
  }
}

// For each identity the title row starts with the title and version, ends with the date and fits
// in 80 columns. The header's last row is row 2 + maker_lines. It is 80 copies of code 0xCD unless
// the identity gives its own row. The working window starts just below, with the cursor at its top
// left.
TEST(AboutHeader, RowsAndWorkingWindow) {
  for (const Identity* id : {&vornswap, &vorntype, &vorncrop}) {
    SCOPED_TRACE(std::string(id->title));
    Session s;
    start_screen(s.con, *id);
    std::string title = s.row(1);
    EXPECT_EQ(title.rfind(std::string(id->title) + ", Ver " + std::string(id->version) + ", ", 0), 0u);
    EXPECT_EQ(title.substr(title.size() - id->date.size()), id->date);
    EXPECT_LE(title.size(), 80u);
    int last = 2 + id->maker_lines;
    std::string address = s.row(last - 1);
    EXPECT_NE(address.find(std::string(20, ' ') + "Faults: " + std::string(contact())),
              std::string::npos);
    EXPECT_EQ(s.row(last), id->last_header_row.empty() ? std::string(80, '\xCD')
                                                        : std::string(id->last_header_row));
    EXPECT_EQ(s.con.screen().window_top(), last + 1);
    EXPECT_EQ(s.con.where_x(), 1);
    EXPECT_EQ(s.con.where_y(), 1);
    EXPECT_EQ(s.con.screen().grid().at(0, 0).attr, make_attr(14, 0));
  }
}

// The heading is only in the console until present() sends it to the platform's output, whose
// first line is checked.
TEST(AboutHeader, HelpHeading) {
  Session s;
  write_help_heading(s.con, vornswap);
  s.con.present();
  EXPECT_EQ(s.platform.out.substr(0, s.platform.out.find('\n')),
            "VORN SWAPper, VORN text tools, (Ver. 2.3) 29-May-93");
}

// A pass loop whose passes report the given results; returns the AGAIN rows.
struct PassRun {
  // The exit code that s.run returned when the program ended.
  int code;
  // Seven rows of the working window, from its top row.
  std::vector<std::string> rows;
  // How many passes ran; results needs an entry for each of them.
  int passes;
};

// Answers are queued before the program starts, and s.run catches the program's end. Pass N writes
// "pass N" and returns results[N].
PassRun run_passes_with(const Identity& id, std::vector<bool> results, std::vector<Key> answers) {
  Session s;
  for (Key k : answers) s.keys(k);
  int passes = 0;
  int code = s.run([&] {
    start_screen(s.con, id);
    run_passes(s.con, id, 0, [&] {
      s.con.writeln("pass " + std::to_string(passes));
      return bool(results[std::size_t(passes++)]);
    });
  });
  // window_top is the identity's first working row, where the first pass writes.
  int top = id.window_top;
  return {code, s.rows(top, top + 6), passes};
}

// The AGAIN default is Y after a refused pass and N after a good one. Return after pass 0
// (refused) starts pass 1, and Return after pass 1 (good) ends with the closing line.
TEST(Passes, AgainDefaultsFollowThePass) {
  Key no{'n', 0};
  // A refused pass: Return starts again. A good pass: Return ends.
  PassRun r = run_passes_with(vornspan, {false, true}, {Ret, Ret});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.passes, 2);
  EXPECT_EQ(r.rows[0], "pass 0");
  EXPECT_EQ(r.rows[1], "AGAIN (from beginning) (n,Y)?");
  EXPECT_EQ(r.rows[2], "pass 1");
  EXPECT_EQ(r.rows[3], "AGAIN (from beginning) (N,y)?");
  EXPECT_EQ(r.rows[4].rfind(" DATE: ", 0), 0u);

  // VORNTYPE clears after a good pass only; VORNLEAF before every new pass.
  r = run_passes_with(vorntype, {true, false, true}, {Key{'y', 0}, Ret, Ret, no, Ret});
  // The good pass 0 is cleared away, so pass 1 is on the top row. The refused pass 1 is not
  // cleared, so pass 2 follows below its AGAIN row.
  EXPECT_EQ(r.rows[0], "pass 1");
  EXPECT_EQ(r.rows[2], "pass 2");
  // VORNLEAF clears before pass 1 even though pass 0 was refused.
  r = run_passes_with(vornleaf, {false, true}, {Ret, no, Ret});
  EXPECT_EQ(r.rows[0], "pass 1");
}

TEST(Passes, ClosingLineEndsItsLineOnlyWhereTheProgramDoes) {
  for (const Identity* id : {&vornspan, &vornseg}) {
    Session s;
    s.keys(Ret);
    s.run([&] {
      start_screen(s.con, *id);
      run_passes(s.con, *id, 0, [] { return true; });
    });
    // closing_line_end decides whether the closing line ends its line, which leaves the cursor at
    // column 1.
    EXPECT_EQ(s.con.where_x() == 1, id->closing_line_end);
  }
}

// Known error numbers get their own interpretation, and every other number gets the same fallback
// text. The half-written line is ended first, and the report follows from row 2.
TEST(Interpreter, ExplainsTheErrorAndEndsQuietly) {
  struct Case {
    int number;
    std::string text;
  };
  const Case cases[] = {{2, "File not found"},
                        {101, "Disk write error"},
                        {207, "Invalid floating point opertion"},
                        {7, "Error interpretation not on the ZAKLO list"},
                        {99, "Error interpretation not on the ZAKLO list"},
                        {300, "Error interpretation not on the ZAKLO list"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    Session s;
    s.text_mode();
    install_error_interpreter(s.con);
    s.con.write("half a line");
    // s.run catches the thrown ProgramEnd and returns the code the process would exit with.
    int code = s.run([&] { throw ProgramEnd{c.number, ErrorAddress{0, 0x1A5}}; });
    // Explained and cleared: the exit handlers leave exit code 0, and the process
    // still tells its caller the error's number.
    EXPECT_EQ(s.con.run().exit_code, 0);
    EXPECT_FALSE(s.con.run().error);
    EXPECT_EQ(code, c.number);
    EXPECT_EQ(s.rows(1, 9),
              (std::vector<std::string>{
                  "half a line", "A runtime error number " + std::to_string(c.number) + " has occurred",
                  "Interpretation: " + c.text, "The error address is 0000:01A5", "",
                  "If this error is unexpected, please report by email to " + std::string(contact()),
                  "A detailed description of the circumstances would be appreciated", "", ""}));
  }
}

// An exit handler set before install_error_interpreter is chained. On an orderly end it runs once,
// nothing is written, and exit_proc is left empty afterwards.
TEST(Interpreter, ChainRunsThePreviousHandlerAndWritesNothingOnOrderlyEnds) {
  Session s;
  s.text_mode();
  int earlier = 0;
  s.con.run().exit_proc = [&] { ++earlier; };
  install_error_interpreter(s.con);
  EXPECT_EQ(s.run([] { end_program(Outcome::done); }), 0);
  EXPECT_EQ(earlier, 1);
  EXPECT_EQ(s.row(1), "");
  EXPECT_FALSE(s.con.run().exit_proc);
}

TEST(RuntimeReport, WithoutInterpreterTheLibraryReportsAndExits) {
  Session s;
  s.text_mode();
  s.con.write("Wait ");
  int line = 0;
  int code = s.run([&] {
    // The report shows this source line number as the offset of the error address, in four hex
    // digits.
    line = __LINE__ + 1;
    raise_runtime_error(2);
  });
  EXPECT_EQ(code, 2);
  ErrorAddress a = address_of();
  char expected[64];
  // The segment comes from address_of(), and the report lands on row 2 because the partial "Wait "
  // line is ended first.
  std::snprintf(expected, sizeof expected, "Runtime error 2 at %04X:%04X.", a.segment, line);
  EXPECT_EQ(s.row(2), expected);
}

TEST(RuntimeReport, TeletypeTranscriptAndPlainOutput) {
  // A Session built with true keeps a teletype transcript. Lines written before text_mode go
  // plainly to standard output, and screen text follows in UTF-8, with 0x84 as its glyph and the
  // partial line ended before the report.
  Session s(true);
  s.con.writeln("help first");  // before the screen: plain standard output
  s.text_mode();
  s.con.write("on screen \x84");
  EXPECT_EQ(s.run([] { raise_runtime_error(101); }), 101);
  std::string out = s.platform.out;
  EXPECT_EQ(out.substr(0, out.find("Runtime")),
            "help first\non screen \xc3\xa4\n");
  EXPECT_EQ(out.back(), '\n');
}

}  // namespace
