// The directory listing: the mask question and its default, the split of a mask,
// entries in five 15-column cells with attribute letters, pauses and the totals,
// on real directories.
#include "conkit/listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "conkit/grid.h"
#include "support/script.h"
#include "support/tempdir.h"

using namespace testing_kit;
using namespace conkit;

namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::string>;

// The question printed before each mask is asked; tests find "Enter 0 " in it to locate the eight
// columns drawn in the key colours.
const std::string mask_line = "Enter a directory mask, e.g. *.* (Enter 0 to exit directory)";

// An entry's 15-column cell.
std::string cell(const std::string& text) { return text + std::string(15 - text.size(), ' '); }

// Five or fewer cells as the screen row shows them (trailing blanks trimmed).
std::string row_of(std::initializer_list<std::string> texts) {
  // Pads each text to 15 columns, so every text here is at most 15 characters, as the longest,
  // "ABCDEF~1.TXTdhr", is.
  std::string r;
  for (const auto& t : texts) r += cell(t);
  // Trims trailing blanks; for a row that is all blanks, npos + 1 wraps to 0 and the result is
  // empty.
  return r.substr(0, r.find_last_not_of(' ') + 1);
}

// The rows a long text takes in an 80-column window.
Rows wrapped(const std::string& text) {
  Rows rows;
  // A 170-character text gives rows of 80, 80 and 10 characters; an empty text gives no rows.
  for (std::size_t i = 0; i < text.size(); i += 80) rows.push_back(text.substr(i, 80));
  return rows;
}

// The totals line: the counts, and the free-space part with the size of the file
// system that holds linux_dir (the free bytes change as others write; they are only
// checked to be a number no larger than the size).
void expect_totals(const std::string& row, int files, int directories, const std::string& linux_dir) {
  char counts[64];
  // Files are right-aligned in four columns: 1 file and 4 directories give "   1 files, 4
  // directories".
  std::snprintf(counts, sizeof counts, "%4d files, %d directories", files, directories);
  // An empty directory stands for an invalid drive, whose totals line has only the counts.
  if (linux_dir.empty()) {
    EXPECT_EQ(row, counts);
    return;
  }
  struct statvfs st {};
  ASSERT_EQ(::statvfs(linux_dir.c_str(), &st), 0);
  // Blocks times fragment size is taken in 64 bits, so large file systems do not overflow the
  // product.
  const auto total = std::uint64_t(st.f_blocks) * st.f_frsize;
  std::smatch m;
  // The counts text holds no regex metacharacters, so it can be spliced into the pattern as is.
  ASSERT_TRUE(std::regex_match(row, m, std::regex(std::string(counts) +
                                                  ", ([0-9]+) bytes free of ([0-9]+) on C:")))
      << row;
  EXPECT_EQ(m[2].str(), std::to_string(total));
  EXPECT_LE(std::stoull(m[1].str()), total);
}

struct Listing : ::testing::Test {
  Session s;
  TempDir tmp;
  // Passed by reference to directory_listing, which reads it as the default and may replace it
  // with an answer.
  Text mask;  // the program's default mask

  void SetUp() override {
    s.text_mode();
    // The window starts at screen row 6, so the first question is on row 6 and its echoed answer
    // on row 7.
    s.con.set_window(1, 6, 80, 24);
  }
  void list(int pause_count = 80, ListingColours colours = {}) {
    directory_listing(s.con, pause_count, colours, 79, 0, mask);
  }
};

// ---- What a listing shows ----

TEST_F(Listing, EntriesInFiveColumnsWithLettersAndTotals) {
  write_file(tmp / "LETTER.TXT", "abc");
  write_file(tmp / "long file name.text");
  write_file(tmp / "smörgås.txt");
  write_file(tmp / ".profile");
  fs::create_directory(tmp / "sub");
  WorkingDirectory cwd(tmp.path());

  // The empty first answer lists with "*.*"; "0" then ends the dialogue.
  s.keys(Ret, "0", Ret);
  list();
  const Text here = tmp.dos();
  // Long names get 8.3 forms with "~1", the dot-name is hidden ("h"), and "smörgås" is upper-cased
  // into code page 437 bytes.
  EXPECT_EQ(s.rows(6, 10), (Rows{mask_line, "?", "Directory using mask " + here + "*.*",
                                 row_of({".d", "..d", "LETTER.TXT", "LONGFI~1.TEX", "PROFIL~1h"}),
                                 row_of({"SM\x99RG\x8FS.TXT", "SUBd"})}));
  // Four files; three directories: ".", ".." and "sub".
  expect_totals(s.row(11), 4, 3, tmp.path());
  EXPECT_EQ(s.rows(12, 14), (Rows{mask_line, "? 0", ""}));
  EXPECT_EQ(s.bells(), 0);
}

TEST_F(Listing, KeyTextInTheKeyColoursTheRestInTheNormalPair) {
  s.keys("0", Ret);
  // The caller's colours remain before the key text, "Enter 0 " takes 15 on 4, and 7 on 1 follows
  // it.
  list(80, ListingColours{7, 1, 15, 4});
  const auto& grid = s.con.screen().grid();
  const std::size_t key = mask_line.find("Enter 0 ");
  for (std::size_t x = 0; x < mask_line.size(); ++x) {
    SCOPED_TRACE("column " + std::to_string(x + 1));
    bool in_key = x >= key && x < key + 8;
    // Before the key text the colours the caller had, after it the normal pair.
    int fg = in_key ? 15 : x < key ? 14 : 7, bg = in_key ? 4 : x < key ? 0 : 1;
    // Grid rows count from 0, so row index 5 is the question's screen row 6.
    EXPECT_EQ(grid.at(int(x), 5).attr, make_attr(fg, bg));
  }
}

TEST_F(Listing, ProgramColoursMarkEnterZeroBlackOnGreen) {
  s.keys("0", Ret);
  list();
  const auto& grid = s.con.screen().grid();
  const int key = int(mask_line.find("Enter 0 "));
  EXPECT_EQ(grid.at(key - 1, 5).attr, make_attr(14, 0));
  for (int x = key; x < key + 8; ++x) EXPECT_EQ(grid.at(x, 5).attr, make_attr(0, 2)) << x;
  EXPECT_EQ(grid.at(key + 8, 5).attr, make_attr(14, 0));
  // After the listing the screen attribute is back to the caller's 14 on 0.
  EXPECT_EQ(s.con.screen().attr(), make_attr(14, 0));
}

TEST_F(Listing, ReadOnlyAndHiddenLettersAsAnOrdinaryUser) {
  ::chmod(tmp.path().c_str(), 0755);
  write_file(tmp / ".io.sys");
  ::chmod((tmp / ".io.sys").c_str(), 0444);
  fs::create_directory(tmp / ".abcdefgh.txt");  // hidden read-only directory: 15 characters
  fs::create_directory(tmp / "free");
  ::chmod((tmp / "free").c_str(), 0777);
  // Returns the two rows as text, or nothing when the switch of user fails, which skips the test.
  auto shown = as_ordinary_user([&] {
    WorkingDirectory cwd(tmp.path());
    Session t;
    t.text_mode();
    Text m;
    t.keys("*.*", Ret, "0", Ret);
    directory_listing(t.con, 80, {}, 79, 0, m);
    // A new Session's window starts at row 1: question, echo, heading, then the entries on row 4
    // and the totals on row 5.
    return t.row(4) + "\n" + t.row(5);
  });
  if (!shown) GTEST_SKIP() << "cannot run as an ordinary user";
  // The directory belongs to root, so "." is read-only for nobody; /tmp is not.
  const std::string entries =
      row_of({".dr", "..d", "ABCDEF~1.TXTdhr", "FREEd", "IO~1.SYShr"});
  EXPECT_EQ(shown->substr(0, shown->find('\n')), entries);
  // Only the counts are compared; the free-space part that follows varies.
  EXPECT_EQ(shown->substr(shown->find('\n') + 1, 27), "   1 files, 4 directories, ");
}

TEST_F(Listing, ExactlyFiveEntriesLeaveNoEmptyRow) {
  for (auto name : {"A", "B", "C"}) write_file(tmp / name);
  WorkingDirectory cwd(tmp.path());
  s.keys(Ret, "0", Ret);
  list();
  // Five entries fill row 9 exactly, and the totals come straight after on row 10.
  EXPECT_EQ(s.row(9), row_of({".d", "..d", "A", "B", "C"}));
  expect_totals(s.row(10), 3, 2, tmp.path());
}

TEST_F(Listing, ThePauseCountEndsARowAndWaitsForReturn) {
  // 78 files, "." and "..": the 80th entry ends its row, then the pause.
  for (int i = 0; i < 78; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.TXT", i);
    write_file(tmp / name);
  }
  WorkingDirectory cwd(tmp.path());
  s.con.set_window(1, 1, 80, 25);
  s.keys(Ret, "typed", Ret, "0", Ret);
  // 80 entries fill rows 4 to 19, five to a row; the 80th ends its row, and the pause on row 20
  // echoes "typed" before its Return.
  list(80);
  EXPECT_EQ(s.row(3), "Directory using mask " + tmp.dos() + "*.*");
  EXPECT_EQ(s.row(4), row_of({".d", "..d", "F00.TXT", "F01.TXT", "F02.TXT"}));
  EXPECT_EQ(s.row(19), row_of({"F73.TXT", "F74.TXT", "F75.TXT", "F76.TXT", "F77.TXT"}));
  EXPECT_EQ(s.row(20), "Return to continue typed");
  expect_totals(s.row(21), 78, 2, tmp.path());
  EXPECT_EQ(s.row(22), mask_line);
}

TEST_F(Listing, ASmallPauseCountPausesWhereverItFalls) {
  for (auto name : {"A", "B", "C", "D", "E"}) write_file(tmp / name);
  WorkingDirectory cwd(tmp.path());
  s.keys(Ret, "x", Ret, Ret, "0", Ret);
  // With a count of 3 the pause follows ".", ".." and "A" on their row. The row count still runs
  // on from those entries, so "B" and "C" complete five and end row 10. "D", the sixth entry,
  // pauses again, and "E" goes alone on row 12.
  list(3);
  EXPECT_EQ(s.rows(9, 12),
            (Rows{cell(".d") + cell("..d") + cell("A") + "Return to continue x",
                  row_of({"B", "C"}), cell("D") + "Return to continue", "E"}));
  expect_totals(s.row(13), 5, 2, tmp.path());
}

TEST_F(Listing, MasksThatFindNothing) {
  write_file(tmp / "LETTER.TXT");
  WorkingDirectory cwd(tmp.path());
  struct Case {
    std::string typed, shown_mask;
    bool valid_drive;
  };
  const Case cases[] = {
      {"*.xyz", tmp.dos() + "*.XYZ", true},
      {"nodir\\*.*", tmp.dos() + "NODIR\\*.*", true},  // a missing directory
      {"letter.txt\\*.*", tmp.dos() + "LETTER.TXT\\*.*", true},
      {"D:", "D:\\*.*", false},  // an invalid drive
      {"x:\\work\\*.txt", "X:\\WORK\\*.TXT", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mask: " + c.typed);
    // Each case resets the window and clears it, so the heading is always on row 8 and the totals
    // on row 9.
    SetUp();
    s.con.clear_window();
    s.keys(c.typed, Ret, "0", Ret);
    list();
    EXPECT_EQ(s.row(8), "Directory using mask " + c.shown_mask);
    // Only the invalid drives drop the free-space part of the totals.
    expect_totals(s.row(9), 0, 0, c.valid_drive ? tmp.path() : "");
    EXPECT_EQ(s.row(10), mask_line);
  }
}

TEST_F(Listing, OnlyTheMatchingEntries) {
  for (auto name : {"A.TXT", "B.TXT", "C.BAT", "TXT"}) write_file(tmp / name);
  fs::create_directory(tmp / "D.TXT");
  WorkingDirectory cwd(tmp.path());
  s.keys("*.txt", Ret, "c:*", Ret, "0", Ret);
  list();
  // The directory "D.TXT" matches and is counted with "d"; the file "TXT" has no extension, so
  // "*.TXT" leaves it out.
  EXPECT_EQ(s.rows(8, 9), (Rows{"Directory using mask " + tmp.dos() + "*.TXT",
                                row_of({"A.TXT", "B.TXT", "D.TXTd"})}));
  expect_totals(s.row(10), 2, 1, tmp.path());
  // "*" finds the names without extension; "." and ".." are such names.
  EXPECT_EQ(s.rows(12, 14), (Rows{"? c:*", "Directory using mask " + tmp.dos() + "*",
                                  row_of({".d", "..d", "TXT"})}));
  // "." and ".." have no extension, so "*" lists them with "TXT": 1 file, 2 directories.
  expect_totals(s.row(15), 1, 2, tmp.path());
}

TEST_F(Listing, ADirectoryPartLongerThanSixtySevenIsListedWhole) {
  std::string deep = tmp.path();
  Text dos = tmp.dos();
  for (int i = 1; i <= 7; ++i) {
    deep += "/LEVEL00" + std::to_string(i);
    dos += "LEVEL00" + std::to_string(i) + "\\";
  }
  fs::create_directories(deep);
  write_file(deep + "/DEEP.TXT");
  // A file in a shallower directory that must not appear in the deep listing.
  write_file(tmp / "LEVEL001/LEVEL002/SHALLOW.TXT");
  ASSERT_GT(dos.size(), 67u);

  WorkingDirectory cwd(deep);
  s.keys(Ret, "0", Ret);
  list();
  Rows expected = wrapped("Directory using mask " + dos + "*.*");
  expected.push_back(row_of({".d", "..d", "DEEP.TXT"}));
  // A heading longer than 80 columns takes several rows, and the entries start on the row after
  // its last part.
  EXPECT_EQ(s.rows(8, 7 + int(expected.size())), expected);
  expect_totals(s.row(8 + int(expected.size())), 1, 2, deep);
}

// ---- The mask question ----

TEST_F(Listing, DefaultMaskKeepsTheRawAnswer) {
  struct Case {
    std::string before;
    std::vector<std::string> answers;  // the last one ends the dialogue
    std::string after;
  };
  const Case cases[] = {
      {"", {"*.bat", "0"}, "*.bat"},     // as typed, not cleaned
      {"*.bat", {"0"}, "*.bat"},         // "0" is not kept
      {"*.bat", {" 0 "}, " 0 "},         // blanks dropped: it ends, and is kept
      {"*.bat", {"", "0"}, "*.bat"},     // an empty answer is not kept
      {"", {"c:\\x\\ *.t", "0 "}, "0 "},
  };
  WorkingDirectory cwd(tmp.path());
  for (const auto& c : cases) {
    SCOPED_TRACE("before: " + c.before);
    mask = c.before;
    for (const auto& a : c.answers) s.keys(a, Ret);
    list();
    EXPECT_EQ(mask, c.after);
    // Every answer queued was read, so none is left for the next case.
    EXPECT_TRUE(s.platform.keys.empty());
  }
}

TEST_F(Listing, UpBringsTheDefaultMaskBackReturnAloneDoesNot) {
  write_file(tmp / "GO.BAT");
  write_file(tmp / "README");
  WorkingDirectory cwd(tmp.path());
  mask = "*.bat";
  // Up puts "*.bat" back on the line and its Return lists it. The bare Return after it lists
  // "*.*": the default is no answer.
  s.keys(Up, Ret, Ret, "0", Ret);
  list();
  EXPECT_EQ(s.rows(7, 9), (Rows{"? *.bat", "Directory using mask " + tmp.dos() + "*.BAT",
                                row_of({"GO.BAT"})}));
  EXPECT_EQ(s.rows(12, 14), (Rows{"?", "Directory using mask " + tmp.dos() + "*.*",
                                  row_of({".d", "..d", "GO.BAT", "README"})}));
}

TEST_F(Listing, CleanedAnswerDropsBlanksAndControlsAndTakesCapitals) {
  WorkingDirectory cwd(tmp.path());
  s.keys(" c: \\ tmp\\ *. t\x84t ", Ret, "0", Ret);
  list();
  // Blanks are dropped and letters upper-cased; byte 0x84 passes through unchanged.
  EXPECT_EQ(s.row(8), "Directory using mask C:\\TMP\\*.T\x84T");
}

TEST_F(Listing, AbortCancelledAsksTheMaskAgainWithoutTheExplanation) {
  WorkingDirectory cwd(tmp.path());
  // Esc cancels the abort question, and the mask is asked again without the explanation line.
  s.keys("*.t", CtrlC, Esc, "0", Ret);
  list();
  EXPECT_EQ(s.rows(6, 11), (Rows{mask_line, "? *.t", "You requested program abort",
                                 "Press TAB to confirm, any other key to cancel", "? 0", ""}));
  // The mask typed before Ctrl-C was never answered, so the default stays empty.
  EXPECT_EQ(mask, "");

  s.keys(CtrlC, Tab);
  // Tab confirms the abort: the run ends with exit code 0 and a "DATE: " line four rows below the
  // cursor.
  EXPECT_EQ(s.run([&] { list(); }), 0);
  EXPECT_NE(s.row(s.con.where_y() + 4).find("DATE: "), std::string::npos);
}

TEST(ListingSplit, DirectoryPartAndNameMask) {
  TempDir tmp;
  fs::create_directory(tmp / "sub");
  WorkingDirectory cwd(tmp / "sub");
  const Text here = tmp.dos() + "SUB\\";
  struct Case {
    std::string cleaned;
    std::string directory, name;
  };
  const Case cases[] = {
      {"", here, "*.*"},
      {"C:", here, "*.*"},
      {"C:\\WORK\\", "C:\\WORK\\", "*.*"},
      {"C:\\WORK", "C:\\", "WORK"},
      {"*.BAT", here, "*.BAT"},
      {"ABCDEFGHIJ.TEXT", here, "ABCDEFGH.TEX"},
      {"A.B.C", here, "A.B.C"},
      {"..\\*.*", tmp.dos(), "*.*"},
      {"..", "C:\\TMP\\", tmp.dos().substr(7, 7)},
      {"C:\\", "C:\\", "*.*"},
      {"D:", "D:\\", "*.*"},
      {"D:X.TXT", "D:\\", "X.TXT"},
      {"\\A\\B\\..\\C*.?", "C:\\A\\", "C*.?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("cleaned: " + c.cleaned);
    DirectoryMask m = split_directory_mask(c.cleaned);
    EXPECT_EQ(m.directory, c.directory);
    EXPECT_EQ(m.name, c.name);
  }
}

}  // namespace
