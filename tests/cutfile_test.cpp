// The cutfile routines shared by VORNSEG and VORNLEAF: names, the question on old
// cutfiles, the refusal of a cutfile that is the input, creation and close; and the
// directory lookups that many new cutfiles make cheap.
#include "cut/cutfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "conkit/dosfs.h"
#include "conkit/filenames.h"
#include "conkit/shell.h"
#include "conkit/textfile.h"
#include "support/script.h"
#include "support/tempdir.h"

using namespace testing_kit;
namespace fs = std::filesystem;

namespace {

TEST(CutfileName, Table) {
  struct Case {
    const char* source;
    int serial;
    std::string name;
  };
  const Case cases[] = {
      {"c:\\text\\report.txt", 1, "c:\\text\\report.001"},
      {"c:\\text\\readme", 12, "c:\\text\\readme.012"},
      {"c:\\my.dir\\readme", 1, "c:\\my.001"},
      {"c:\\text\\readme.", 1, "c:\\text\\readme..001"},
      {"c:\\data\\big.txt", 999, "c:\\data\\big.999"},
      {"c:\\data\\big.txt", 100, "c:\\data\\big.100"},
      {"c:\\data\\big.txt", 1000, "c:\\data\\big.:00"},
      {"c:\\data\\big.txt", 1099, "c:\\data\\big.:99"},
      {"c:\\data\\big.txt", 1100, "c:\\data\\big.;00"},
      {"c:\\a.b\\c.d", 7, "c:\\a.b\\c.007"},
      {"TEMP", 3, "TEMP.003"},
      {".", 1, "..001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " " << c.serial);
    EXPECT_EQ(cutfile::cutfile_name(c.source, c.serial), c.name);
  }
}

TEST(CutfileName, TempNamesInTheCurrentDirectoryInCapitals) {
  TempDir dir;
  fs::create_directory(dir / "my.dir");
  WorkingDirectory cwd(dir / "my.dir");
  cutfile::Form temp{true, true, true};
  // The dot of the directory does not take the name: TEMP is the source.
  EXPECT_EQ(cutfile::name_for(temp, "c:\\x\\in.txt", 2), dir.dos() + "MY.DIR\\TEMP.002");
  EXPECT_EQ(cutfile::name_for({}, "c:\\x\\in.txt", 2), "c:\\x\\in.002");
}

// A pass's input, open as the programs open it, in a directory of its own.
struct Pass {
  TempDir dir;
  WorkingDirectory cwd{dir.path()};
  conkit::TextReader input;
  Session s{true};
  explicit Pass(const std::string& input_name = "in.txt") {
    write_file(dir / input_name, "text\r\n");
    input.open(dir / input_name);
    s.text_mode();
  }
  std::string source() const { return dir.dos_lower() + "in.txt"; }
};

TEST(CheckOldCutfile, ExistenceAndTheDeletionQuery) {
  struct Case {
    const char* what;
    bool old_file, deletion_query;
    std::string answer;  // to "DELETE"
    cutfile::Stop stop;
    long questions;
  };
  const Case cases[] = {
      {"absent, no query", false, false, "", cutfile::Stop::none, 0},
      {"absent, query", false, true, "", cutfile::Stop::none, 0},
      {"present, no query: overwritten without a word", true, false, "", cutfile::Stop::none, 0},
      {"present, query, Yes", true, true, "y\r", cutfile::Stop::none, 1},
      {"present, query, Return takes Yes", true, true, "\r", cutfile::Stop::none, 1},
      {"present, query, No", true, true, "n\r", cutfile::Stop::declined, 1},
  };
  for (bool leaf : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (leaf ? " (VORNLEAF)" : ""));
      Pass p;
      if (c.old_file) write_file(p.dir / "in.001", "old");
      p.s.keys(c.answer);
      cutfile::OldCheck check;
      cutfile::Form form{false, leaf, leaf};
      EXPECT_EQ(p.s.run([&] {
        check =
            cutfile::check_old_cutfile(p.s.con, form, p.source(), 1, c.deletion_query, p.input, 0);
      }),
                0);
      EXPECT_EQ(check.name, p.dir.dos_lower() + "in.001");
      EXPECT_EQ(check.stop, c.stop);
      std::string expected;
      if (c.questions)
        expected = "FILE " + check.name + " ALREADY EXISTS\nDELETE (n,Y)? " +
                   std::string(c.answer == "\r" ? "" : c.answer.substr(0, 1)) + "\n";
      if (leaf && c.stop == cutfile::Stop::declined) expected += "USER REQUESTED PROGRAM ABORT\n";
      EXPECT_EQ(p.s.platform.out, expected);
      EXPECT_TRUE(p.s.platform.keys.empty());
    }
}

// The input big.001 makes the cutfile big.001, and a link to the input may stand
// where a cutfile goes: creating it would truncate the input before it is read.
TEST(CheckOldCutfile, TheInputItselfIsRefused) {
  struct Case {
    const char* what;
    const char* input_name;
    const char* link;  // a hard link to the input, or none
    bool symbolic;
  };
  const Case cases[] = {
      {"input named as the cutfile", "in.001", nullptr, false},
      {"a hard link", "in.txt", "in.001", false},
      {"a symbolic link", "in.txt", "in.001", true},
      {"a case variant", "in.txt", "IN.001", true},
  };
  for (bool leaf : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (leaf ? " (VORNLEAF)" : ""));
      Pass p(c.input_name);
      if (c.link && c.symbolic)
        fs::create_symlink(p.dir / c.input_name, p.dir / c.link);
      else if (c.link)
        fs::create_hard_link(p.dir / c.input_name, p.dir / c.link);
      cutfile::OldCheck check;
      // The refusal comes before the question, which is never asked.
      p.s.run([&] {
        check = cutfile::check_old_cutfile(p.s.con, {false, leaf, leaf},
                                           p.dir.dos_lower() + c.input_name, 1, true, p.input, 0);
      });
      EXPECT_EQ(check.stop, cutfile::Stop::is_input);
      EXPECT_EQ(p.s.platform.out, "FILE " + check.name + " IS THE INPUT FILE\n\a");
      EXPECT_EQ(p.s.bells(), 1);
      EXPECT_EQ(read_file(p.dir / c.input_name), "text\r\n");
    }
}

TEST(CreateCutfile, ALinkMadeAfterTheCheckIsRefusedToo) {
  Pass p;
  std::string name = p.dir.dos_lower() + "in.001";
  conkit::set_output_open_hook(
      [&](const std::string&) { fs::create_hard_link(p.dir / "in.txt", p.dir / "in.001"); });
  conkit::TextWriter file;
  bool created = true;
  EXPECT_EQ(
      p.s.run([&] { created = cutfile::create_cutfile(p.s.con, {}, file, name, 1, p.input); }), 0);
  conkit::set_output_open_hook({});
  EXPECT_FALSE(created);
  EXPECT_FALSE(file.is_open());
  EXPECT_TRUE(p.input.is_open());
  EXPECT_EQ(p.s.platform.out, "FILE " + name + " IS THE INPUT FILE\n\a");
  EXPECT_EQ(read_file(p.dir / "in.txt"), "text\r\n");
}

TEST(CreateCutfile, RefusedCreationEndsTheProgramWithTheAccessReport) {
  struct Case {
    const char* what;
    int serial;
    bool leaf;
    std::string name;  // in the directory
  };
  const Case cases[] = {
      {"a directory in the way", 1, false, "in.001"},
      {"serial 1000", 1000, false, "in.:00"},
      {"serial 1000, VORNLEAF", 1000, true, "in.:00"},
      {"serial 2000", 2000, false, "in.B00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pass p;
    if (c.serial == 1) fs::create_directory(p.dir / "in.001");
    std::string name = cutfile::cutfile_name(p.source(), c.serial);
    conkit::TextWriter file;
    int code = p.s.run([&] {
      cutfile::create_cutfile(p.s.con, {false, c.leaf, c.leaf}, file, name, c.serial, p.input);
    });
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(p.input.is_open());
    EXPECT_EQ(p.s.platform.out, "ACCESS TO " + name + " DENIED BY MS-DOS\n" +
                                    (c.leaf ? "THE FILE OR THE DISK IS PROBABLY PROTECTED\n" : "") +
                                    "\a");
    if (c.serial >= 1000) {
      EXPECT_FALSE(fs::exists(p.dir / c.name));
    }
  }
}

TEST(CloseCutfile, AFailedCloseIsTheCloseReportAndAFailedWriteARuntimeError) {
  struct Case {
    const char* what;
    std::size_t bytes;
    int code;
    std::string shown;
  };
  const Case cases[] = {
      {"written", 10, 0, ""},
      {"the last partial block lost", 100, 1,
       "FAILED TO CLOSE c:\\x.001 PROPERLY\nDISK FULL(?), FILE MAY BE TRUNCATED\n"},
      {"a whole block lost", 4096, 101, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(true);
    s.text_mode();
    conkit::TextWriter file;
    ASSERT_EQ(file.open(c.code == 0 ? "/dev/null" : "/dev/full"), 0);
    file.set_checked(true);
    int code = s.run([&] {
      // A full first block fails as it is written; the rest only at the close.
      if (c.bytes < conkit::dos_file_buffer)
        file.write(std::string(c.bytes, 'x'));
      else
        file.write(std::string(c.bytes - 1, 'x'));
      if (c.bytes >= conkit::dos_file_buffer) file.set_checked(false), file.write("x");
      cutfile::close_cutfile(s.con, file, "c:\\x.001");
    });
    EXPECT_EQ(code, c.code);
    if (c.code != 101) {
      EXPECT_EQ(s.platform.out, c.shown);
    }
  }
}

// ---- The program's own creations in what is kept of a directory ----

// A clock an hour ahead: every directory read is settled.
conkit::DirectoryCache settled_cache() {
  return conkit::DirectoryCache([] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (std::int64_t(now.tv_sec) + 3600) * 1'000'000'000;
  });
}

void create(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  ::close(fd);
}

TEST(DirectoryCacheCreations, AddedWithoutReadingTheDirectoryAgain) {
  TempDir tmp;
  for (const char* n : {"a.txt", "longfilename.txt", "BIG.002", "notes"}) write_file(tmp / n);
  auto cache = settled_cache();
  const std::string dir = tmp.path();
  ASSERT_TRUE(cache.names(dir).linux_name("A.TXT"));
  ASSERT_EQ(cache.reads(), 1u);

  for (int i = 1; i <= 20; ++i) {
    std::string name = "big." + std::string(i < 10 ? "00" : "0") + std::to_string(i);
    if (i == 2) continue;  // BIG.002 is there in capitals
    bool current = cache.was_current(dir);
    EXPECT_TRUE(current);
    create(tmp / name);
    cache.note_created(dir, name, current);
    conkit::Text dos = conkit::dos_capitals(name);
    EXPECT_EQ(cache.names(dir).linux_name(dos), name);
    EXPECT_EQ(cache.names(dir).dos_name(name), dos);
  }
  EXPECT_EQ(cache.names(dir).linux_name("LONGFI~1.TXT"), "longfilename.txt");
  EXPECT_EQ(cache.names(dir).linux_name("a.txt"), "a.txt");
  EXPECT_EQ(cache.reads(), 1u);

  // An open of a file that is there changes nothing.
  bool current = cache.was_current(dir);
  cache.note_created(dir, "a.txt", current);
  EXPECT_EQ(cache.names(dir).linux_name("A.TXT"), "a.txt");
  EXPECT_EQ(cache.reads(), 1u);
}

// A creation that would change another entry's DOS name, a name that needs an
// alias, or a directory changed by another hand before the creation: what is kept
// is dropped, and the next lookup reads the directory and finds the truth.
TEST(DirectoryCacheCreations, DroppedWhenTheAdditionCannotBeTrusted) {
  struct Case {
    const char* what;
    std::string name;
    std::string other;  // made by another process before the creation, if any
    std::string dos;    // the new file's DOS name after the reading
    std::string long_name_dos;
  };
  const Case cases[] = {
      {"the name of another entry's alias", "longfi~1.txt", "", "LONGFI~1.TXT", "LONGFI~2.TXT"},
      {"a case variant of an entry", "big.002", "", "BIG.002", "LONGFI~1.TXT"},
      {"a name that needs an alias", "long name.text", "", "LONGNA~1.TEX", "LONGFI~1.TXT"},
      {"another file made before", "big.001", "other.txt", "BIG.001", "LONGFI~1.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    for (const char* n : {"a.txt", "longfilename.txt", "BIG.002"}) write_file(tmp / n);
    auto cache = settled_cache();
    const std::string dir = tmp.path();
    cache.names(dir);
    if (!c.other.empty()) create(tmp / c.other);
    bool current = cache.was_current(dir);
    EXPECT_EQ(current, c.other.empty());
    create(tmp / c.name);
    cache.note_created(dir, c.name, current);
    EXPECT_EQ(cache.names(dir).dos_name(c.name), c.dos);
    EXPECT_EQ(cache.reads(), 2u);
    EXPECT_EQ(cache.names(dir).dos_name("longfilename.txt"), c.long_name_dos);
    if (!c.other.empty()) {
      EXPECT_EQ(cache.names(dir).linux_name("OTHER.TXT"), c.other);
    }
    EXPECT_EQ(cache.reads(), 2u);
  }
}

// A directory read just after a change (here every reading counts as that: the
// clock stands at 1970) is read again at the next lookup after the program's own
// creation, and then no more while the program alone changes it; another hand's
// change is read again.
TEST(DirectoryCacheCreations, AnUnsettledDirectoryIsReadOnceMore) {
  TempDir tmp;
  write_file(tmp / "a.txt");
  conkit::DirectoryCache cache([] { return std::int64_t(0); });
  const std::string dir = tmp.path();
  cache.names(dir);
  cache.names(dir);
  EXPECT_EQ(cache.reads(), 2u);  // unsettled: read at every lookup
  for (int i = 1; i <= 20; ++i) {
    std::string name = "big.0" + std::to_string(10 + i);
    bool current = cache.was_current(dir);
    EXPECT_TRUE(current);
    create(tmp / name);
    cache.note_created(dir, name, current);
    EXPECT_EQ(cache.names(dir).linux_name(conkit::dos_capitals(name)), name);
  }
  EXPECT_EQ(cache.reads(), 3u);
  create(tmp / "other.txt");
  EXPECT_EQ(cache.names(dir).linux_name("OTHER.TXT"), "other.txt");
  EXPECT_EQ(cache.reads(), 4u);
}

// The cutfiles of a pass are found and made without a read of their directory per
// cutfile: TextWriter adds each to the process's cache. The directory, just made,
// is read at each lookup until the first creation, once more after it, and then no
// more.
TEST(DirectoryCacheCreations, CutfilesOfAPassReadTheDirectoryOnce) {
  Pass p;
  for (int i = 0; i < 300; ++i) write_file(p.dir / ("other" + std::to_string(i) + ".text"));
  auto& cache = conkit::directory_cache();
  const auto reads = cache.reads(p.dir.path());
  const auto namings = cache.namings(p.dir.path());
  p.s.run([&] {
    for (int serial = 1; serial <= 50; ++serial) {
      auto check = cutfile::check_old_cutfile(p.s.con, {}, p.source(), serial, false, p.input, 0);
      conkit::TextWriter file;
      ASSERT_TRUE(cutfile::create_cutfile(p.s.con, {}, file, check.name, serial, p.input));
      file.write_line("x");
      cutfile::close_cutfile(p.s.con, file, check.name);
    }
  });
  // Two lookups before the first creation (the existence test, the creation), one
  // after it.
  EXPECT_LE(cache.reads(p.dir.path()) - reads, 3u);
  EXPECT_GE(cache.reads(p.dir.path()) - reads, 1u);
  // What the reads found was named once: the reads after it only confirmed it, the
  // cutfiles were added as they were made.
  EXPECT_EQ(cache.namings(p.dir.path()) - namings, 1u);
  EXPECT_TRUE(fs::exists(p.dir / "in.050"));
  EXPECT_EQ(conkit::DirectoryNames::read(p.dir.path()).dos_name("in.050"), "IN.050");
}

}  // namespace
