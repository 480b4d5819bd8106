// Faults around the programs, with the real binaries: output on a full file system
// and on a read-only one, an output directory removed and an input cut short while a
// pass runs, a printer whose file system fills in the middle of a line, and signals
// at a prompt and in the middle of a file on a real terminal. Each fault gives its
// report and exit status, a terminal is always given back as it was, and no input
// file is ever changed.
//
// The small and read-only file systems are tmpfs mounts made in the test, which
// needs root; without it those cases are skipped with a message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/pty.h"
#include "support/tempdir.h"

namespace testing_kit {
namespace {

namespace fs = std::filesystem;

std::string program_path(const std::string& name) { return std::string(VORN_BIN_DIR) + "/" + name; }

// What identifies a file's content: its size, its modification time and a hash of
// its first 16 MiB (a sparse file's holes need no reading: any write changes the
// time). The change time is left out: a second name made or removed changes it.
std::string fingerprint(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "missing";
  std::uint64_t hash = 14695981039346656037u;
  int fd = ::open(path.c_str(), O_RDONLY);
  char buf[65536];
  for (std::int64_t done = 0; fd >= 0 && done < 16 * 1024 * 1024;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(buf[i])) * 1099511628211u;
    done += n;
  }
  if (fd >= 0) ::close(fd);
  return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(hash);
}

// The inputs of a test, noted before the faults and compared after each.
class Inputs {
 public:
  void note(const std::string& path) { before_[path] = fingerprint(path); }
  void expect_unchanged() const {
    for (const auto& [path, print] : before_) EXPECT_EQ(fingerprint(path), print) << path << " changed";
  }

 private:
  std::map<std::string, std::string> before_;
};

// A tmpfs of a few kilobytes mounted on dir/name for one test.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& path, const std::string& options) : path_(path) {
    fs::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }

  // Takes every free byte with a file of its own.
  void fill() {
    int fd = ::open((path_ + "/.filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::fsync(fd);
    ::close(fd);
  }
  bool remount_read_only() {
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string path_, why_;
  bool mounted_ = false;
};

#define SKIP_UNLESS_MOUNTED(small)                                                     \
  if (!(small).mounted())                                                              \
  GTEST_SKIP() << "cannot mount a tmpfs (" << (small).why() << "): run the tests as root " \
               << "to see a full and a read-only file system"

std::string text_of(int lines, int width) {
  std::string t;
  for (int i = 0; i < lines; ++i) t += std::string(std::size_t(width), char('a' + i % 26)) + "\r\n";
  return t;
}

// The answers of one pass that takes every default, by program (VORNLEAF with TEMP
// names, so that its cutfiles go to the working directory), and AGAIN's No.
struct Case {
  const char* what;
  const char* program;
  std::vector<std::string> args;
  std::string keys;
  int status;
  std::string shown;
  std::vector<std::string> env = {};
  std::string cwd = {};  // below the test's directory; empty: the directory itself
};

void run_cases(const TempDir& dir, const std::vector<Case>& cases, const Inputs& inputs) {
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.program << ": " << c.what);
    std::string cwd = c.cwd.empty() ? dir.path() : dir / c.cwd;
    PipedRun r = run_piped({program_path(c.program), c.args, c.env, 80, 25, cwd}, c.keys,
                           std::chrono::seconds(60));
    EXPECT_EQ(r.status, ExitStatus::exited(c.status));
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    inputs.expect_unchanged();
  }
}

const std::string swap_pass = "\n\n\n\n\n\nn\n", crop_pass = "\n\n\n\nn\n",
                  seg_pass = "\n\n\n\n\n\n\nn\n", leaf_temp_pass = "\ny\n\n\n\n\nn\n",
                  type_print = "\n\n\n\n\n\n\n\n\n\n";

// Every output on a file system with no room left: the reports of a failed write
// (a whole 4096-byte buffer lost) and of a failed close (only the last part lost).
TEST(Faults, OutputOnAFullFileSystem) {
  TempDir dir;
  SmallFileSystem full(dir / "FULL", "size=64k");
  SKIP_UNLESS_MOUNTED(full);
  const std::string big = text_of(200, 70), small = "one\r\ntwo\r\n";
  write_file(dir / "BIG.TXT", big);
  write_file(dir / "IN.TXT", small);
  // VORNSEG puts its cutfiles beside the input.
  write_file(dir / "FULL/BIG.TXT", text_of(100, 100));  // wrapped: more than 4096 bytes a cutfile
  write_file(dir / "FULL/IN.TXT", small);
  full.fill();
  Inputs inputs;
  for (const char* name : {"BIG.TXT", "IN.TXT", "FULL/BIG.TXT", "FULL/IN.TXT"}) inputs.note(dir / name);

  const std::string lpt = "VORN_LPT1=" + (dir / "FULL/lpt.out");
  run_cases(dir,
            {
                {"a failed write", "VORNSWAP", {"BIG.TXT", "FULL/OUT.TXT"}, swap_pass, 1,
                 " is not ready, bye"},
                {"a failed close", "VORNSWAP", {"IN.TXT", "FULL/OUT2.TXT"}, swap_pass, 1,
                 "DISK FULL(?), FILE MAY BE TRUNCATED"},
                {"a failed write", "VORNCROP", {"BIG.TXT", "FULL/CROP.TXT"}, crop_pass, 101,
                 "Interpretation: Disk write error"},
                {"a failed close", "VORNCROP", {"IN.TXT", "FULL/CROP2.TXT"}, crop_pass, 1,
                 "DISK FULL(?), FILE MAY BE TRUNCATED"},
                {"a failed write", "VORNSEG", {"FULL/BIG.TXT"}, seg_pass, 101, "Runtime error 101 at "},
                {"a failed close", "VORNSEG", {"FULL/IN.TXT"}, seg_pass, 1,
                 "DISK FULL(?), FILE MAY BE TRUNCATED"},
                {"a failed write", "VORNLEAF", {"../BIG.TXT"}, leaf_temp_pass, 101,
                 "Runtime error 101 at ", {}, "FULL"},
                {"a failed close", "VORNLEAF", {"../IN.TXT"}, leaf_temp_pass, 1,
                 "DISK FULL(?), FILE MAY BE TRUNCATED", {}, "FULL"},
                {"a printer file that takes nothing", "VORNTYPE", {"IN.TXT"}, type_print, 1,
                 " I/O Diconix initialization", {lpt}},
            },
            inputs);
}

// Every output on a file system mounted read-only: the access reports.
TEST(Faults, OutputOnAReadOnlyFileSystem) {
  TempDir dir;
  SmallFileSystem ro(dir / "RO", "size=64k");
  SKIP_UNLESS_MOUNTED(ro);
  write_file(dir / "RO/IN.TXT", "one\r\n.page\r\ntwo\r\n");
  ASSERT_TRUE(ro.remount_read_only()) << std::strerror(errno);
  Inputs inputs;
  inputs.note(dir / "RO/IN.TXT");

  const std::string lpt = "VORN_LPT1=" + (dir / "RO/lpt.out");
  run_cases(dir,
            {
                {"reading is not writing", "VORNSPAN", {"RO/IN.TXT"}, "\nn\n", 0, "Longest page 1"},
                {"an output it cannot create", "VORNSWAP", {"RO/IN.TXT", "RO/OUT.TXT"}, swap_pass, 1,
                 "ro\\out.txt DENIED\nTHE DISK IS WRITE-PROTECTED\n"},
                {"an output it cannot create", "VORNCROP", {"RO/IN.TXT", "RO/CROP.TXT"}, crop_pass, 1,
                 "ro\\crop.txt DENIED BY MS-DOS"},
                {"a cutfile it cannot create", "VORNSEG", {"RO/IN.TXT"}, seg_pass, 1,
                 "ro\\in.001 DENIED BY MS-DOS"},
                {"a cutfile it cannot create", "VORNLEAF", {"RO/IN.TXT"}, "\n\n\n\n\n\nn\n", 1,
                 "THE FILE OR THE DISK IS PROBABLY PROTECTED"},
                {"a printer file it cannot open", "VORNTYPE", {"RO/IN.TXT"}, type_print, 1,
                 "Error prior initializing Diconix, program module alustus_diconix", {lpt}},
            },
            inputs);
  EXPECT_EQ(fs::directory_iterator(dir / "RO")->path().filename(), "IN.TXT");
}

// The directory that receives the cutfiles is removed while a pass waits at the
// old-cutfile question: the next cutfile cannot be created, and the program ends
// with the access report. VORNSEG writes beside its input (a second name of a file
// kept elsewhere), VORNLEAF's TEMP files go to the working directory.
TEST(Faults, OutputDirectoryRemovedMidRun) {
  struct Mid {
    const char* program;
    const char* input;     // as given on the command line, from the test's directory
    std::string keys;      // up to the question DELETE for the second cutfile
    const char* cwd;
    std::string shown;
  };
  const Mid cases[] = {
      {"VORNSEG", "OUT/IN.TXT", "\n\ny\n\n\n\n\n", "", "out\\in.002 DENIED BY MS-DOS"},
      {"VORNLEAF", "../KEEP/IN.TXT", "\ny\ny\n\n\n\n", "OUT",
       "THE FILE OR THE DISK IS PROBABLY PROTECTED"},
  };
  for (const Mid& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    fs::create_directory(dir / "KEEP");
    fs::create_directory(dir / "OUT");
    write_file(dir / "KEEP/IN.TXT", text_of(60, 70) + ".PAGE\r\n" + text_of(60, 70));
    fs::create_hard_link(dir / "KEEP/IN.TXT", dir / "OUT/IN.TXT");
    write_file(dir / "OUT/in.002", "old\r\n");
    write_file(dir / "OUT/TEMP.002", "old\r\n");
    Inputs inputs;
    inputs.note(dir / "KEEP/IN.TXT");

    Launch launch{program_path(c.program), {c.input}, {}, 80, 25, dir / c.cwd};
    launch.keep_input_open = true;
    PipedProgram p(launch, c.keys);
    // The line editor writes its row only when answered: the line before it shows.
    ASSERT_TRUE(p.wait_for_output("ALREADY EXISTS\n")) << p.output();
    EXPECT_NE(p.output().find(" READY"), std::string::npos);  // the first cutfile is made
    fs::remove_all(dir / "OUT");
    p.send("y\n");
    PipedRun r = p.wait_exit();
    EXPECT_EQ(r.status, ExitStatus::exited(1));
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    inputs.expect_unchanged();
  }
}

// The input is cut short while a pass waits in its middle (VORNSPAN at its pause,
// VORNSEG and VORNLEAF at the old-cutfile question, VORNTYPE at its rows question):
// what was read counts, the rest is the end of the file, and the pass ends as usual.
TEST(Faults, InputTruncatedMidRun) {
  // 40 pages of 100 lines: 280 kB, more than one 128 KiB buffer.
  std::string text;
  for (int page = 0; page < 40; ++page) text += (page ? ".PAGE\r\n" : "") + text_of(100, 68);
  struct Mid {
    const char* program;
    std::string keys;   // up to the pause in the middle
    std::string wait;   // what it shows there
    std::string after;  // the answers that end the pass, and AGAIN's No
    std::string shown;  // what the end shows
    std::vector<std::string> env = {};
  };
  const Mid cases[] = {
      {"VORNSPAN", "\n", "TO CONTINUE, ESC TO EXIT", std::string(40, '\n'), "Longest page "},
      {"VORNSEG", "\n\ny\n\n\n\n\n", "ALREADY EXISTS\n", "y\nn\n", " ROWS"},
      {"VORNLEAF", "\n\ny\n\n\n\n", "ALREADY EXISTS\n", "y\nn\n", " (+1) ROWS"},
      {"VORNTYPE", std::string(10, '\n'), "Encountered .page break or formfeed", std::string(100, '\n'),
       "END OF FILE "},
  };
  for (const Mid& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    write_file(dir / "IN.TXT", text);
    write_file(dir / "in.002", "old\r\n");
    Launch launch{program_path(c.program), {"IN.TXT"}, {"VORN_LPT1=" + (dir / "lpt.out")}, 80, 25,
                  dir.path()};
    launch.keep_input_open = true;
    PipedProgram p(launch, c.keys);
    ASSERT_TRUE(p.wait_for_output(c.wait)) << p.output();
    ASSERT_EQ(::truncate((dir / "IN.TXT").c_str(), 1000), 0);
    p.send(c.after);
    PipedRun r = p.wait_exit(std::chrono::seconds(60));
    EXPECT_EQ(r.status, ExitStatus::exited(0)) << r.out;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" DATE: "), std::string::npos);
    // Nothing past the first buffer was read: fewer than 40 pages.
    EXPECT_EQ(r.out.find("      40 "), std::string::npos);
  }
}

// The printer is a file on a file system of one 4 KiB page: it fills in the middle
// of a line. Each try reports the failure; ESC ends the file as EXITED, and the
// file holds exactly the first 4096 bytes of what a whole print sends.
TEST(Faults, PrinterThatFailsMidLine) {
  TempDir dir;
  SmallFileSystem small(dir / "LPT", "size=4k");
  SKIP_UNLESS_MOUNTED(small);
  write_file(dir / "IN.TXT", text_of(100, 70));
  Inputs inputs;
  inputs.note(dir / "IN.TXT");
  const std::string print = "\n\n\n\n\n\n\n\n\n\n";
  PipedRun whole = run_piped({program_path("VORNTYPE"), {"IN.TXT"}, {"VORN_LPT1=" + (dir / "whole.out")},
                              80, 25, dir.path()},
                             print + "\n\n");
  ASSERT_EQ(whole.status, ExitStatus::exited(0));
  std::string sent = read_file(dir / "whole.out");
  ASSERT_GT(sent.size(), 4096u);
  ASSERT_NE(sent[4095], '\n');  // the room ends inside a line

  // Return tries again (and fails again), ESC gives up.
  PipedRun r = run_piped({program_path("VORNTYPE"), {"IN.TXT"}, {"VORN_LPT1=" + (dir / "LPT/lpt.out")},
                          80, 25, dir.path()},
                         print + "\n\x1b\n\n", std::chrono::seconds(60));
  EXPECT_EQ(r.status, ExitStatus::exited(0));
  const std::string report = "Error origin: program module kirjoita_diconix\n\aError during printing";
  std::size_t first = r.out.find(report);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(report, first + 1), std::string::npos);
  EXPECT_NE(r.out.find("EXITED FILE "), std::string::npos);
  EXPECT_EQ(read_file(dir / "LPT/lpt.out"), sent.substr(0, 4096));
  inputs.expect_unchanged();
}

// The system call a process is blocked in (Linux's /proc/PID/syscall), or -1.
long blocked_in(pid_t pid) {
  std::string text = read_file("/proc/" + std::to_string(pid) + "/syscall");
  return text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) ? -1 : std::stol(text);
}

// Signals on a real terminal, at a prompt and in the middle of a large file:
// SIGTERM and SIGHUP end the program with the signal, SIGINT is no key and changes
// nothing (Ctrl-C is the key, and it brings the abort confirmation, mid-file too).
// Each end gives the terminal back: line mode, the normal screen, the cursor shown
// in its own shape.
class FaultSignals : public testing::Test {
 protected:
  void SetUp() override {
    // A NUL file takes a pass long enough to be stopped in its middle; it is sparse.
    int fd = ::open((dir_ / "HUGE.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, std::int64_t(64) << 30), 0);
    ::close(fd);
    inputs_.note(dir_ / "HUGE.TXT");
    fs::create_symlink("/dev/null", dir_ / "OUT.TXT");
  }

  std::unique_ptr<PtyProgram> start(const std::string& program, std::vector<std::string> args) {
    return std::make_unique<PtyProgram>(Launch{program_path(program), std::move(args), {}, 80, 25, dir_.path()});
  }

  void expect_restored(PtyProgram& p) {
    EXPECT_TRUE(p.line_mode());
    EXPECT_FALSE(p.alternate_screen());
    EXPECT_TRUE(p.cursor_visible());
    EXPECT_TRUE(p.output().ends_with(cursor_reset));
    inputs_.expect_unchanged();
  }

  // Reaches the place: at the input prompt, or in the middle of the pass.
  std::unique_ptr<PtyProgram> reach(const std::string& program, bool mid_file) {
    auto p = program == "VORNSPAN" ? start(program, {}) : start(program, {"HUGE.TXT", "OUT.TXT"});
    if (!mid_file) {
      EXPECT_TRUE(p->wait_until([&] { return p->find_row("INPUT FILE NAME") > 0 && p->waiting_for_input(); }))
          << p->screen();
      return p;
    }
    if (program == "VORNSPAN") {
      EXPECT_TRUE(p->wait_for("INPUT FILE NAME")) << p->screen();
      p->send("HUGE.TXT\r");
      EXPECT_TRUE(p->wait_for("PAGE NRO")) << p->screen();
    } else {
      EXPECT_TRUE(p->wait_for("INPUT FILE NAME")) << p->screen();
      p->send("\r\ry\r\r\r\r\r");  // OUT.TXT exists: overwrite it
      // Progress marks are being written (the first ones may have scrolled away).
      EXPECT_TRUE(p->wait_until([&] {
        return std::regex_search(p->screen(), std::regex("\\n-?[0-9]+ -?[0-9]+ -?[0-9]+ "));
      })) << p->screen();
    }
    return p;
  }

  TempDir dir_;
  Inputs inputs_;
};

TEST_F(FaultSignals, TermAndHangupEndTheProgramAndRestoreTheTerminal) {
  for (const char* program : {"VORNSPAN", "VORNSWAP"})
    for (bool mid_file : {false, true})
      for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(testing::Message() << program << (mid_file ? " mid-file, " : " at a prompt, ")
                                        << strsignal(sig));
        auto p = reach(program, mid_file);
        p->signal(sig);
        EXPECT_EQ(p->wait_exit(), ExitStatus::killed_by(sig));
        expect_restored(*p);
      }
}

TEST_F(FaultSignals, InterruptIsNoKeyAndCtrlCAsksToAbort) {
  for (const char* program : {"VORNSPAN", "VORNSWAP"})
    for (bool mid_file : {false, true}) {
      SCOPED_TRACE(testing::Message() << program << (mid_file ? " mid-file" : " at a prompt"));
      auto p = reach(program, mid_file);
      p->signal(SIGINT);
      // Ctrl-C is taken and the confirmation waits for its key (it flushed the
      // keyboard first, so nothing may be typed before).
      // The confirmation waits for its key in ppoll; work reads the file and looks
      // at the keyboard without waiting. Earlier confirmations stay on the screen:
      // the one asking is the last row written.
      const std::string asking = "Press TAB to confirm, any other key to cancel";
      auto last_row = [&] {
        int y = 25;
        while (y > 1 && p->row(y).empty()) --y;
        return p->row(y);
      };
      auto waiting_for_key = [&] { return blocked_in(p->pid()) == SYS_ppoll && p->unread_input() == 0; };
      auto confirming = [&] {
        return p->wait_until([&] { return last_row() == asking && waiting_for_key(); });
      };
      p->send("\x03");
      ASSERT_TRUE(confirming()) << p->screen();
      EXPECT_GT(p->find_row("You requested program abort"), 0) << p->screen();
      // Any other key goes on: the prompt asks again, or the work goes on.
      p->send("x");
      ASSERT_TRUE(p->wait_until([&] {
        return p->unread_input() == 0 && (mid_file ? !waiting_for_key() : last_row() != asking && waiting_for_key());
      })) << p->screen();
      p->send("\x03");
      ASSERT_TRUE(confirming()) << p->screen();
      p->send("\t");
      EXPECT_EQ(p->wait_exit(), ExitStatus::exited(0)) << p->screen();
      expect_restored(*p);
    }
}

// Bytes a process has read so far (Linux's /proc/PID/io).
long long bytes_read(pid_t pid) {
  std::string io = read_file("/proc/" + std::to_string(pid) + "/io");
  std::size_t at = io.find("rchar: ");
  return at == std::string::npos ? -1 : std::stoll(io.substr(at + 7));
}

// In teletype mode SIGINT ends a program as SIGTERM and SIGHUP do: here every
// program that reads files, stopped once it has read 8 MiB of its 64 GiB input.
TEST_F(FaultSignals, ScriptsAreEndedMidFile) {
  struct Pass {
    const char* program;
    std::vector<std::string> args;
    std::string keys;  // every answer of the pass
  };
  const Pass passes[] = {
      {"VORNSPAN", {"HUGE.TXT"}, "\n"},
      {"VORNSWAP", {"HUGE.TXT", "OUT.TXT"}, "\n\ny\n\n\n\n\n"},
      {"VORNCROP", {"HUGE.TXT", "CROP.TXT"}, "\n\n\n\n"},
      {"VORNSEG", {"HUGE.TXT"}, "\n\n\n\n\n\n\n"},
      {"VORNLEAF", {"HUGE.TXT"}, "\n\n\n\n\n\n"},
      {"VORNTYPE", {"HUGE.TXT"}, "\nn\n\n\n\n\n"},
  };
  int k = 0;
  for (const Pass& pass : passes) {
    const int sig = std::vector<int>{SIGINT, SIGTERM, SIGHUP}[std::size_t(k++ % 3)];
    SCOPED_TRACE(testing::Message() << pass.program << ", " << strsignal(sig));
    PipedProgram p({program_path(pass.program), pass.args, {}, 80, 25, dir_.path()}, pass.keys);
    // Well inside the pass, far from its end.
    bool inside = false;
    for (int step = 0; step < 100000 && !inside; ++step) {
      p.wait_for_output("\x01", std::chrono::milliseconds(10));  // moves the output along
      inside = bytes_read(p.pid()) > (8ll << 20);
    }
    ASSERT_TRUE(inside) << p.output();
    p.signal(sig);
    PipedRun r = p.wait_exit();
    EXPECT_EQ(r.status, ExitStatus::killed_by(sig)) << r.out;
    EXPECT_EQ(r.err, "");
    inputs_.expect_unchanged();
  }
}

}  // namespace
}  // namespace testing_kit
