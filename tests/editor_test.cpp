// The line editor: every key of its table, the snapshot and recall rules, the
// cursor shapes and the prompt-too-long ends.
#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "conkit/editor.h"
#include "support/script.h"

using namespace testing_kit;
using conkit::EDREADLN;
using conkit::EDREADLN_WITH_DEFAULT;

namespace {

using Step = std::variant<std::string, Key>;

// One row of the key table: the keys are queued, Return is added, then the editor runs once with
// this prompt, recall text and optional default.
struct EdCase {
  const char* name;
  std::string prompt, recall;
  std::optional<std::string> initial;
  std::vector<Step> keys;  // Return follows
  std::string answer;      // returned
  int cursor;              // column while the Return key was awaited
  // Bells the editor rang during this case alone, not counted since the session began.
  long bells;
  std::string row = "";    // the editor's row then; empty: prompt + answer
};

// Used with the width 79 passed below, 79 - 17 leaves 62 columns for the answer, so a full answer
// ends in column 79 and the cursor behind it sits in column 80.
const std::string p17 = "INPUT FILE NAME? ";  // 17 characters: the answer holds 62

struct Editor : ::testing::Test {
  Session s;
  void SetUp() override {
    s.text_mode();
    // The window starts on screen row 6, so window row y is screen row 5 + y in the row checks
    // below.
    s.con.set_window(1, 6, 80, 24);
  }
  // Strings go in as typed characters and Keys as single presses, in the order given, so a step
  // list reads like the user's keystrokes.
  void add(const std::vector<Step>& keys) {
    for (const auto& k : keys) {
      if (auto t = std::get_if<std::string>(&k)) s.platform.type(*t);
      else s.platform.press(std::get<Key>(k));
    }
  }
};

TEST_F(Editor, KeyTable) {
  // Exactly as long as p17 allows: one more character must beep and be refused.
  const std::string full(62, 'x');
  const EdCase cases[] = {
      {"plain typing", "NAME? ", "", {}, {std::string("abc")}, "abc", 10, 0},
      {"insert before", "NAME? ", "", {}, {std::string("ac"), Left, std::string("b")}, "abc", 9, 0},
      {"overwrite", "NAME? ", "", {}, {std::string("abc"), Home, Ins, std::string("X")}, "Xbc", 8, 0},
      {"overwrite appends at end", "NAME? ", "", {}, {std::string("ab"), Ins, std::string("c")}, "abc", 10, 0},
      {"answer holds 62", p17, "", {}, {full, std::string("y")}, full, 80, 1},
      {"full refuses in overwrite", p17, "", {}, {full, Ins, std::string("y")}, full, 80, 1},
      {"full refuses inside", p17, "", {}, {full, Home, std::string("y")}, full, 18, 1},
      {"right stops at edit width", p17, "", {}, {full, Home, Right, Right, End, Left, Right, Right}, full, 79, 0},
      {"end goes behind a full answer", p17, "", {}, {full, Home, End}, full, 80, 0},
      {"right stops behind the answer", "NAME? ", "", {}, {std::string("ab"), Home, Right, Right, Right}, "ab", 9, 0},
      {"left stops at start", "NAME? ", "", {}, {std::string("a"), Left, Left, Left}, "a", 7, 0},
      {"up brings the recall text", "NAME? ", "earlier", {}, {Up}, "earlier", 14, 0},
      {"up with empty recall beeps", "NAME? ", "", {}, {Up}, "", 7, 1},
      {"up takes what fits", p17, std::string(70, 'r'), {}, {Up}, std::string(62, 'r'), 80, 0},
      {"esc before any edit keeps recall", "NAME? ", "old", {}, {Esc, Up}, "old", 10, 0},
      {"esc after typing makes it the recall", "NAME? ", "old", {}, {std::string("abc"), Esc, Up}, "abc", 10, 0},
      {"second esc empties the recall", "NAME? ", "old", {}, {std::string("abc"), Esc, Esc, Up}, "", 7, 1},
      {"backspace", "NAME? ", "", {}, {std::string("abc"), Left, Bs}, "ac", 8, 0},
      {"backspace at start changes nothing", "NAME? ", "", {}, {std::string("ab"), Home, Bs}, "ab", 7, 0},
      {"del under the cursor", "NAME? ", "", {}, {std::string("abc"), Home, Del}, "bc", 7, 0},
      {"del behind the end changes nothing", "NAME? ", "", {}, {std::string("ab"), Del}, "ab", 9, 0},
      {"tab and 255 beep", "NAME? ", "", {}, {Tab, Key{255, 0}, Key{1, 0}}, "", 7, 3},
      {"other extended keys beep", "NAME? ", "", {}, {F1, conkit::ext(0)}, "", 7, 2},
      {"default kept on return", "NAME? ", "", "in.txt", {}, "in.txt", 7, 0},
      {"default: typing goes in front", "NAME? ", "", "in.txt", {std::string("a")}, "ain.txt", 8, 0},
      {"default: end then append", "NAME? ", "", "in", {End, std::string(".x")}, "in.x", 11, 0},
      {"answers keep blanks and case", "NAME? ", "", {}, {std::string(" Ab ")}, " Ab ", 11, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs again for each case, so every case starts in text mode with the same window, and
    // not where the previous case left the cursor.
    SetUp();
    // Drops any key an earlier case left queued, so only this case's keys reach the editor.
    s.platform.keys.clear();
    add(c.keys);
    s.platform.press(Ret);
    // Taken before the call, so the difference below counts only this case's bells.
    long bells = s.bells();
    // The row the editor asks on; Return must leave the cursor in column 1 of the next row.
    int row = s.con.where_y();
    // For example, "plain typing" shows "NAME? " (6 columns) plus "abc", so the cursor waits in
    // column 10 for Return.
    auto r = c.initial ? EDREADLN_WITH_DEFAULT(s.con, c.prompt, c.recall, *c.initial, 79)
                       : EDREADLN(s.con, c.prompt, c.recall, 79);
    EXPECT_FALSE(r.abort);
    EXPECT_EQ(r.answer, c.answer);
    EXPECT_EQ(s.platform.cursor_x, c.cursor);
    EXPECT_EQ(s.bells() - bells, c.bells);
    std::string shown = c.row.empty() ? c.prompt + c.answer : c.row;
    // Trailing blanks are dropped from the expected row, so " Ab " is compared as "NAME?  Ab"; an
    // all-blank row becomes empty because npos + 1 is 0.
    EXPECT_EQ(s.row(5 + row), shown.substr(0, shown.find_last_not_of(' ') + 1));
    EXPECT_EQ(s.con.where_y(), row + 1);  // Return ends the line
    EXPECT_EQ(s.con.where_x(), 1);
  }
}

TEST_F(Editor, CtrlCAbortsOnTheSameRow) {
  s.keys("abc", CtrlC);
  s.con.gotoxy(1, 4);
  // Ctrl-C ends the line without the new line that Return gives, so the cursor stays on row 4.
  auto r = EDREADLN(s.con, "NAME? ", "", 79);
  EXPECT_TRUE(r.abort);
  EXPECT_EQ(r.answer, "");
  EXPECT_EQ(s.con.where_y(), 4);
}

TEST_F(Editor, InsertIsABlockOverwriteTheEntryShape) {
  const conkit::CursorShape entry{6, 7}, block{3, 7};
  s.con.set_cursor_shape(entry);
  s.keys("a", Ins, Ret);
  // Only the shapes set by this call are recorded, not the one set by set_cursor_shape above.
  s.platform.shapes.clear();
  EDREADLN(s.con, "X? ", "", 79);
  // Frames as the keys a, Ins and Return were awaited.
  EXPECT_EQ(s.platform.shapes, (std::vector<conkit::CursorShape>{block, block, entry}));
  EXPECT_TRUE(block.block());
  EXPECT_FALSE(entry.block());
  EXPECT_EQ(s.con.cursor_shape(), entry);

  s.keys(Ins, CtrlC);  // an abort restores the entry shape too
  EDREADLN(s.con, "X? ", "", 79);
  EXPECT_EQ(s.con.cursor_shape(), entry);
}

TEST_F(Editor, PromptTooLongEndsTheProgram) {
  struct Case {
    std::string prompt, initial;
    bool with_default;
    conkit::EditorName name;
    std::string message;
  };
  const Case cases[] = {
      {std::string(79, 'p'), "", false, conkit::EditorName::edreabln,
       "Out of range error during EDREABLN, Prompt too long"},
      {std::string(79, 'p'), "", false, conkit::EditorName::edreadln,
       "Out of range error during EDREADLN, Prompt too long"},
      {std::string(70, 'p'), "123456789", true, conkit::EditorName::edreabln,
       "Out of range error during EDREABLN, Prompt + default too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Session t;
    t.text_mode();
    // run returns the program's exit code, so an editor that ends the program can be tested
    // without ending the test.
    int code = t.run([&] {
      if (c.with_default) EDREADLN_WITH_DEFAULT(t.con, c.prompt, "", c.initial, 79, c.name);
      else EDREADLN(t.con, c.prompt, "", 79, c.name);
    });
    EXPECT_EQ(code, 1);  // the program could not ask: a failure
    EXPECT_EQ(t.row(1), c.message);
    // The report comes with one bell.
    EXPECT_EQ(t.bells(), 1);
  }
  // One shorter fits: 78 characters of prompt leave one column for the answer.
  Session t;
  t.text_mode();
  t.keys("ab", Ret);
  // With 78 columns of prompt, "a" takes the last column and "b" is refused with a bell, so the
  // answer is "a".
  EXPECT_EQ(EDREADLN(t.con, std::string(78, 'p'), "", 79).answer, "a");
  EXPECT_EQ(t.bells(), 1);
}

TEST(EditorTeletype, TranscriptHasTheRowOnceAndEndOfInput) {
  // Teletype mode: every row is written once to the transcript in platform.out.
  Session s(true);
  s.text_mode();
  // The second EDREADLN gets only "half" before the keys run out, with no Return to end it.
  s.keys("abc", Left, Bs, "X", Ret, "half");
  int code = s.run([&] {
    EDREADLN(s.con, "NAME? ", "", 79);
    EDREADLN(s.con, "NEXT? ", "", 79);
  });
  EXPECT_EQ(code, 1);
  // The edits leave no trace: "abc", Left, Bs deletes the b, and X goes in its place, so the
  // transcript holds only the finished row "aXc".
  EXPECT_EQ(s.platform.out, "NAME? aXc\nNEXT? half\nEND OF KEYBOARD INPUT\n");
}

// The row the editor was asking on stays as it stands when the keys end, wherever the
// cursor is on it: in column 1 too (no prompt, the cursor moved home), the end of
// input starts a line of its own. An empty row is no line to keep.
TEST(EditorTeletype, EndOfInputKeepsTheRowWithTheCursorInColumnOne) {
  struct Case {
    const char* name;
    std::string prompt;
    std::vector<Step> keys;
    std::string out;        // the transcript
    std::string row3, row4;  // the screen: the editor's row and the one below
  };
  // With nothing typed and no prompt, row 3 is empty, so the end message is written on row 3
  // itself and not below it.
  const Case cases[] = {
      {"no prompt, cursor home", "", {std::string("half"), Home}, "half\nEND OF KEYBOARD INPUT\n",
       "half", "END OF KEYBOARD INPUT"},
      {"no prompt, cursor behind", "", {std::string("half")}, "half\nEND OF KEYBOARD INPUT\n", "half",
       "END OF KEYBOARD INPUT"},
      {"a prompt, cursor home", "NAME? ", {std::string("half"), Home},
       "NAME? half\nEND OF KEYBOARD INPUT\n", "NAME? half", "END OF KEYBOARD INPUT"},
      {"no prompt, nothing typed", "", {}, "END OF KEYBOARD INPUT\n", "END OF KEYBOARD INPUT", ""},
  };
  for (const auto& c : cases) {
    // Both modes must leave the same screen; the transcript exists only in teletype mode, so only
    // that mode checks it.
    for (bool teletype : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (teletype ? ", teletype" : ", terminal"));
      Session s(teletype);
      s.text_mode();
      for (const auto& k : c.keys) {
        if (auto t = std::get_if<std::string>(&k)) s.platform.type(*t);
        else s.platform.press(std::get<Key>(k));
      }
      int code = s.run([&] {
        // The editor asks on row 3, so row 4 is where the end-of-input message goes when the row
        // is kept.
        s.con.gotoxy(1, 3);
        EDREADLN(s.con, c.prompt, "", 79);
      });
      EXPECT_EQ(code, 1);
      if (teletype) {
        EXPECT_EQ(s.platform.out, c.out);
      }
      EXPECT_EQ(s.row(3), c.row3);
      EXPECT_EQ(s.row(4), c.row4);
    }
  }
}

}  // namespace
