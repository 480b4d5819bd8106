// The command line as Linux users give it: paths to DOS paths on real directories,
// switches and help spellings, the version line, and the programs started so.
#include "conkit/cmdline.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/pty.h"
#include "support/tempdir.h"

namespace conkit {
namespace {

namespace fs = std::filesystem;

using testing_kit::Launch;
using testing_kit::run_piped;
using testing_kit::TempDir;
using testing_kit::WorkingDirectory;
using testing_kit::write_file;

// The temporary directory's DOS path in UTF-8, as parameters are given: "C:\TMP\V...\".
std::string dos_of(const TempDir& tmp) { return tmp.dos(); }

TEST(CommandLine, LinuxPathsBecomeDosPaths) {
  TempDir tmp;
  fs::create_directories(tmp / "samples");
  fs::create_directories(tmp / "work");
  fs::create_directories(tmp / "Work Files");
  fs::create_directories(tmp / "sub dir");
  for (auto name : {"samples/LETTERS.TXT", "samples/smörgås.txt", "samples/a_long_name.text",
                    "my letter.txt", "a_long_name.text", "日本.txt", "ł.txt", "LETTERS.TXT",
                    "Work Files/notes.txt", "plain.txt", "res."})
    write_file(tmp / name);
  fs::create_directory_symlink(tmp / "samples", tmp / "link");
  const std::string full = dos_of(tmp);  // the temporary directory from C:\ on

  struct Case {
    std::string given, program_sees;
    std::string cwd = "";  // below the temporary directory; empty: itself
  } cases[] = {
      // Relative and absolute paths below the working directory stay relative.
      {"samples/LETTERS.TXT", "SAMPLES\\LETTERS.TXT"},
      {"./samples/LETTERS.TXT", "SAMPLES\\LETTERS.TXT"},
      {tmp / "samples/LETTERS.TXT", "SAMPLES\\LETTERS.TXT"},
      {"samples/../samples/./LETTERS.TXT", "SAMPLES\\LETTERS.TXT"},
      {"samples//LETTERS.TXT", "SAMPLES\\LETTERS.TXT"},
      {"link/LETTERS.TXT", "SAMPLES\\LETTERS.TXT"},  // resolved as Linux resolves it
      // Outside it, in full from C:\.
      {"../samples/LETTERS.TXT", full + "SAMPLES\\LETTERS.TXT", "work"},
      {tmp / "my letter.txt", full + "MYLETT~1.TXT", "work"},
      {"../work/../日本.txt", full + "__~1.TXT", "work"},
      {"/tmp", "C:\\TMP"},
      {"/", "C:\\"},
      {"..", "..", "work"},  // a DOS name as it stands
      {"../", full.substr(0, full.size() - 1) + "\\", "work"},
      // Long names, blanks and characters DOS cannot hold: their aliases.
      {"my letter.txt", "MYLETT~1.TXT"},
      {"./my letter.txt", "MYLETT~1.TXT"},
      {"a_long_name.text", "A_LONG~1.TEX"},
      {"samples/a_long_name.text", "SAMPLES\\A_LONG~1.TEX"},
      {"Work Files/notes.txt", "WORKFI~1\\NOTES.TXT"},
      {"sub dir/", "SUBDIR~1\\"},
      {"res.", "RES~1"},
      {"日本.txt", "__~1.TXT"},
      {"ł.txt", "_~1.TXT"},
      // Code page 437 letters: the DOS name in capitals, in UTF-8 as parameters are.
      {"samples/smörgås.txt", "SAMPLES\\SMÖRGÅS.TXT"},
      {"smörgås.txt", "smörgås.txt"},  // a valid DOS name; missing here anyway
      // Not there yet: the directory part converted, the last component as typed.
      {"samples/new file.txt", "SAMPLES\\new file.txt"},
      {"Work Files/Out.txt", "WORKFI~1\\Out.txt"},
      {"../new.txt", full + "new.txt", "work"},
      {"/tmp/zz-not-there-" + std::to_string(::getpid()), "C:\\TMP\\zz-not-there-" +
                                                               std::to_string(::getpid())},
      // A directory of the path missing, or a file used as one: as given.
      {"nodir/x.txt", "nodir/x.txt"},
      {"samples/LETTERS.TXT/x", "samples/LETTERS.TXT/x"},
      {"/nodir-" + std::to_string(::getpid()) + "/x", "/nodir-" + std::to_string(::getpid()) + "/x"},
      // Switches: "/word" naming nothing.
      {"/B", "/B"},
      {"/nothing-" + std::to_string(::getpid()), "/nothing-" + std::to_string(::getpid())},
      // The help spellings.
      {"--help", "?"},
      {"-h", "?"},
      {"/?", "?"},
      {"?", "?"},
      // Everything else as it is: DOS names and paths, devices, names not there.
      {"LETTERS.TXT", "LETTERS.TXT"},
      {"plain.txt", "plain.txt"},
      {"missing name.txt", "missing name.txt"},
      {"c:\\work\\in.txt", "c:\\work\\in.txt"},
      {"..\\x.txt", "..\\x.txt"},
      {"PRN", "PRN"},
      {".", "."},
      {"", ""},
      {"-x", "-x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given + " in " + (c.cwd.empty() ? "." : c.cwd));
    WorkingDirectory cd(c.cwd.empty() ? tmp.path() : tmp / c.cwd);
    EXPECT_EQ(dos_parameter(c.given), c.program_sees);
  }
}

// With a.txt and A.TXT side by side a.txt holds the DOS name A.TXT: each Linux name
// given must still reach its own file.
TEST(CommandLine, CaseVariantsReachTheFileNamed) {
  TempDir tmp;
  write_file(tmp / "a.txt");
  write_file(tmp / "A.TXT");
  write_file(tmp / "B.txt");
  WorkingDirectory cd(tmp.path());
  struct Case {
    std::string given, program_sees;
  } cases[] = {
      {"a.txt", "a.txt"},
      {"A.TXT", "A~1.TXT"},
      {"./A.TXT", "A~1.TXT"},
      {"B.txt", "B.txt"},  // alone: its own name reaches it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(dos_parameter(c.given), c.program_sees);
  }
}

TEST(CommandLine, VersionLineOfEachProgram) {
  struct Case {
    std::string started_as, line;
  } cases[] = {
      {"VORNSPAN", "VORN page SPAN (Ver 1.8)"},
      {"/usr/local/bin/vornswap", "VORN SWAPper (Ver 2.3)"},
      {"./VORNTYPE", "VORN to TYPEwriter (Ver 1.11)"},
      {"VORNCROP", "VORN CROPper (Ver 2.0)"},
      {"VORNSEG", "VORNSEG (Ver 1.9)"},
      {"VornLeaf", "VORN LEAFmaker (Ver 1.12)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.started_as);
    const Identity* id = program_identity(c.started_as);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(title_line(*id), c.line);
  }
  EXPECT_EQ(program_identity("kitdemo"), nullptr);
  EXPECT_EQ(program_identity("VORNSPAN.bak"), nullptr);
}

// The real programs, started from the top of the source tree.
TEST(CommandLine, ProgramsTakeLinuxPathsAndAnswerVersion) {
  const std::string bin = VORN_BIN_DIR;
  Launch version{bin + "/VORNSPAN", {"--version"}};
  auto run = run_piped(version, "");
  EXPECT_EQ(run.status.code, 0);
  EXPECT_EQ(run.out, "VORN page SPAN (Ver 1.8)\n");
  EXPECT_EQ(run.err, "");

  // The name from the command line is the first answer: Return takes it.
  Launch span{bin + "/VORNSPAN", {"samples/LETTERS.TXT"}};
  span.cwd = VORN_SOURCE_DIR;
  run = run_piped(span, std::string(8, '\n'));
  EXPECT_EQ(run.status.code, 0);
  EXPECT_NE(run.out.find("INPUT FILE NAME? SAMPLES\\LETTERS.TXT\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Longest page 1 contains 18 lines"), std::string::npos) << run.out;

  for (std::string help : {"--help", "-h", "/?"}) {
    SCOPED_TRACE(help);
    Launch asked{bin + "/VORNSWAP", {help}};
    run = run_piped(asked, "");
    EXPECT_EQ(run.status.code, 0);
    EXPECT_NE(run.out.find("Usage: VORNSWAP [inputFile] [outputFile]"), std::string::npos)
        << run.out;
  }
}

}  // namespace
}  // namespace conkit
