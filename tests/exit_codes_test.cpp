// How VORNSPAN and VORNSWAP end, as a script sees them: the real binaries in
// teletype mode (answers piped in), every end they can reach with its exit status,
// so that no failure is ever taken for success.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "support/pty.h"
#include "support/tempdir.h"

namespace testing_kit {
namespace {

namespace fs = std::filesystem;

std::string program_path(const std::string& name) { return std::string(VORN_BIN_DIR) + "/" + name; }

// One end of a program run in teletype mode in a folder: its arguments, environment
// and answers, and the exit status and text (on standard output) it ends with.
struct EndCase {
  const char* what;
  std::vector<std::string> args;
  std::string input;
  int status;
  std::string shown;
  std::vector<std::string> env = {};
};

void expect_ends(const char* program, const TempDir& dir, std::span<const EndCase> cases) {
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    PipedRun r = run_piped({program_path(program), c.args, c.env, 80, 25, dir.path()}, c.input);
    EXPECT_EQ(r.status, ExitStatus::exited(c.status));
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
  }
}

// The answers of one VORNSWAP pass to the output out (input and output names from
// the command line, the default options), and the AGAIN question's No.
const std::string swap_pass = "\n\n\n\n\n\nn\n";
// The same when the output exists and is overwritten.
const std::string swap_overwrite = "\n\ny\n\n\n\n\nn\n";

TEST(ExitCodes, EveryEndAndItsStatus) {
  TempDir dir;
  write_file(dir / "IN.TXT", "one\r\ntwo\r\n");
  write_file(dir / "BIG.TXT", std::string(200000, 'x'));
  fs::create_directory(dir / "SUB");
  fs::create_symlink("/dev/full", dir / "FULL.TXT");
  const std::string long_name(70, 'a');  // the input prompt and it pass column 79

  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string input;
    int status;
    std::string shown;  // on standard output
  };
  const Case cases[] = {
      {"the closing line", "VORNSPAN", {"IN.TXT"}, {}, "\nn\n", 0, "   ELAPSED: "},
      {"help", "VORNSPAN", {"?"}, {}, "", 0, "VORNSPAN ?"},
      {"usage", "VORNSPAN", {"a", "b"}, {}, "", 0, "Usage: VORNSPAN [FileName]"},
      {"help", "VORNSWAP", {"?"}, {}, "", 0, "Usage: VORNSWAP"},
      {"a confirmed abort", "VORNSPAN", {}, {}, "\x03\t", 0, "You requested program abort"},
      {"the closing line", "VORNSWAP", {"IN.TXT", "OUT.TXT"}, {}, swap_pass, 0, " READY "},

      {"an output that cannot be created", "VORNSWAP", {"IN.TXT", "SUB"}, {}, swap_pass, 1,
       "FILE IS READ-ONLY OR DISK IS FULL"},
      {"a full device", "VORNSWAP", {"BIG.TXT", "FULL.TXT"}, {}, swap_overwrite, 1,
       " is not ready, bye"},
      {"a close that fails", "VORNSWAP", {"IN.TXT", "FULL.TXT"}, {}, swap_overwrite, 1,
       "DISK FULL(?), FILE MAY BE TRUNCATED"},
      {"a printer off line", "VORNSWAP", {"BIG.TXT", "PRN"}, {"VORN_LPT1=/dev/full"}, swap_pass,
       1, "Printer off line, bye"},
      {"a prompt and its answer too long", "VORNSPAN", {long_name}, {}, "\n", 1,
       "Out of range error during EDREABLN, Prompt + default too long"},
      {"the keyboard input ended", "VORNSPAN", {}, {}, "", 1, "END OF KEYBOARD INPUT"},
      {"the keyboard input ended", "VORNSWAP", {"IN.TXT"}, {}, "\n", 1, "END OF KEYBOARD INPUT"},

      // Reading /proc/self/mem from its start fails with EIO: a read error, 100.
      {"a run-time error the library reports", "VORNSPAN", {}, {}, "\\proc\\self\\mem\n", 100,
       "Runtime error 100 at "},
      {"a run-time error the interpreter explains", "VORNSWAP", {"\\proc\\self\\mem", "OUT2.TXT"},
       {}, swap_pass, 100, "Interpretation: Disk read error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.program << ": " << c.what);
    PipedRun r = run_piped({program_path(c.program), c.args, c.env, 80, 25, dir.path()}, c.input);
    EXPECT_EQ(r.status, ExitStatus::exited(c.status));
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
  }
}

// A signal ends a script's run as the signal does, SIGINT as SIGTERM: here during a
// pass over an endless input.
TEST(ExitCodes, SignalsEndTheProgram) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    PipedProgram p({program_path("VORNSPAN"), {}, {}}, "\\dev\\zero\n");
    ASSERT_TRUE(p.wait_for_output("PAGE NRO"));
    p.signal(sig);
    EXPECT_EQ(p.wait_exit().status, ExitStatus::killed_by(sig));
  }
}

// VORNTYPE's ends, with the printer a capture file, a device or a command.
TEST(ExitCodes, VorntypeEndsAndTheirStatus) {
  TempDir dir;
  write_file(dir / "IN.TXT", "one\r\ntwo\r\n");
  const std::string capture = "VORN_LPT1=" + (dir / "lpt.out");
  // A pass that only shows IN.TXT with every default, and No to AGAIN.
  const std::string show = "\nn\n\n\n\n\n\n";
  // A pass that prints on the Diconix with every default.
  const std::string print = "\n\n\n\n\n\n\n\n\n\n";
  const EndCase cases[] = {
      {"the closing line after showing", {"IN.TXT"}, show, 0, "   ELAPSED: ", {capture}},
      {"the closing line after printing", {"IN.TXT"}, print, 0, "END OF FILE ", {capture}},
      {"help", {"?"}, "", 0, "look at mode and configur commands.)"},
      {"usage", {"a", "b"}, "", 0, "Usage: VORNTYPE [FileName]"},
      {"a confirmed abort", {}, "\x03\t", 0, "You requested program abort", {capture}},
      {"a printer that cannot be opened", {"IN.TXT"}, print, 1,
       "Error prior initializing Diconix, program module alustus_diconix",
       {"VORN_LPT1=/dev/lp-vorn-test-missing"}},
      {"a printer that fails its initialisation", {"IN.TXT"}, print, 1,
       " I/O Diconix initialization", {"VORN_LPT1=/dev/full"}},
      {"the keyboard input ended", {"IN.TXT"}, "\n", 1, "END OF KEYBOARD INPUT", {capture}},
      {"a run-time error", {"\\proc\\self\\mem"}, show, 100, "Runtime error 100 at ", {capture}},
  };
  expect_ends("VORNTYPE", dir, cases);
  EXPECT_EQ(read_file(dir / "lpt.out"), "\x1b@\x1b!\x24\x1b" "2one\r\ntwo\r\n\x1b@\r\n");
  EXPECT_FALSE(fs::exists("/dev/lp-vorn-test-missing"));
}

// A printer that is a command is started by the first byte printed: a run that only
// shows a file starts no print job.
TEST(ExitCodes, VorntypeStartsThePrintCommandOnlyToPrint) {
  TempDir dir;
  write_file(dir / "IN.TXT", "one\r\n");
  const std::string command = "VORN_LPT1=|cat > " + (dir / "printed");
  PipedRun shown = run_piped({program_path("VORNTYPE"), {"IN.TXT"}, {command}, 80, 25, dir.path()},
                             "\nn\n\n\n\n\n\n");
  EXPECT_EQ(shown.status, ExitStatus::exited(0));
  EXPECT_FALSE(fs::exists(dir / "printed"));
  PipedRun printed = run_piped({program_path("VORNTYPE"), {"IN.TXT"}, {command}, 80, 25, dir.path()},
                               "\n\n\n\n\n\n\n\n\n\n");
  EXPECT_EQ(printed.status, ExitStatus::exited(0));
  EXPECT_EQ(read_file(dir / "printed"), "\x1b@\x1b!\x24\x1b" "2one\r\n\x1b@\r\n");

  // A command that takes the whole file and then fails is a failed printer write:
  // the handler reports it, and ESC ends the file as EXITED.
  const std::string failing = "VORN_LPT1=|cat > /dev/null; false";
  PipedRun failed = run_piped({program_path("VORNTYPE"), {"IN.TXT"}, {failing}, 80, 25, dir.path()},
                              "\n\n\n\n\n\n\n\n\n\x1b\n\n");
  EXPECT_NE(failed.out.find("Error origin: program module kirjoita_diconix\n\a"
                            "Error during printing, program module printer_virhe \n"),
            std::string::npos)
      << failed.out;
  EXPECT_NE(failed.out.find("EXITED FILE "), std::string::npos) << failed.out;
}

// VORNCROP's ends: the names from the command line are taken without the editor, so
// a pass needs only the four options and AGAIN.
TEST(ExitCodes, VorncropEndsAndTheirStatus) {
  TempDir dir;
  write_file(dir / "IN.TXT", "one\r\ntwo\r\n");
  std::string big;  // more than a 4096-byte buffer of output
  for (int k = 0; k < 3000; ++k) big += std::string(70, 'x') + "\r\n";
  write_file(dir / "BIG.TXT", big);
  fs::create_directory(dir / "SUB");
  fs::create_symlink("/dev/full", dir / "FULL.TXT");
  const std::string pass = "\n\n\n\nn\n", overwrite = "y\n\n\n\n\nn\n";

  const EndCase cases[] = {
      {"the closing line", {"IN.TXT", "OUT.TXT"}, pass, 0, "CONTAINS 2 ROWS"},
      {"help", {"?"}, "", 0, "Usage: VORNCROP [InputFileName] [OutputFileName]"},
      {"usage", {"a", "b", "c"}, "", 0, "   or: VORNCROP ?"},
      {"a confirmed abort", {}, "\x03\t", 0, "You requested program abort"},
      {"an output that cannot be created", {"IN.TXT", "SUB"}, pass, 1, " DENIED BY MS-DOS"},
      {"a close that fails", {"IN.TXT", "FULL.TXT"}, overwrite, 1,
       "DISK FULL(?), FILE MAY BE TRUNCATED"},
      {"the keyboard input ended", {"IN.TXT"}, "", 1, "END OF KEYBOARD INPUT"},
      {"a write that fails, explained", {"BIG.TXT", "FULL.TXT"}, overwrite, 101,
       "Interpretation: Disk write error"},
      {"a read that fails, explained", {"\\proc\\self\\mem", "OUT2.TXT"}, pass, 100,
       "Interpretation: Disk read error"},
  };
  expect_ends("VORNCROP", dir, cases);
  EXPECT_EQ(read_file(dir / "out.txt"), "one\r\ntwo\r\n");
}

// How VORNSEG ends: the cutfiles made, refused, not closed, not written.
TEST(ExitCodes, VornsegEnds) {
  TempDir dir;
  write_file(dir / "IN.TXT", "one\r\ntwo\r\n");
  std::string big;
  for (int i = 0; i < 100; ++i) big += std::string(100, 'x') + "\r\n";
  write_file(dir / "BIG.TXT", big);
  write_file(dir / "DIR.TXT", "one\r\n");
  write_file(dir / "FULL.TXT", "one\r\n");
  write_file(dir / "X.001", "one\r\n");
  fs::create_directory(dir / "dir.001");
  fs::create_symlink("/dev/full", dir / "full.001");
  fs::create_symlink("/dev/full", dir / "big.001");
  // INSTRUCTIONS, the name, the five options, AGAIN.
  const std::string pass = "\n\n\n\n\n\n\nn\n";

  const EndCase cases[] = {
      {"the closing line", {"IN.TXT"}, pass, 0, "   ELAPSED: "},
      {"help", {"/x", "?"}, "", 0, "   or: VORNSEG ?"},
      {"a cutfile that is the input", {"X.001"}, pass, 0, "x.001 IS THE INPUT FILE"},
      {"a cutfile that cannot be created", {"DIR.TXT"}, pass, 1, "dir.001 DENIED BY MS-DOS"},
      {"a cutfile that cannot be closed", {"FULL.TXT"}, pass, 1,
       "DISK FULL(?), FILE MAY BE TRUNCATED"},
      {"a cutfile that cannot be written", {"BIG.TXT"}, pass, 101, "Runtime error 101 at "},
      {"the keyboard input ended", {"IN.TXT"}, "\n\n", 1, "END OF KEYBOARD INPUT"},
  };
  expect_ends("VORNSEG", dir, cases);
  EXPECT_EQ(read_file(dir / "X.001"), "one\r\n");
}

// How VORNLEAF ends: the cutfiles made, refused, not closed, declined.
TEST(ExitCodes, VornleafEnds) {
  TempDir dir;
  write_file(dir / "IN.TXT", "one\r\n.page\r\ntwo\r\n");
  write_file(dir / "DIR.TXT", "one\r\n");
  write_file(dir / "FULL.TXT", "one\r\n");
  write_file(dir / "OLD.TXT", "one\r\n");
  write_file(dir / "OLD.001", "old\r\n");
  fs::create_directory(dir / "dir.001");
  fs::create_symlink("/dev/full", dir / "full.001");
  // The name, the five options, AGAIN.
  const std::string pass = "\n\n\n\n\n\nn\n";

  const EndCase cases[] = {
      {"the closing line", {"IN.TXT"}, pass, 0, "   ELAPSED: "},
      {"help", {"?"}, "", 0, "   or: VORNLEAF ?"},
      {"usage", {"a", "b"}, "", 0, "Usage: VORNLEAF [FileName]"},
      {"DELETE answered No", {"OLD.TXT"}, "\n\ny\n\n\n\nn\nn\n", 0, "USER REQUESTED PROGRAM ABORT"},
      {"a cutfile that cannot be created", {"DIR.TXT"}, pass, 1,
       "THE FILE OR THE DISK IS PROBABLY PROTECTED"},
      {"a cutfile that cannot be closed", {"FULL.TXT"}, pass, 1,
       "DISK FULL(?), FILE MAY BE TRUNCATED"},
      {"the keyboard input ended", {"IN.TXT"}, "\n", 1, "END OF KEYBOARD INPUT"},
  };
  expect_ends("VORNLEAF", dir, cases);
  EXPECT_EQ(read_file(dir / "OLD.001"), "old\r\n");
}

}  // namespace
}  // namespace testing_kit
