// A soak: many passes of the six programs in teletype mode with answers drawn at
// random from valid and invalid ones (a seeded generator, so that a failure can be
// run again), each program looping through AGAIN for as long as its answers last.
// No run may crash or end otherwise than with 0 or 1, the heap in use may not grow
// from the first hundred passes to the last, and no file descriptor may stay open
// after a run. The real binaries are soaked the same way, their open descriptors
// and resident memory looked at while they wait for the next answer.
//
// VORN_SOAK_PASSES sets the number of passes (`make soak`: 10,000), VORN_SOAK_SEED
// the generator's seed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cut/seg.h"
#include "pagelen/span.h"
#include "pagesplit/leaf.h"
#include "print/vorntype.h"
#include "support/pty.h"
#include "support/script.h"
#include "support/tempdir.h"
#include "translate/swap.h"
#include "trim/crop.h"

namespace testing_kit {
namespace {

namespace fs = std::filesystem;

long setting(const char* name, long otherwise) {
  const char* s = std::getenv(name);
  return s && *s ? std::strtol(s, nullptr, 10) : otherwise;
}

// The answers drawn from: defaults, yes and no, numbers in and out of every range,
// refused numbers, file names that exist, do not, are directories, devices, masks or
// invalid, and keys (Esc, Up, Ctrl-C and a cancel). "n" and Return alone, which may
// end a program at AGAIN, are drawn less often, so that a run makes several passes.
struct Answers {
  std::vector<std::string> common = {
      "y", "Y", "x", "yes", " y", "1", "2", "0", "-1", "5", "18", "20", "40", "60", "61",
      "79", "80", "255", "256", "9999", "32767", "32768", "-32768", "99999", "12a", "+12", "007",
      "D", "G", "B", "H", "L", "7", "IN.TXT", "in.txt", "MARKS.TXT", "EMPTY.TXT", "OUT.TXT",
      "OUT2.TXT", "SUB", "SUB\\NEW.TXT", "NOPE.TXT", "*.TXT", "*.*", "CON", "PRN", "NUL",
      "A:\\X.TXT", "BAD|NAME", "\\", "..", std::string(70, 'a'), "\x1b", "\x1b[A", "\x1b[A\x1b[A",
      "\x03x", "ab\bc", "\t"};
  std::vector<std::string> ending = {"", "n", "N"};
};

// One run's script: `count` answers, each ended by Return (Esc-only keys stand
// alone), in teletype form ("\n" is Return, as a pipe gives it) or as raw keys.
std::string script(std::mt19937& rng, int count, bool raw_keys) {
  static const Answers answers;
  std::string keys;
  for (int i = 0; i < count; ++i) {
    bool ending = std::uniform_int_distribution<int>(0, 19)(rng) == 0;
    const auto& pool = ending ? answers.ending : answers.common;
    keys += pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
    keys += raw_keys ? '\r' : '\n';
  }
  return keys;
}

struct Program {
  const char* name;
  std::function<void(conkit::Console&, const std::vector<std::string>&)> main_block;
  std::vector<std::string> args;
};

const std::vector<Program>& programs() {
  static const std::vector<Program> all = {
      {"VORNSPAN", vornspan::main_block, {"IN.TXT"}},
      {"VORNSWAP", vornswap::main_block, {"IN.TXT", "OUT.TXT"}},
      {"VORNCROP", vorncrop::main_block, {"IN.TXT", "OUT2.TXT"}},
      {"VORNSEG", vornseg::main_block, {"IN.TXT"}},
      {"VORNLEAF", vornleaf::main_block, {"MARKS.TXT"}},
      {"VORNTYPE", vorntype::main_block, {"IN.TXT"}},
  };
  return all;
}

// The files the answers name.
void make_files(const TempDir& dir) {
  std::string text = "Tab\there, \x84\x94\x8e and }{| letters\r\n.PAGE\r\n";
  text += std::string(300, 'w') + "\r\n\f\r\n   \r\nshort\n" + std::string("\0nul\r\n", 6);
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + " ^ of text\r\n";
  text += "after\x1amore\r\n";
  write_file(dir / "IN.TXT", text);
  write_file(dir / "MARKS.TXT", "a\r\n.page\r\nb\r\n\f\r\nc\r\n");
  write_file(dir / "EMPTY.TXT", "");
  fs::create_directory(dir / "SUB");
}

int open_descriptors(const std::string& proc_fd) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(proc_fd)) ++n;
  return n;
}

// The heap in use; 0 under AddressSanitizer, whose allocator malloc does not see
// (there LeakSanitizer checks at the end instead).
std::size_t heap_in_use() { return mallinfo2().uordblks; }

int passes_in(const std::string& transcript) {
  int n = 0;
  for (std::size_t at = 0; (at = transcript.find("AGAIN (from", at)) != std::string::npos; ++at) ++n;
  return n;
}

// In-process: the programs on the scripted platform (its clock makes the printer's
// waits free), runs in turn until the passes are done.
TEST(Soak, ScriptedSessionsInProcess) {
  const long target = setting("VORN_SOAK_PASSES", 300);
  const auto seed = std::uint32_t(setting("VORN_SOAK_SEED", 1993));
  std::mt19937 rng(seed);
  TempDir dir;
  make_files(dir);
  WorkingDirectory here(dir.path());
  const std::string lpt = dir / "lpt.out";
  setenv("VORN_LPT1", lpt.c_str(), 1);

  const int fds_before = open_descriptors("/proc/self/fd");
  long passes = 0, runs = 0;
  std::size_t heap_early = 0;
  long early_at = 0;
  std::vector<long> passes_by_program(programs().size());
  while (passes < target) {
    const std::size_t which = std::size_t(runs % long(programs().size()));
    const Program& program = programs()[which];
    std::string keys = script(rng, 60, true);
    SCOPED_TRACE(testing::Message() << program.name << ", run " << runs << " (seed " << seed << ")");
    Session s(true);
    s.platform.type(keys);
    int code = s.run([&] { program.main_block(s.con, program.args); });
    ASSERT_TRUE(code == 0 || code == 1) << "exit " << code << "\nkeys: " << keys << "\n" << s.platform.out;
    EXPECT_EQ(open_descriptors("/proc/self/fd"), fds_before) << s.platform.out;
    int made = passes_in(s.platform.out);
    passes += made;
    passes_by_program[which] += made;
    ++runs;
    // What the run made goes, so that the directory (and what is kept of it) stays
    // the same size.
    for (const auto& e : fs::directory_iterator(dir.path())) {
      std::string name = e.path().filename();
      if (name != "IN.TXT" && name != "MARKS.TXT" && name != "EMPTY.TXT" && name != "SUB" && name != "lpt.out")
        fs::remove_all(e.path());
    }
    for (const auto& e : fs::directory_iterator(dir / "SUB")) fs::remove_all(e.path());
    ::truncate(lpt.c_str(), 0);
    if (heap_early == 0 && passes >= 100) heap_early = heap_in_use(), early_at = passes;
  }
  std::size_t heap_late = heap_in_use();
  std::cout << passes << " passes in " << runs << " runs (seed " << seed << "); by program:";
  for (std::size_t i = 0; i < programs().size(); ++i) std::cout << " " << programs()[i].name << " " << passes_by_program[i];
  std::cout << "\nheap in use after " << early_at << " passes: " << heap_early << " bytes, after " << passes
            << ": " << heap_late << " bytes\n";
  for (long n : passes_by_program) EXPECT_GT(n, 0);
  // What a run keeps (the directory cache, recalled answers) does not grow with
  // the runs; it varies by some tens of kilobytes with what the last run did.
  EXPECT_LE(heap_late, heap_early + 128 * 1024);
  unsetenv("VORN_LPT1");
}

// Resident memory of a live process in KiB (Linux's /proc/PID/status).
long resident_kb(pid_t pid) {
  std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
  std::size_t at = status.find("VmRSS:");
  return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

#ifdef __SANITIZE_ADDRESS__
constexpr bool sanitized = true;  // freed memory is held back in quarantine
#else
constexpr bool sanitized = false;
#endif

// The real binaries, each with its share of the passes: answers that never end a
// program at AGAIN (a refused output still ends it, and the next process goes on),
// sent a few hundred at a time. While a process waits for more, it holds at most
// the descriptors of its first question and those of one pass (its input and an
// output); its resident memory after its first hundred passes is what it is at its
// end. VORNTYPE is left to the soak in-process: here its waits for the printer
// would be real (a delay of up to a second per character printed).
TEST(Soak, RealProgramsStayFlat) {
  const long target = setting("VORN_SOAK_PASSES", 300);
  const auto seed = std::uint32_t(setting("VORN_SOAK_SEED", 1993));
  TempDir dir;
  make_files(dir);
  const std::string lpt = dir / "lpt.out";
  const long share = (target + long(programs().size()) - 2) / long(programs().size() - 1);
  for (const Program& program : programs()) {
    // Each program's answers of their own, so that one can be run again alone.
    std::mt19937 rng(seed + std::uint32_t(&program - programs().data()));
    long passes = 0, runs = 0, longest = 0;
    if (std::string(program.name) == "VORNTYPE") continue;
    while (passes < share) {
      SCOPED_TRACE(testing::Message() << program.name << ", run " << runs << " (seed " << seed << ")");
      Launch launch{std::string(VORN_BIN_DIR) + "/" + program.name, program.args, {"VORN_LPT1=" + lpt},
                    80, 25, dir.path()};
      launch.keep_input_open = true;
      PipedProgram p(launch, "");
      ++runs;
      auto descriptors = [&] {
        std::map<int, std::string> open;
        for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(p.pid()) + "/fd"))
          open[std::stoi(e.path().filename())] = fs::read_symlink(e.path());
        return open;
      };
      ASSERT_TRUE(p.wait_until_waiting()) << p.output();
      const std::map<int, std::string> at_start = descriptors();
      long made = 0, rss_early = -1, rss_late = -1, idle = 0;
      std::size_t counted = 0;  // of the output
      for (bool waiting = true; waiting && passes + made < share;) {
        // No answer that may end it at AGAIN: no Return alone, no No, and no keys
        // that clear, recall or abort.
        std::string keys;
        while (keys.size() < 2000) {
          std::string more = script(rng, 1, false);
          bool plain = more.find_first_of("\x1b\x03\b\t") == std::string::npos;
          if (plain && more != "\n" && more != "n\n" && more != "N\n") keys += more;
        }
        p.send(keys);
        waiting = p.wait_until_waiting(std::chrono::seconds(60));
        int more = passes_in(p.output().substr(counted));
        // A few hundred answers bring passes: none for long means a question that
        // no answer of the pool satisfies, and the run would never end.
        idle = more > 0 ? 0 : idle + 1;
        ASSERT_LT(idle, 10) << p.output().substr(counted);
        made += more;
        counted = p.output().size();
        if (!waiting) break;
        std::map<int, std::string> now = descriptors();
        for (const auto& [fd, target] : at_start) EXPECT_EQ(now[fd], target);
        EXPECT_LE(now.size(), at_start.size() + 2) << testing::PrintToString(now);
        rss_late = resident_kb(p.pid());
        if (rss_early < 0 && made >= 100) rss_early = rss_late;
      }
      PipedRun r = p.wait_exit();
      EXPECT_TRUE(r.status == ExitStatus::exited(0) || r.status == ExitStatus::exited(1))
          << testing::PrintToString(r.status) << "\n" << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 3000));
      EXPECT_EQ(r.err, "");
      if (!sanitized && rss_early > 0) {
        EXPECT_LE(rss_late, rss_early + 512);
      }
      if (made > longest) {
        longest = made;
        std::cout << program.name << ": " << made << " passes in one run, resident " << rss_early
                  << " KiB after the first hundred, " << rss_late << " KiB at the end\n";
      }
      passes += made;
    }
    std::cout << program.name << ": " << passes << " passes in " << runs << " runs\n";
  }
}

}  // namespace
}  // namespace testing_kit
