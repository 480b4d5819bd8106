// DOS names on Linux: short names, path resolution, directory search, devices, free space.
#include "conkit/dosfs.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace conkit {
namespace {

namespace fs = std::filesystem;

using testing_kit::read_file;
using testing_kit::TempDir;
using testing_kit::write_file;


using testing_kit::in_child;
using testing_kit::WorkingDirectory;

Text lower_ascii(Text t) {
  for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

std::vector<Text> names_of(const std::vector<DirEntry>& entries) {
  std::vector<Text> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

// ---- Short names ----

struct ShortNameCase {
  std::vector<std::string> directory;  // every Linux name in the directory
  std::string linux_name;
  Text dos_name;
};

TEST(DosShortNames, EveryEntryGetsAnEightThreeName) {
  const ShortNameCase cases[] = {
      {{"letter.txt"}, "letter.txt", "LETTER.TXT"},
      {{"Makefile"}, "Makefile", "MAKEFILE"},
      {{"{a}~1.$$$"}, "{a}~1.$$$", "{A}~1.$$$"},
      {{"!#%&'()-.@_`"}, "!#%&'()-.@_`", "!#%&'()-.@_`"},
      {{"smörgås.txt"}, "smörgås.txt", "SM\x99RG\x8FS.TXT"},
      {{"abcdefghi"}, "abcdefghi", "ABCDEF~1"},
      {{"report.text"}, "report.text", "REPORT~1.TEX"},
      {{"longfilename.txt"}, "longfilename.txt", "LONGFI~1.TXT"},
      {{".bashrc"}, ".bashrc", "BASHRC~1"},
      {{".config.yml"}, ".config.yml", "CONFIG~1.YML"},
      {{"archive.tar.gz"}, "archive.tar.gz", "ARCHIV~1.GZ"},
      {{"x.y.z"}, "x.y.z", "XY~1.Z"},
      {{"my letter.txt"}, "my letter.txt", "MYLETT~1.TXT"},
      {{"a+b"}, "a+b", "AB~1"},
      {{"abc."}, "abc.", "ABC~1"},
      {{"smörgåsbord.txt"}, "smörgåsbord.txt", "SM\x99RG\x8F~1.TXT"},
      {{"日本.txt"}, "日本.txt", "__~1.TXT"},
      {{"a\u00a0b"}, "a\u00a0b", "AB~1"},             // the no-break blank is code 255, refused
      {{"bad\xff.txt"}, "bad\xff.txt", "BAD_~1.TXT"},  // no UTF-8
      // Of names that differ only in case the one in small letters keeps its own,
      // the others are numbered in byte order.
      {{"readme", "README", "ReadMe"}, "readme", "README"},
      {{"readme", "README", "ReadMe"}, "README", "README~1"},
      {{"readme", "README", "ReadMe"}, "ReadMe", "README~2"},
      // An alias never takes a real name, and numbers follow the Linux byte order
      // whatever order the directory gives.
      {{"longfilename.txt", "LONGFI~1.TXT"}, "longfilename.txt", "LONGFI~2.TXT"},
      {{"longfile_b.txt", "longfile_a.txt"}, "longfile_a.txt", "LONGFI~1.TXT"},
      {{"longfile_b.txt", "longfile_a.txt"}, "longfile_b.txt", "LONGFI~2.TXT"},
      {{"longfile_a.txt", "longfile_b.doc"}, "longfile_b.doc", "LONGFI~1.DOC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linux_name);
    DirectoryNames names(c.directory);
    EXPECT_EQ(names.dos_name(c.linux_name), c.dos_name);
    EXPECT_EQ(names.linux_name(c.dos_name), c.linux_name);
  }
}

TEST(DosShortNames, NumbersPastNineShortenTheName) {
  std::vector<std::string> directory;
  for (int i = 1; i <= 12; ++i) directory.push_back("longname" + std::to_string(100 + i) + ".txt");
  DirectoryNames names(directory);
  EXPECT_EQ(names.dos_name("longname101.txt"), "LONGNA~1.TXT");
  EXPECT_EQ(names.dos_name("longname109.txt"), "LONGNA~9.TXT");
  EXPECT_EQ(names.dos_name("longname110.txt"), "LONGN~10.TXT");
  EXPECT_EQ(names.dos_name("longname112.txt"), "LONGN~12.TXT");
}

TEST(DosShortNames, DotEntriesAndUnknownNamesHaveNone) {
  DirectoryNames names({".", "..", "a.txt"});
  EXPECT_EQ(names.entries().size(), 1u);
  EXPECT_EQ(names.dos_name("."), std::nullopt);
  EXPECT_EQ(names.dos_name("b.txt"), std::nullopt);
}

// The programs turn every name into small letters, so a DOS name decides first:
// each listed name reaches its own file, case variants through their aliases.
// Names that are no DOS names are then matched as they are, else ignoring case.
TEST(DosShortNames, ComponentFindsDosNameFirstThenExactThenFirstInByteOrder) {
  DirectoryNames names({"Letter.txt", "LETTER.TXT", "letter.txt", "longfilename.txt",
                        "LongFileName.txt"});
  struct Case {
    Text typed;
    std::optional<std::string> found;
  } cases[] = {
      {"letter.txt", "letter.txt"},
      {"Letter.txt", "letter.txt"},
      {"LETTER.TXT", "letter.txt"},
      {"Letter.TXT", "letter.txt"},
      {"letter~1.txt", "LETTER.TXT"},
      {"letter~2.txt", "Letter.txt"},
      {"longfilename.txt", "longfilename.txt"},
      {"LongFileName.txt", "LongFileName.txt"},
      {"LONGFILENAME.TXT", "LongFileName.txt"},
      {"longFILENAME.txt", "LongFileName.txt"},
      {"LongFi~1.Txt", "LongFileName.txt"},
      {"LONGFI~2.TXT", "longfilename.txt"},
      {"missing.txt", std::nullopt},
      {"LETTER", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(names.linux_name(c.typed), c.found);
  }
}

// On a real directory: each file (holding its own Linux name) is listed by its DOS
// name, and that name, typed in small or capital letters, reaches that file.
TEST(DosShortNames, CaseVariantsAndForeignCharactersOnDisk) {
  using Entries = std::vector<std::pair<std::string, Text>>;  // Linux name, DOS name
  const Entries cases[] = {
      {{"a.txt", "A.TXT"}, {"A.TXT", "A~1.TXT"}},
      {{"A.TXT", "A.TXT"}, {"A.txt", "A~1.TXT"}},  // no name in small letters
      {{"a.TXT", "A~2.TXT"}, {"a.txt", "A.TXT"}, {"A.TXT", "A~1.TXT"}},
      {{"ł.txt", "_~1.TXT"}},
      {{"日本.txt", "__~1.TXT"}, {"本.txt", "_~1.TXT"}},
      {{"x\xff.txt", "X_~2.TXT"}, {"x\xc3.txt", "X_~1.TXT"}},  // no UTF-8
      {{"x_.txt", "X_.TXT"}, {"x\xff.txt", "X_~1.TXT"}},        // never another's name
      {{"łódź.txt", "_\xA2" "D_~1.TXT"}, {"lodz.txt", "LODZ.TXT"}},  // ó has one case
      // The letters of code page 437 with two cases fold as a to z do.
      {{"ä.txt", "\x8E.TXT"}, {"Ä.TXT", "\x8E~1.TXT"}},
      {{"Öl", "\x99L~1"}, {"öl", "\x99L"}},
      {{"Ålesund.no", "\x8FLESUN~1.NO"}, {"ålesund.no", "\x8FLESUND.NO"}},
      {{"Æ", "\x92~1"}, {"æ", "\x92"}},
      {{"Über", "\x9A" "BER~1"}, {"über", "\x9A" "BER"}},
      {{"É", "\x90~1"}, {"é", "\x90"}},
      {{"Ça", "\x80" "A~1"}, {"ça", "\x80" "A"}},
      {{"Ñu", "\xA5U~1"}, {"ñu", "\xA5U"}},
      // Accented letters with one case only stay as they are.
      {{"á.txt", "\xA0.TXT"}, {"Á.txt", "_~1.TXT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.front().first);
    TempDir tmp;
    for (const auto& [name, dos] : c) write_file(tmp / name, name);
    for (const auto& [name, dos] : c) {
      SCOPED_TRACE(name);
      EXPECT_EQ(DirectoryNames::read(tmp.path()).dos_name(name), dos);
      auto path = linux_path(tmp.dos() + dos);
      ASSERT_TRUE(path);
      EXPECT_EQ(read_file(*path), name);
      Text small = dos;
      for (char& ch : small) {
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        for (auto [lower, upper] : {std::pair{'\x84', '\x8E'}, {'\x94', '\x99'}, {'\x86', '\x8F'},
                                    {'\x91', '\x92'}, {'\x81', '\x9A'}, {'\x82', '\x90'},
                                    {'\x87', '\x80'}, {'\xA4', '\xA5'}})
          if (ch == upper) ch = lower;
      }
      EXPECT_EQ(read_file(*linux_path(tmp.dos() + small)), name);
    }
    std::vector<Text> listed;
    for (const auto& e : search_linux_directory(tmp.path(), "*.*")) listed.push_back(e.name);
    std::vector<Text> expected = {".", ".."};
    for (const auto& [name, dos] : c) expected.push_back(dos);
    std::sort(expected.begin() + 2, expected.end());
    EXPECT_EQ(listed, expected);
  }
}

// Checks against a plain model: every alias valid and unique, every DOS name
// reaching its own entry, whatever mix of names a directory holds.
TEST(DosShortNames, AliasesStayUniqueAndValidInMixedDirectories) {
  const std::vector<std::string> pool = {
      "a.txt", "A.TXT", "A.txt", "a~1.txt", "A~1.TXT", "ł.txt", "_.txt", "__~1.TXT", "日本.txt",
      "x\xff.txt", "x_.txt", "longfilename.txt", "LONGFI~1.TXT", "longfi~2.txt", "ä.txt", "Ä.TXT",
      "\xe2\x82\xac", ".hidden", "..x", "a b", "ab", "AB"};
  for (unsigned mask = 1; mask < (1u << 12); mask += 37) {
    std::vector<std::string> directory;
    for (std::size_t i = 0; i < pool.size(); ++i)
      if ((mask * 2654435761u >> i) & 1) directory.push_back(pool[i]);
    SCOPED_TRACE(mask);
    DirectoryNames names(directory);
    std::set<Text> seen;
    for (const auto& e : names.entries()) {
      SCOPED_TRACE(e.linux_name);
      EXPECT_TRUE(is_valid_dos_name(e.dos_name) || e.dos_name.starts_with('~'));
      EXPECT_EQ(e.dos_name, dos_capitals(e.dos_name));
      EXPECT_TRUE(seen.insert(e.dos_name).second);
      EXPECT_EQ(names.linux_name(e.dos_name), e.linux_name);
    }
  }
}

// ---- The cache of directories ----

// A clock that a test sets: the time the cache reads directories at.
struct TestClock {
  std::int64_t now = 0;
  DirectoryCache::Clock clock() {
    return [this] { return now; };
  }
};

std::int64_t change_time_ns(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
}

TEST(DosDirectoryCache, AnUnchangedDirectoryIsReadOnce) {
  TempDir tmp;
  for (int i = 0; i < 300; ++i) write_file(tmp / ("long file " + std::to_string(i) + ".text"));
  TestClock t{change_time_ns(tmp.path()) + 60'000'000'000};  // a minute later
  DirectoryCache cache(t.clock());
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    auto name = cache.names(tmp.path()).linux_name(
        *cache.names(tmp.path()).dos_name("long file " + std::to_string(i) + ".text"));
    EXPECT_EQ(name, "long file " + std::to_string(i) + ".text");
  }
  EXPECT_EQ(cache.reads(), 1u);
}

// Every way a directory can change is seen at the next lookup, however soon.
TEST(DosDirectoryCache, ChangesAreSeenAtTheNextLookup) {
  struct Case {
    std::string what;
    std::function<void(const TempDir&)> change;
    std::optional<std::string> a_txt;  // what "A.TXT" then names
  } cases[] = {
      {"created", [](const TempDir& d) { write_file(d / "a.txt"); }, "a.txt"},
      {"case variant", [](const TempDir& d) { write_file(d / "A.TXT"); write_file(d / "a.txt"); },
       "a.txt"},
      {"removed", [](const TempDir& d) { fs::remove(d / "A.TXT"); }, std::nullopt},
      {"renamed", [](const TempDir& d) { fs::rename(d / "A.TXT", d / "b.txt"); }, std::nullopt},
      {"replaced by another directory",
       [](const TempDir& d) {
         fs::rename(d / "sub", d / "old");
         fs::create_directory(d / "sub");
       },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    fs::create_directory(tmp / "sub");
    write_file(tmp / "A.TXT");
    write_file(tmp / "sub/A.TXT");
    TestClock t{change_time_ns(tmp.path()) + 60'000'000'000};
    DirectoryCache cache(t.clock());
    const std::string dir = c.what.starts_with("replaced") ? tmp / "sub" : tmp.path();
    EXPECT_EQ(cache.names(dir).linux_name("A.TXT"), "A.TXT");
    c.change(tmp);
    t.now = change_time_ns(dir) + 60'000'000'000;
    EXPECT_EQ(cache.names(dir).linux_name("A.TXT"), c.a_txt);
    EXPECT_EQ(cache.reads(), 2u);
  }
}

// A directory read in the same tick of the file system's clock as its last change
// could change again without a new time stamp: it is read again until its change
// time lies more than a tick before a read.
TEST(DosDirectoryCache, ARecentlyChangedDirectoryIsReadAgain) {
  TempDir tmp;
  write_file(tmp / "a.txt");
  std::int64_t changed = change_time_ns(tmp.path());
  TestClock t{changed};
  DirectoryCache cache(t.clock(), 4'000'000);
  struct Step {
    std::int64_t after_change_ns;
    std::uint64_t reads;  // in all, after a lookup at that time
  } steps[] = {{0, 1},         {0, 2},         {3'000'000, 3},     {4'000'000, 4},
               {4'000'001, 5}, {4'000'001, 5}, {9'000'000'000, 5}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.after_change_ns);
    t.now = changed + s.after_change_ns;
    EXPECT_EQ(cache.names(tmp.path()).linux_name("A.TXT"), "a.txt");
    EXPECT_EQ(cache.reads(), s.reads);
  }
}

// The clock the cache reads by default is the one change times are stamped with: a
// change made just after a lookup moves the directory's stamp.
TEST(DosDirectoryCache, TheDefaultClockStampsAsTheFileSystemDoes) {
  TempDir tmp;
  DirectoryCache cache;
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    std::string name = std::to_string(i);
    name = 'f' + name + ".txt";
    EXPECT_FALSE(cache.names(tmp.path()).dos_name(name));
    write_file(tmp / name);
    EXPECT_TRUE(cache.names(tmp.path()).dos_name(name));
  }
}

// Reading a recently changed directory again only confirms what is kept: its names
// are worked out once. Whatever changes meanwhile, however soon and however little
// (a name for a name, or a file made and removed), is seen at the next lookup.
TEST(DosDirectoryCache, ARecentlyChangedDirectoryIsNamedOnlyWhenItChanged) {
  TempDir tmp;
  for (int i = 0; i < 50; ++i) write_file(tmp / ("long file " + std::to_string(i) + ".text"));
  write_file(tmp / "a.txt");
  DirectoryCache cache([] { return std::int64_t(0); });  // every read is a recent one
  struct Step {
    std::string what;
    std::function<void()> change;
    std::optional<std::string> a_txt, b_txt;  // what "A.TXT" and "B.TXT" then name
    std::uint64_t namings;                    // in all, after the lookups
  } steps[] = {
      {"first", [] {}, "a.txt", std::nullopt, 1},
      {"unchanged", [] {}, "a.txt", std::nullopt, 1},
      {"unchanged again", [] {}, "a.txt", std::nullopt, 1},
      {"renamed", [&] { fs::rename(tmp / "a.txt", tmp / "b.txt"); }, std::nullopt, "b.txt", 2},
      {"made and removed",
       [&] {
         write_file(tmp / "c.txt");
         fs::remove(tmp / "c.txt");
       },
       std::nullopt, "b.txt", 2},
      {"renamed back", [&] { fs::rename(tmp / "b.txt", tmp / "a.txt"); }, "a.txt", std::nullopt, 3},
      {"another made", [&] { write_file(tmp / "b.txt"); }, "a.txt", "b.txt", 4},
  };
  std::uint64_t reads = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    EXPECT_EQ(cache.names(tmp.path()).linux_name("A.TXT"), s.a_txt);
    EXPECT_EQ(cache.names(tmp.path()).linux_name("B.TXT"), s.b_txt);
    EXPECT_EQ(cache.names(tmp.path()).linux_name("LONGFI~9.TEX"), "long file 16.text");
    EXPECT_EQ(cache.reads(), reads += 3);  // unsettled: read at every lookup
    EXPECT_EQ(cache.namings(), s.namings);
    EXPECT_EQ(cache.namings(tmp.path()), s.namings);
  }
}

// One directory is kept once, by whichever path it is named: "." and its full path
// share what was read, and a change seen through one is seen through the other.
TEST(DosDirectoryCache, OneDirectoryUnderSeveralPathsIsReadOnce) {
  TempDir tmp;
  fs::create_directory(tmp / "sub");
  write_file(tmp / "a.txt");
  WorkingDirectory cd(tmp.path());
  TestClock t{change_time_ns(tmp.path()) + 60'000'000'000};
  DirectoryCache cache(t.clock());
  const std::string paths[] = {".", tmp.path(), tmp / "sub/..", tmp.path() + "/."};
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(cache.names(path).linux_name("A.TXT"), "a.txt");
  }
  EXPECT_EQ(cache.reads(), 1u);
  EXPECT_EQ(cache.reads("."), 1u);

  write_file(tmp / "b.txt");
  t.now = change_time_ns(tmp.path()) + 60'000'000'000;
  EXPECT_EQ(cache.names(tmp / "sub/..").linux_name("B.TXT"), "b.txt");
  EXPECT_EQ(cache.names(".").linux_name("B.TXT"), "b.txt");
  EXPECT_EQ(cache.reads(), 2u);

  // A creation noted under one path is current under the other.
  bool current = cache.was_current(".");
  EXPECT_TRUE(current);
  write_file(tmp / "c.txt");
  cache.note_created(tmp.path(), "c.txt", current);
  EXPECT_TRUE(cache.was_current("."));
  EXPECT_EQ(cache.names(".").linux_name("C.TXT"), "c.txt");
  EXPECT_EQ(cache.reads(), 2u);
}

TEST(DosDirectoryCache, WhatCannotBeReadIsNotKept) {
  TempDir tmp;
  write_file(tmp / "file");
  DirectoryCache cache;
  EXPECT_TRUE(cache.names(tmp / "missing").entries().empty());
  EXPECT_TRUE(cache.names(tmp / "file").entries().empty());
  fs::create_directory(tmp / "missing");
  write_file(tmp / "missing/x");
  EXPECT_EQ(cache.names(tmp / "missing").entries().size(), 1u);
}

// The process's own lookups: a file made between two lookups is found at once.
TEST(DosDirectoryCache, PathsSeeFilesMadeJustBefore) {
  TempDir tmp;
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    const std::string number = std::to_string(i);
    const std::string typed = cat({"f", number, ".txt"}), made = cat({"F", number, ".TXT"});
    EXPECT_EQ(linux_path(tmp.dos() + typed), tmp / typed);
    write_file(tmp / made);
    EXPECT_EQ(linux_path(tmp.dos() + typed), tmp / made);
  }
}

// ---- Paths ----

TEST(DosPaths, ComponentsMatchEntriesOnDisk) {
  TempDir tmp;
  for (auto name : {"Letter.txt", "LETTER.TXT", "longfilename.txt", "smörgås.txt"})
    write_file(tmp / name);
  fs::create_directory(tmp / "Work Files");
  write_file(tmp / "Work Files/notes.txt");

  struct Case {
    Text dos;  // below the temporary directory
    std::string linux;
  } cases[] = {
      {"LETTER.TXT", "LETTER.TXT"},
      {"Letter.txt", "LETTER.TXT"},
      {"letter.txt", "LETTER.TXT"},
      {"LETTER~1.TXT", "Letter.txt"},
      {"readme.", "readme"},  // an empty extension is none
      {"longfi~1.txt", "longfilename.txt"},
      {"SM\x94RG\x86S.TXT", "smörgås.txt"},
      {"WORKFI~1\\NOTES.TXT", "Work Files/notes.txt"},
      {"WORKFI~1\\", "Work Files/"},
      {"WORKFI~1\\..\\LETTER.TXT", "Work Files/../LETTER.TXT"},
      {"report.001", "report.001"},
      {"TEMP.001", "TEMP.001"},
      {"\x84.txt", "ä.txt"},
      {"New\\Sub\\letter.txt", "New/Sub/letter.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(linux_path(tmp.dos() + c.dos), tmp / c.linux);
    EXPECT_EQ(linux_path(lower_ascii(tmp.dos()) + c.dos), tmp / c.linux);
  }
}

TEST(DosPaths, DriveDecidesWhetherThereIsAPath) {
  struct Case {
    Text dos;
    std::optional<std::string> linux;
  } cases[] = {
      {"C:\\", "/"},
      {"c:\\", "/"},
      {"C:\\TMP", "/tmp"},
      {"C:\\TMP\\", "/tmp/"},
      {"D:\\", std::nullopt},
      {"A:\\X.TXT", std::nullopt},
      {"C:\\A/B", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(linux_path(c.dos), c.linux);
  }
  EXPECT_TRUE(is_valid_drive('c'));
  EXPECT_FALSE(is_valid_drive('D'));
}

TEST(DosPaths, PathWithoutRootIsBelowTheWorkingDirectory) {
  TempDir tmp;
  write_file(tmp / "longfilename.txt");
  WorkingDirectory cd(tmp.path());
  EXPECT_EQ(linux_path("LONGFI~1.TXT"), "longfilename.txt");
  EXPECT_EQ(linux_path("C:LONGFI~1.TXT"), "longfilename.txt");
}

TEST(DosPaths, CurrentDirectoryShowsDosNames) {
  TempDir tmp;
  fs::create_directories(tmp / "work/old-letters");
  struct Case {
    std::string linux;
    Text dos;
  } cases[] = {
      {"/", "C:\\"},
      {tmp / "work", tmp.dos() + "WORK"},
      {tmp / "work/old-letters", tmp.dos() + "WORK\\OLD-LE~1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linux);
    WorkingDirectory cd(c.linux);
    EXPECT_EQ(current_directory(), c.dos);
    // The way back leads to the same directory.
    EXPECT_TRUE(fs::equivalent(*linux_path(c.dos), c.linux));
  }
}

// ---- Directory search ----

TEST(DosSearch, MaskMatchesInTheEightThreeForm) {
  struct Case {
    std::string_view mask, name;
    bool matches;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "A.TXT", true},
      {"*.*", "..", true},
      {"*", "README", true},
      {"*", "A.TXT", false},
      {"*", ".", true},
      {"*.TXT", ".", false},
      {"*.TXT", "A.TXT", true},
      {"*.txt", "A.TXT", true},
      {"*.", "README", true},
      {"*.", "A.TXT", false},
      {"A?.TXT", "A.TXT", true},
      {"??.TXT", "ABC.TXT", false},
      {"*A.TXT", "B.TXT", true},
      {"*.T*", "A.TXT", true},
      {"A*", "ABCDEFGH", true},
      {"B*", "ABCDEFGH", false},
      {"LETTER.TXT", "LETTER.TXT", true},
      {"LETTER.TX", "LETTER.TXT", false},
      {"", "A", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " " + std::string(c.name));
    EXPECT_EQ(mask_matches(c.mask, c.name), c.matches);
  }
}

TEST(DosSearch, DotEntriesFirstThenByteOrderOfDosNames) {
  TempDir tmp;
  for (auto name : {"b.txt", "A.TXT", "readme", "longfilename.txt", ".hidden"})
    write_file(tmp / name);
  fs::create_directory(tmp / "sub");

  struct Case {
    std::string_view mask;
    std::vector<Text> names;
  } cases[] = {
      {"*.*", {".", "..", "A.TXT", "B.TXT", "HIDDEN~1", "LONGFI~1.TXT", "README", "SUB"}},
      {"*.TXT", {"A.TXT", "B.TXT", "LONGFI~1.TXT"}},
      {"*", {".", "..", "HIDDEN~1", "README", "SUB"}},
      {"?.TXT", {"A.TXT", "B.TXT"}},
      {"R*.*", {"README"}},
      {"NOPE.*", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(names_of(search_linux_directory(tmp.path(), c.mask)), c.names);
    EXPECT_EQ(names_of(search_directory(tmp.dos(), c.mask)), c.names);
  }
}

TEST(DosSearch, EntriesCarryAttributesAndSizes) {
  TempDir tmp;
  write_file(tmp / "a.txt", "hello");
  write_file(tmp / ".profile", "x");
  fs::create_directory(tmp / "sub");

  struct Case {
    Text name;
    std::uint8_t attributes;
    std::int64_t size;
  } cases[] = {
      {".", attr_directory, 0},     {"..", attr_directory, 0},  {"A.TXT", 0, 5},
      {"PROFIL~1", attr_hidden, 1}, {"SUB", attr_directory, 0},
  };
  auto found = search_linux_directory(tmp.path(), "*.*");
  ASSERT_EQ(found.size(), std::size(cases));
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(found[i].name, cases[i].name);
    EXPECT_EQ(found[i].attributes, cases[i].attributes);
    EXPECT_EQ(found[i].size, cases[i].size);
  }
}

TEST(DosSearch, ReadOnlyMeansNotWritableByTheUser) {
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  write_file(tmp / "locked.txt");
  write_file(tmp / "open.txt");
  ::chmod((tmp / "locked.txt").c_str(), 0444);
  ::chmod((tmp / "open.txt").c_str(), 0666);

  auto attributes_of = [&](std::string_view mask) {
    return in_child([&] {
      auto found = search_linux_directory(tmp.path(), mask);
      return found.size() == 1 ? int(found[0].attributes) : 99;
    }, true);
  };
  int locked = attributes_of("LOCKED.TXT");
  if (locked == 255) GTEST_SKIP() << "cannot run as an ordinary user";
  EXPECT_EQ(locked, attr_read_only);
  EXPECT_EQ(attributes_of("OPEN.TXT"), 0);
}

TEST(DosSearch, RootHasNoDotEntries) {
  auto found = search_directory("C:\\", "*.*");
  ASSERT_FALSE(found.empty());
  EXPECT_NE(found.front().name, ".");
  auto tmp = search_directory("C:\\", "TMP");
  ASSERT_EQ(tmp.size(), 1u);
  EXPECT_TRUE(tmp[0].attributes & attr_directory);
}

TEST(DosSearch, NothingFoundWithoutADirectory) {
  TempDir tmp;
  write_file(tmp / "file.txt");
  EXPECT_TRUE(search_directory(tmp.dos() + "MISSING\\", "*.*").empty());
  EXPECT_TRUE(search_directory(tmp.dos() + "FILE.TXT\\", "*.*").empty());
  EXPECT_TRUE(search_directory("D:\\", "*.*").empty());
}

TEST(DosSearch, SizesAreSixtyFourBit) {
  TempDir tmp;
  constexpr std::int64_t five_gib = std::int64_t(5) << 30;
  write_file(tmp / "big.dat");
  fs::resize_file(tmp / "big.dat", five_gib);  // sparse: takes no space
  auto found = search_linux_directory(tmp.path(), "BIG.DAT");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].size, five_gib);
}

// ---- Disk space ----

TEST(DosDiskSpace, FiguresOfTheFileSystemHoldingTheDirectory) {
  DiskSpace tmp = disk_space("C:\\TMP\\");
  EXPECT_GT(tmp.total_bytes, 0);
  EXPECT_GE(tmp.free_bytes, 0);
  EXPECT_LE(tmp.free_bytes, tmp.total_bytes);
  // A missing directory counts as the file system it would be on.
  EXPECT_EQ(disk_space("C:\\TMP\\NO\\SUCH\\").total_bytes, tmp.total_bytes);
}

TEST(DosDiskSpace, InvalidDriveHasNoFigures) {
  DiskSpace d = disk_space("D:\\");
  EXPECT_EQ(d.free_bytes, -1);
  EXPECT_EQ(d.total_bytes, -1);
}

// ---- Devices ----

TEST(DosDevices, WholeNamesInAnyCase) {
  struct Case {
    std::string_view name;
    std::optional<DeviceKind> kind;
    std::string linux_path;
  } cases[] = {
      {"CON", DeviceKind::console, ""},
      {"con", DeviceKind::console, ""},
      {"PRN", DeviceKind::printer, ""},
      {"Lpt1", DeviceKind::printer, ""},
      {"LPT2", DeviceKind::linux_device, "/dev/lp1"},
      {"lpt4", DeviceKind::linux_device, "/dev/lp3"},
      {"NUL", DeviceKind::linux_device, "/dev/null"},
      {"aux", DeviceKind::linux_device, "/dev/ttyS0"},
      {"COM1", DeviceKind::linux_device, "/dev/ttyS0"},
      {"com4", DeviceKind::linux_device, "/dev/ttyS3"},
      {"Clock$", DeviceKind::clock, ""},
      {"CON.TXT", std::nullopt, ""},
      {"C:\\CON", std::nullopt, ""},
      {"LPT5", std::nullopt, ""},
      {"COM", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto device = find_device(c.name);
    ASSERT_EQ(device.has_value(), c.kind.has_value());
    if (!device) continue;
    EXPECT_EQ(device->kind, *c.kind);
    EXPECT_EQ(device->linux_path, c.linux_path);
  }
}

// ---- Result codes ----

TEST(DosErrors, OpenTellsMissingFileFromMissingDirectory) {
  TempDir tmp;
  write_file(tmp / "file.txt");
  EXPECT_EQ(dos_open_error(ENOENT, tmp / "missing.txt"), doserr::file_not_found);
  EXPECT_EQ(dos_open_error(ENOENT, tmp / "missing/file.txt"), doserr::path_not_found);
  EXPECT_EQ(dos_open_error(ENOENT, tmp / "file.txt/x"), doserr::path_not_found);
  EXPECT_EQ(dos_open_error(EIO, "/dev/null"), doserr::hardware_failure);
  EXPECT_EQ(dos_open_error(EIO, tmp / "file.txt"), doserr::read_error);
}

TEST(DosErrors, ErrnoValuesWithoutAnEasyRealCause) {
  struct Case {
    int err;
    FileStep step;
    bool device;
    int code;
  } cases[] = {
      {EROFS, FileStep::open, false, doserr::write_protected},
      {EBADF, FileStep::read, false, doserr::invalid_handle},
      {ENXIO, FileStep::open, true, doserr::drive_not_ready},
      {ENODEV, FileStep::open, true, doserr::drive_not_ready},
      {EIO, FileStep::write, true, doserr::hardware_failure},
      {EIO, FileStep::write, false, doserr::write_error},
      {EIO, FileStep::read, false, doserr::read_error},
      {EDQUOT, FileStep::write, false, doserr::write_error},
      {ENFILE, FileStep::open, false, doserr::too_many_open_files},
      {EPERM, FileStep::open, false, doserr::access_denied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(dos_error(c.err, c.step, c.device), c.code);
  }
}

}  // namespace
}  // namespace conkit
