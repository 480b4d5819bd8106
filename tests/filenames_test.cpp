// File names: the typed-name check and its messages, device names, case conversion,
// expansion to a full path against a real working directory, and the existence test.
#include "conkit/filenames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/script.h"
#include "support/tempdir.h"

using namespace testing_kit;
using namespace conkit;

namespace {

namespace fs = std::filesystem;

// The rows a message of n characters takes, cut into 80-column pieces.
std::vector<std::string> as_rows(const std::string& text) {
  // Cuts the text into 80-character rows, the last row holding the remainder. An empty text still
  // gives one empty row, so it compares equal to a single blank screen row. A 255-character
  // message gives four rows of 80, 80, 80 and 15.
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < text.size(); i += 80) rows.push_back(text.substr(i, 80));
  if (rows.empty()) rows.push_back("");
  return rows;
}

// ---- check_file_name ----

TEST(FileNameCheck, MessagesOfTheTypedNames) {
  // 3 + 100 + 1 + 12 gives a 116-character path, whose directory part is longer than any allowed
  // name part but stays valid.
  const std::string long_path = "c:\\" + std::string(100, 'd') + "\\abcdefgh.txt";
  const std::string longest = "c:\\" + std::string(239, 'p') + "\\abcdefgh.txt";   // 255
  struct Case {
    std::string name;
    std::string message;  // empty: valid
  };
  // The cases fix the order of the checks: a refused character is reported before a long
  // extension, and a long extension before a long last part. An empty message marks a valid name.
  const Case cases[] = {
      {"A:", "NO FILENAME"},
      {"c:\\work\\", "NO FILENAME"},
      {"", "NO FILENAME"},
      {"c:", "NO FILENAME"},
      {"\\", "NO FILENAME"},
      {"my file", "CHARACTER   NOT ALLOWED IN FILENAME my file"},
      {"c:/work/a.txt", "CHARACTER / NOT ALLOWED IN FILENAME c:/work/a.txt"},
      {"a?b*c", "CHARACTER ? NOT ALLOWED IN FILENAME a?b*c"},  // only the first one
      {"ab\xff.txt", "CHARACTER \xff NOT ALLOWED IN FILENAME ab\xff.txt"},
      {"my file.text", "CHARACTER   NOT ALLOWED IN FILENAME my file.text"},  // characters first
      {"report.text", "EXTENSION MUST NOT EXCEED THREE CHARACTERS"},
      {"abcdefghi.text", "EXTENSION MUST NOT EXCEED THREE CHARACTERS"},  // extension first
      {"c:\\abcdefghi.txt", "FILENAME c:\\abcdefghi.txt TOO LONG"},
      {"abcdefghi", "FILENAME abcdefghi TOO LONG"},
      {"c:abcdefghi", "FILENAME c:abcdefghi TOO LONG"},  // the colon separates too
      {"c:\\dir.ext\\abcdefghi", "FILENAME c:\\dir.ext\\abcdefghi TOO LONG"},
      {"Clock$", "FILENAME Clock$ ILLEGAL"},
      {"CLOCK$", "FILENAME CLOCK$ ILLEGAL"},
      {".", "FILENAME . ILLEGAL"},
      {"..", "FILENAME .. ILLEGAL"},
      {"abcdefgh.txt", ""},
      {"a.b.c", ""},
      {"abc.", ""},
      {"c:\\..", ""},
      {"CON.TXT", ""},
      {"c:\\con", ""},
      {"PRN", ""},
      {"c:\\clock$", ""},  // only the whole name is illegal
      {"c:\\a.long\\name", ""},  // a dot before the last separator is no extension
      {"c:abc", ""},
      {"ab{c}~!#.$%&", ""},
      {"_`@'()-.9:x", ""},
      {"sm\x94rg\x86s.txt", ""},
      {"\x80\xfe", ""},
      {long_path, ""},
      {longest, ""},
  };
  ASSERT_EQ(longest.size(), 255u);
  for (const auto& c : cases) {
    SCOPED_TRACE("name: " + c.name);
    // A fresh session per case, so each case starts on an empty screen with the cursor at row 1.
    Session s;
    s.text_mode();
    bool valid = check_file_name(s.con, c.name);
    EXPECT_EQ(valid, c.message.empty());
    if (c.message.empty()) {
      EXPECT_EQ(s.row(1), "");  // a valid name writes nothing
      // A valid name must not move the cursor off the first row.
      EXPECT_EQ(s.con.where_y(), 1);
    } else {
      EXPECT_EQ(s.row(1), c.message);
      EXPECT_EQ(s.con.where_y(), 2);  // one line, ended
      EXPECT_EQ(s.con.where_x(), 1);
    }
    EXPECT_EQ(s.bells(), 0);  // the callers ring
  }
}

TEST(FileNameCheck, EveryRefusedCharacterIsNamed) {
  // The printable refused characters plus codes 127 and 255; the loop then adds every control code
  // from 0 to 31, NUL included.
  std::string refused = " \"*+,/;<=>?[]^|\x7f\xff";
  for (int c = 0; c < 32; ++c) refused.push_back(char(c));
  for (char c : refused) {
    // The refused character sits third in an otherwise valid 8.3 name, so it is the only reason
    // for refusal.
    std::string name = std::string("ab") + c + "d.txt";
    SCOPED_TRACE("code " + std::to_string(static_cast<unsigned char>(c)));
    Session s;
    s.text_mode();
    // The check must refuse every code, even those whose echo on the screen cannot be compared as
    // text.
    EXPECT_FALSE(check_file_name(s.con, name));
    if (c == 7 || c == 8 || c == 10 || c == 13) continue;  // act as controls on the screen
    EXPECT_EQ(s.row(1), "CHARACTER " + std::string(1, c) + " NOT ALLOWED IN FILENAME " + name);
  }
}

TEST(FileNameCheck, AMessageLongerThanAnyTextIsCut) {
  // Texts hold 255 characters: the message of a 255-character name loses its end.
  const std::string name(255, 'n');
  Session s;
  s.text_mode();
  EXPECT_FALSE(check_file_name(s.con, name));
  // "FILENAME " is 9 characters, so the cut at 255 keeps 246 of the name's characters and drops "
  // TOO LONG" entirely.
  std::string message = ("FILENAME " + name + " TOO LONG").substr(0, 255);
  EXPECT_EQ(s.rows(1, 4), as_rows(message));
  // The cut message fills exactly four rows, so row 5 stays blank.
  EXPECT_EQ(s.row(5), "");
}

// ---- Devices and case ----

TEST(FileNameDevices, WholeNamesInAnyCase) {
  struct Case {
    std::string name;
    bool device, console;
  };
  // Only a bare device name counts. A drive, a path, an extension or a space makes it an ordinary
  // name. LPT and COM are accepted only with digits 1 to 4. Only the CON spellings are console
  // names.
  const Case cases[] = {
      {"CON", true, true},     {"con", true, true},     {"Con", true, true},
      {"PRN", true, false},    {"prn", true, false},    {"NUL", true, false},
      {"AUX", true, false},    {"lpt1", true, false},   {"LPT4", true, false},
      {"lpt4", true, false},   {"COM1", true, false},   {"com4", true, false},
      {"clock$", true, false}, {"CLOCK$", true, false}, {"CON.TXT", false, false},
      {"c:\\con", false, false}, {"C:CON", false, false}, {"LPT5", false, false},
      {"COM0", false, false},  {"LPT", false, false},   {"con ", false, false},
      {" con", false, false},  {"", false, false},      {"NULL", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name: " + c.name);
    EXPECT_EQ(is_device_name(c.name), c.device);
    EXPECT_EQ(is_console_name(c.name), c.console);
  }
}

TEST(FileNameCase, OnlyAsciiLettersChange) {
  EXPECT_EQ(to_lower_ascii("C:\\WORK\\Letter.TXT"), "c:\\work\\letter.txt");
  EXPECT_EQ(to_upper_ascii("c:\\work\\Letter.txt"), "C:\\WORK\\LETTER.TXT");
  // Code page 437 letters and the characters next to the ranges stay.
  EXPECT_EQ(to_lower_ascii("\x8e\x99@[`{Z"), "\x8e\x99@[`{z");
  EXPECT_EQ(to_upper_ascii("\x84\x94@[`{z"), "\x84\x94@[`{Z");
  // Each result is capped at 255 characters, so 300 letters in give 255 capitals out.
  EXPECT_EQ(to_upper_ascii(std::string(300, 'a')), std::string(255, 'A'));
}

// ---- expand_file_name ----

TEST(ExpandFileName, AgainstTheWorkingDirectory) {
  TempDir tmp;
  fs::create_directories(tmp / "sub/deeper");
  // Here the working directory is the sub directory, one level below the temporary root.
  WorkingDirectory cwd(tmp / "sub");
  const Text root = tmp.dos();  // C:\TMP\V...\ .
  const Text here = root + "SUB";
  struct Case {
    std::string name, full;
  };
  const Case cases[] = {
      {"letter.txt", here + "\\LETTER.TXT"},
      {"Letter.Txt", here + "\\LETTER.TXT"},
      {".", here},
      {"..", root.substr(0, root.size() - 1)},
      {"..\\..", "C:\\TMP"},
      {"..\\..\\..\\..\\..\\..\\x.txt", "C:\\X.TXT"},  // never above the drive
      {"c:\\..\\..", "C:\\"},
      {"C:", here},
      {"c:", here},
      {"c:x.txt", here + "\\X.TXT"},
      {"deeper\\..\\..\\sub\\.\\f.txt", here + "\\F.TXT"},
      {"\\abc", "C:\\ABC"},
      {"c:\\a\\.\\b\\..\\c", "C:\\A\\C"},
      {"c:\\work\\", "C:\\WORK\\"},  // a closing backslash stays
      {"deeper\\", here + "\\DEEPER\\"},
      {"c:\\", "C:\\"},
      {"D:X", "D:\\X"},
      {"d:", "D:\\"},
      {"d:..\\y", "D:\\Y"},
      {"z:\\one\\two", "Z:\\ONE\\TWO"},
      {"sm\x94rg\x86s.txt", here + "\\SM\x94RG\x86S.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name: " + c.name);
    EXPECT_EQ(expand_file_name(c.name), c.full);
  }
}

TEST(ExpandFileName, WorkingDirectoryByItsDosNames) {
  TempDir tmp;
  fs::create_directories(tmp / "long directory name");
  {
    WorkingDirectory cwd(tmp / "long directory name");
    // The long directory appears by its short name, LONGDI~1, both under a file name and for the
    // drive alone.
    EXPECT_EQ(expand_file_name("x"), tmp.dos() + "LONGDI~1\\X");
    EXPECT_EQ(expand_file_name("c:"), tmp.dos() + "LONGDI~1");
  }
  WorkingDirectory cwd("/");
  EXPECT_EQ(expand_file_name("x"), "C:\\X");
  EXPECT_EQ(expand_file_name("."), "C:\\");
  // At the root, ".." stays at "C:\" rather than climbing higher.
  EXPECT_EQ(expand_file_name(".."), "C:\\");
  EXPECT_EQ(expand_file_name("C:"), "C:\\");
}

// ---- file_exists ----

TEST(FileExists, FilesDirectoriesDevicesAndCase) {
  TempDir tmp;
  write_file(tmp / "LETTER.TXT", "x");
  write_file(tmp / "long file name.text", "x");
  write_file(tmp / "smörgås.txt", "x");
  fs::create_directory(tmp / "sub");
  // Relative names in the cases resolve against the temporary directory that holds the three files
  // and the sub directory.
  WorkingDirectory cwd(tmp.path());
  struct Case {
    std::string name;
    bool exists;
  };
  const Case cases[] = {
      {"LETTER.TXT", true},
      {"letter.txt", true},  // the case of a name does not matter
      {"LeTtEr.TxT", true},
      {tmp.dos_lower() + "letter.txt", true},
      {"c:letter.txt", true},
      {"sub\\..\\letter.txt", true},
      {"longfi~1.tex", true},  // a long name by its short name
      {"sm\x94rg\x86s.txt", true},
      {"SM\x94RG\x86S.TXT", true},
      {"sub", false},  // a directory
      {"sub\\", false},
      {"missing.txt", false},
      {"missing\\letter.txt", false},
      {"letter.txt\\x", false},
      {"d:letter.txt", false},  // another drive
      {"NUL", true},  // devices open
      {"nul", true},
      {"CON", true},
      {"c:\\dev\\null", true},
      {"c:\\dev\\", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name: " + c.name);
    EXPECT_EQ(file_exists(c.name), c.exists);
  }
}

TEST(FileExists, AFileThatCannotBeReadDoesNotExist) {
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  write_file(tmp / "SECRET.TXT", "x");
  write_file(tmp / "OPEN.TXT", "x");
  ::chmod((tmp / "SECRET.TXT").c_str(), 0200);
  ::chmod((tmp / "OPEN.TXT").c_str(), 0444);  // read-only counts
  // The lookups run as an ordinary user because permission bits do not stop root from reading. An
  // empty result means that switch was impossible, and the test is skipped.
  auto seen = as_ordinary_user([&] {
    std::string r;
    r += file_exists(tmp.dos() + "SECRET.TXT") ? 'y' : 'n';
    r += file_exists(tmp.dos() + "OPEN.TXT") ? 'y' : 'n';
    return r;
  });
  if (!seen) GTEST_SKIP() << "cannot run as an ordinary user";
  // The expected "ny" means the unreadable file counts as missing, while the read-only file counts
  // as present.
  EXPECT_EQ(*seen, "ny");
}

TEST(FileNameHostPath, DevicesAndNames) {
  TempDir tmp;
  write_file(tmp / "LETTER.TXT", "x");
  // Two host files differ only in case. The second one is reached by its short name, as the case
  // "letter~1.txt" shows.
  write_file(tmp / "Letter.txt", "y");  // LETTER~1.TXT
  WorkingDirectory cwd(tmp.path());
  struct Case {
    std::string name;
    std::optional<std::string> path;
  };
  // Devices map to host device files, with DOS numbers starting at 1 and host numbers at 0 (lpt2
  // to /dev/lp1, COM4 to /dev/ttyS3). CON, PRN, CLOCK$ and other drives have no host path. A name
  // with no existing file keeps the case it was given.
  const Case cases[] = {
      {"NUL", "/dev/null"},
      {"lpt2", "/dev/lp1"},
      {"COM4", "/dev/ttyS3"},
      {"CON", std::nullopt},
      {"prn", std::nullopt},
      {"CLOCK$", std::nullopt},
      {"d:\\x", std::nullopt},
      {"LETTER.TXT", tmp / "LETTER.TXT"},
      {"letter~1.txt", tmp / "Letter.txt"},
      {"new.001", tmp / "new.001"},  // a new file gets the case given
      {"NEW.002", tmp / "NEW.002"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name: " + c.name);
    EXPECT_EQ(host_path(c.name), c.path);
  }
}

}  // namespace
