// Questions: yes/no, integers, ranges, parsing, and the abort confirmation.
#include <gtest/gtest.h>

#include "conkit/questions.h"
#include "support/script.h"

using namespace testing_kit;
using conkit::ask_integer;
using conkit::ask_integer_in_range;
using conkit::ask_yes_no;
using conkit::parse_integer;

namespace {

// Each test gets a Session in text mode with the window on rows 6 to 24 at full width. Window row
// 1 is then screen row 6, which is where s.row(6) finds the first question.
struct Questions : ::testing::Test {
  Session s;
  void SetUp() override {
    s.text_mode();
    s.con.set_window(1, 6, 80, 24);
  }
};

TEST_F(Questions, YesNoFormsAndRefusals) {
  // One yes/no question per case: the default letter, the keys typed, the answer expected, the
  // bells rung by refused answers and the first question row as drawn.
  struct Case {
    char default_letter;
    std::string typed;  // answers, each ended by Return
    bool result;
    long bells;
    std::string first_row;
  };
  // The default letter is shown uppercase and the other lowercase, so 'n' and 'N' both give
  // "(N,y)". A space default shows "(n,y)" and refuses a bare Return, three times in its case. In
  // the last case " y", "yes", "Y " and "x" each ring a bell (4) before "y" is taken.
  const Case cases[] = {
      {'y', "\r", true, 0, "SAVE (n,Y)? "},
      {'N', "\r", false, 0, "SAVE (N,y)? "},
      {'n', "y\r", true, 0, "SAVE (N,y)? y"},
      {'N', "Y\r", true, 0, "SAVE (N,y)? Y"},
      {'Y', "n\r", false, 0, "SAVE (n,Y)? n"},
      {' ', "\r\r\rn\r", false, 3, "SAVE (n,y)? "},
      {'N', " y\ryes\rY \rx\ry\r", true, 4, "SAVE (N,y)?  y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Setting up again and clearing the window puts each case's question back on row 6, whatever
    // rows the previous case used.
    SetUp();
    s.con.clear_window();
    // All keys are queued before the question, each with scan code 0, and ask_yes_no reads them in
    // order.
    for (char ch : c.typed) s.keys(Key{std::uint8_t(ch), 0});
    // The Session's bell count keeps growing across cases, so only the difference made by this
    // question is compared.
    long bells = s.bells();
    EXPECT_EQ(ask_yes_no(s.con, "SAVE", c.default_letter, 79, 0), c.result);
    EXPECT_EQ(s.bells() - bells, c.bells);
    // The expected row is trimmed of trailing spaces because row() returns the text without them;
    // "SAVE (N,y)? " is compared as "SAVE (N,y)?".
    EXPECT_EQ(s.row(6), c.first_row.substr(0, c.first_row.find_last_not_of(' ') + 1));
  }
  // Refused answers leave the question on the next row each time.
  EXPECT_EQ(s.rows(7, 11), (std::vector<std::string>{"SAVE (N,y)? yes", "SAVE (N,y)? Y",
                                                     "SAVE (N,y)? x", "SAVE (N,y)? y", ""}));
}

// Return alone takes the default named in "(RETURN=-5)". A text that does not parse prints ERROR
// IN INTEGER VALUE on the next row and asks again, and "+12" is taken as 12.
TEST_F(Questions, IntegerDefaultErrorsAndRange) {
  s.keys(Ret);
  EXPECT_EQ(ask_integer(s.con, {}, "LEFT MARGIN", -5), -5);
  EXPECT_EQ(s.row(6), "LEFT MARGIN (RETURN=-5)?");

  s.keys("12a", Ret, "+12", Ret);
  EXPECT_EQ(ask_integer(s.con, {}, "N", 0), 12);
  EXPECT_EQ(s.rows(7, 9), (std::vector<std::string>{"N (RETURN=0)? 12a", "ERROR IN INTEGER VALUE",
                                                    "N (RETURN=0)? +12"}));

  // The default 0 lies outside 1 to 10, so Return is refused like 99. Each refusal rings a bell
  // and prints the limits on their own row, which gives 2 bells before 7 is accepted.
  s.con.clear_window();
  s.keys(Ret, "99", Ret, "7", Ret);
  long bells = s.bells();
  EXPECT_EQ(ask_integer_in_range(s.con, {}, "WIDTH", 1, 10, 0), 7);
  EXPECT_EQ(s.bells() - bells, 2);
  EXPECT_EQ(s.rows(6, 10), (std::vector<std::string>{"WIDTH (RETURN=0)?", "MINIMUM 1 MAXIMUM 10",
                                                     "WIDTH (RETURN=0)? 99", "MINIMUM 1 MAXIMUM 10",
                                                     "WIDTH (RETURN=0)? 7"}));
}

// The IntegerAsk carries a pointer to one recall text shared by every question that uses it. Up
// brings back whatever answer was typed last, valid or not.
TEST_F(Questions, SharedIntegerRecallKeepsEvenInvalidAnswers) {
  conkit::Text recall;
  conkit::IntegerAsk how{0, &recall};
  s.keys("12a", Ret, "3", Ret, Up, Ret);
  EXPECT_EQ(ask_integer(s.con, how, "FIRST", 0), 3);
  // "12a" was refused and "3" typed after it, so the last answer held is "3".
  EXPECT_EQ(recall, "3");
  recall = "12a";  // as left by an invalid answer
  s.keys(Up, Ret, "4", Ret);
  EXPECT_EQ(ask_integer(s.con, how, "SECOND", 9), 4);  // Up brought back 12a, refused
  // With the window at row 6, screen row 5 + where_y() is the cursor's row, so this looks three
  // rows above it.
  EXPECT_EQ(s.row(5 + s.con.where_y() - 3), "SECOND (RETURN=9)? 12a");
  s.keys(Ret);
  // Return takes the default 9, and the recall text records that default as the answer.
  EXPECT_EQ(ask_integer(s.con, how, "THIRD", 9), 9);
  EXPECT_EQ(recall, "9");  // the default taken by Return is the last answer too
}

// An answer is accepted only as one optional sign followed by digits, with no spaces, and only in
// -32768 to 32767. Otherwise the optional is empty. The runs of zeros test the longest text
// accepted for each form.
TEST(ParseInteger, Table) {
  struct Case {
    std::string text;
    std::optional<int> value;
  };
  const Case cases[] = {
      {"0", 0},      {"007", 7},         {"+12", 12},       {"-0", 0},
      {"-32768", -32768}, {"32767", 32767}, {"", {}},        {"1 2", {}},
      {"12a", {}},   {"3-", {}},         {"--3", {}},       {"32768", {}},
      {"-32769", {}}, {"+", {}},         {"-", {}},         {" 1", {}},
      {std::string(38, '0'), 0},         {std::string(39, '0'), {}},
      {"-" + std::string(36, '0'), 0},   {"-" + std::string(37, '0'), {}},
      {"+" + std::string(37, '0'), 0},   {std::string(30, '9'), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_integer(c.text), c.value);
  }
}

// Ctrl-C during a question shows the two abort rows. Tab confirms and ends the program with the
// closing line. Any other key cancels, and the question is asked again with an empty answer on a
// new row.
TEST(ConfirmAbort, TabEndsWithTheClosingLineOtherKeysCancel) {
  Session s;
  s.text_mode();
  // Esc cancels; a cancelled question starts again with an empty answer.
  s.keys("ab", CtrlC, Esc, "y", Ret);
  EXPECT_TRUE(ask_yes_no(s.con, "GO", 'N', 79, 0));
  EXPECT_EQ(s.rows(1, 4), (std::vector<std::string>{"GO (N,y)? ab", "You requested program abort",
                                                    "Press TAB to confirm, any other key to cancel",
                                                    "GO (N,y)? y"}));
  // An extended key cancels and takes its scan code along.
  s.keys(CtrlC, Up, "n", Ret);
  // Up cancels the confirmation, and "n" then answers the restarted question with No.
  EXPECT_FALSE(ask_yes_no(s.con, "GO", 'N', 79, 0));

  // The last argument is the start time in seconds since midnight, 14:03:45.5. At 14:05:09 that is
  // 83.5 seconds earlier, shown as 00:01:23.50. s.run catches the end and returns exit code 0.
  s.keys(CtrlC, Tab);
  set_time(s.platform.clock, 14, 5, 9, 0);
  int code = s.run([&] { ask_yes_no(s.con, "GO", 'N', 79, 14 * 3600 + 3 * 60 + 45.5); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(s.row(s.con.where_y() - 1), " DATE: Sat-29-May-1993 14:05:09   ELAPSED: 00:01:23.50");
  // The closing line ends with a line end here, leaving the cursor at column 1.
  EXPECT_EQ(s.con.where_x(), 1);
}

TEST(ConfirmAbort, KeysTypedEarlierDoNotAnswer) {
  Session s;
  s.text_mode();
  s.keys(CtrlC, "x", Tab);
  // Ctrl-C still opens the confirmation, but "x" is not taken as the cancelling key. Tab confirms,
  // so the closing line lands on row 4, below the question and the two abort rows.
  s.platform.typed_ahead = 2;  // Ctrl-C and x were typed before the question was shown
  EXPECT_EQ(s.run([&] { ask_yes_no(s.con, "GO", 'N', 79, 0); }), 0);
  EXPECT_NE(s.row(4).find("DATE: "), std::string::npos);
}

}  // namespace
