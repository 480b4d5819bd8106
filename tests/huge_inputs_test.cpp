// Huge inputs through every program that reads files, as the real binaries in
// teletype mode: a file beyond 4 GiB with lines at its start, across the 2 GiB and
// 4 GiB offsets and at its end; a line of 1 GiB; a file of NUL bytes alone; a file
// of page markers alone. Each run is checked against the same session on a small
// model of the file (every long run of bytes cut to 300, which a 255-character line
// cannot tell apart): the same transcript, the same output files, the same exit, and
// a peak resident memory that does not grow with the input.
//
// The files are sparse where they can be (their NUL runs are holes), output goes to
// /dev/null or into small files, and every file is removed at the end. The sizes
// named above run when VORN_STRESS is set (`make stress`); otherwise each file is a
// few megabytes, so that the same checks run in every test pass.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/pty.h"
#include "support/tempdir.h"

namespace testing_kit {
namespace {

namespace fs = std::filesystem;
using std::int64_t;

std::string program_path(const std::string& name) { return std::string(VORN_BIN_DIR) + "/" + name; }

bool full_size() {
  const char* s = std::getenv("VORN_STRESS");
  return s != nullptr && *s != '\0' && std::string(s) != "0";
}

#ifdef __SANITIZE_ADDRESS__
constexpr bool sanitized = true;  // the sanitizer's own memory hides the program's
#else
constexpr bool sanitized = false;
#endif

constexpr int64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;

// A file as runs: text as it stands, or a long run of one byte (NUL runs become
// holes in the big file). The model keeps at most model_run bytes of a long run.
constexpr int64_t model_run = 300;
struct Run {
  std::string text;
  int64_t length = 0;  // of a long run
  char byte = '\0';
};

class Layout {
 public:
  Layout& text(std::string t) {
    runs_.push_back({std::move(t), 0, '\0'});
    return *this;
  }
  Layout& fill(int64_t length, char byte = '\0') {
    runs_.push_back({"", length, byte});
    return *this;
  }
  // NULs up to offset, so that the next text starts there.
  Layout& nuls_to(int64_t offset) { return fill(offset - size(true)); }

  int64_t size(bool big) const {
    int64_t n = 0;
    for (const Run& r : runs_) n += r.text.empty() ? (big ? r.length : std::min(r.length, model_run)) : int64_t(r.text.size());
    return n;
  }
  // The characters VORNSWAP writes for the long runs' bytes beyond the model's: a
  // NUL becomes "<#0>", the other bytes of long runs stay one character.
  int64_t swap_extra() const {
    int64_t n = 0;
    for (const Run& r : runs_)
      if (r.text.empty()) n += (r.length - std::min(r.length, model_run)) * (r.byte == '\0' ? 4 : 1);
    return n;
  }

  // Writes the file: NUL runs as holes in the big one, other long runs a mebibyte
  // at a time.
  void write(const std::string& path, bool big) const {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    int64_t at = 0;
    for (const Run& r : runs_) {
      if (!r.text.empty()) {
        ASSERT_EQ(pwrite(fd, r.text.data(), r.text.size(), at), ssize_t(r.text.size()));
        at += int64_t(r.text.size());
        continue;
      }
      int64_t length = big ? r.length : std::min(r.length, model_run);
      if (r.byte != '\0' || !big) {
        std::string block(std::size_t(std::min(length, MiB)), r.byte);
        for (int64_t done = 0; done < length;) {
          auto n = std::size_t(std::min<int64_t>(int64_t(block.size()), length - done));
          ASSERT_EQ(pwrite(fd, block.data(), n, at + done), ssize_t(n));
          done += int64_t(n);
        }
      }
      at += length;
    }
    ASSERT_EQ(ftruncate(fd, at), 0);
    ::close(fd);
  }

 private:
  std::vector<Run> runs_;
};

// One session of a program on IN.TXT in a directory of its own.
struct Session {
  const char* program;
  std::vector<std::string> args;
  std::string keys;  // the answers; Returns after them take every default
  bool capture_printer = false;
};

// Returns enough for every default question, every pause and every rows question
// that a file of `markers` page markers brings.
std::string returns(int64_t markers) { return std::string(std::size_t(markers) + 60, '\n'); }

std::vector<Session> sessions(int64_t markers) {
  return {
      {"VORNSPAN", {"IN.TXT"}, returns(markers)},
      {"VORNSWAP", {"IN.TXT", "OUT.TXT"}, "\n\ny" + returns(markers)},  // OUT.TXT is /dev/null
      {"VORNCROP", {"IN.TXT", "CROP.TXT"}, returns(markers)},
      {"VORNSEG", {"IN.TXT"}, returns(markers)},
      {"VORNLEAF", {"IN.TXT"}, returns(markers)},
      {"VORNTYPE", {"IN.TXT"}, returns(markers), true},  // prints on the Diconix
  };
}

struct Outcome {
  PipedRun run;
  long peak_rss_kb = 0;  // the program's peak resident memory
  std::string transcript;                     // with the directory and the time taken out
  std::map<std::string, std::string> files;  // every output file, by name
};

Outcome run_session(const Session& s, const Layout& layout, bool big) {
  TempDir dir;
  Outcome o;
  layout.write(dir / "IN.TXT", big);
  fs::create_symlink("/dev/null", dir / "OUT.TXT");
  std::vector<std::string> env;
  if (s.capture_printer) env.push_back("VORN_LPT1=" + (dir / "lpt.out"));
  // Measured by a small process between the test and the program (see peak_rss).
  const std::string rss = dir / "peak_rss";
  std::vector<std::string> args = {rss, program_path(s.program)};
  args.insert(args.end(), s.args.begin(), s.args.end());
  o.run = run_piped({program_path("peak_rss"), args, env, 80, 25, dir.path()}, s.keys,
                    std::chrono::minutes(30));
  o.peak_rss_kb = std::atol(read_file(rss).c_str());
  std::string t = o.run.out;
  for (const std::string& d : {std::string(dir.dos()), std::string(dir.dos_lower())})
    for (std::size_t at; (at = t.find(d)) != std::string::npos;) t.replace(at, d.size(), "<DIR>\\");
  o.transcript = std::regex_replace(t, std::regex(" DATE: [^\n]*"), " DATE: <TIME>");
  for (const auto& e : fs::directory_iterator(dir.path())) {
    std::string name = e.path().filename();
    if (name != "IN.TXT" && name != "OUT.TXT" && name != "peak_rss") o.files[name] = read_file(e.path());
  }
  return o;
}

// VORNSWAP's count of characters written, from its report.
int64_t characters_reported(const std::string& transcript) {
  std::smatch m;
  if (!std::regex_search(transcript, m, std::regex("CONTAINS (-?[0-9]+) CHARACTERS"))) return -1;
  return std::stoll(m[1]);
}

// Every program on the big file and on its model: the same results, flat memory.
// VORNSWAP counts every byte, so its transcript differs by its progress marks and
// its count by the characters of the bytes the model lacks. Gives the
// outcomes on the big file, by program.
std::map<std::string, Outcome> run_everywhere(const char* what, const Layout& layout,
                                              int64_t markers = 0) {
  std::cout << what << ": " << layout.size(true) << " bytes\n";
  std::map<std::string, Outcome> outcomes;
  for (const Session& s : sessions(markers)) {
    SCOPED_TRACE(testing::Message() << s.program << " on " << what);
    Outcome big = run_session(s, layout, true);
    Outcome model = run_session(s, layout, false);
    EXPECT_EQ(big.run.status, model.run.status);
    EXPECT_FALSE(big.run.status.timed_out || big.run.status.signal != 0) << big.run.err;
    EXPECT_EQ(big.run.err, "");
    if (std::string(s.program) == "VORNSWAP") {
      EXPECT_EQ(characters_reported(big.transcript),
                characters_reported(model.transcript) + layout.swap_extra());
      EXPECT_GE(characters_reported(model.transcript), 0) << model.transcript;
    } else {
      EXPECT_EQ(big.transcript, model.transcript);
    }
    EXPECT_EQ(big.files, model.files);
    std::cout << "  " << s.program << ": exit " << big.run.status.code << ", peak RSS "
              << big.peak_rss_kb << " KiB (model " << model.peak_rss_kb << " KiB)\n";
    if (!sanitized) {
      // Buffers are fixed; nothing may grow with the file.
      EXPECT_LE(big.peak_rss_kb, model.peak_rss_kb + 8 * 1024);
      EXPECT_LE(big.peak_rss_kb, 64 * 1024);
    }
    outcomes[s.program] = std::move(big);
  }
  return outcomes;
}

// Lines at the start, a NUL line up to just before 2 GiB, a line across 2 GiB, a
// NUL line up to just before 4 GiB, a line and a page marker across 4 GiB, a NUL
// line and a last line at the end (small: the same at 2 and 4 MiB).
TEST(HugeInputs, FileBeyondFourGigabytes) {
  const int64_t unit = full_size() ? GiB : MiB;
  Layout layout;
  layout.text("one\r\n.page\r\ntwo\r\n")
      .nuls_to(2 * unit - 4)
      .text("\r\nhalf\r\n")
      .nuls_to(4 * unit - 4)
      .text("\r\nedge\r\n.PAGE\r\n")
      .nuls_to(4 * unit + MiB)
      .text("\r\nlast\r\n");
  run_everywhere("a file beyond 4 GiB", layout);
}

TEST(HugeInputs, OneGigabyteLine) {
  Layout layout;
  layout.text("before\r\n").fill(full_size() ? GiB : 4 * MiB, 'x').text("\r\nafter\r\n");
  run_everywhere("a 1 GiB line", layout);
}

TEST(HugeInputs, NulBytesOnly) {
  Layout layout;
  layout.fill(full_size() ? GiB : 4 * MiB);
  run_everywhere("a file of NUL bytes", layout);
}

// Markers in each form every program knows (.PAGE alone, a formfeed alone, either
// among other text, in any letter case); VORNLEAF stops at its 1000th cutfile.
TEST(HugeInputs, PageMarkersOnly) {
  const int64_t pairs = full_size() ? 50000 : 1500;
  Layout layout;
  std::string block;
  for (int64_t i = 0; i < pairs; ++i) block += i % 2 ? ".PAGE\r\n\f\r\n" : "x .Page y\r\na\fb\r\n";
  layout.text(block);
  const int64_t markers = 2 * pairs;
  std::map<std::string, Outcome> outcomes = run_everywhere("a file of page markers", layout, markers);

  // Counted by hand: every marker after the first closes a page of no rows, and
  // the end closes the last one.
  for (const std::string p : {"VORNSPAN", "VORNLEAF", "VORNTYPE"}) {
    SCOPED_TRACE(p);
    Outcome& o = outcomes[p];
    auto count = [&](const std::string& text) {
      int64_t n = 0;
      for (std::size_t at = 0; (at = o.transcript.find(text, at)) != std::string::npos; ++at) ++n;
      return n;
    };
    if (p == "VORNSPAN") {
      EXPECT_EQ(o.run.status, ExitStatus::exited(0));
      EXPECT_EQ(count("             0            0               0\n"), markers);
      EXPECT_NE(o.transcript.find("\n" + std::to_string(markers).insert(0, 8 - std::to_string(markers).size(), ' ') +
                                  "             0            0               0\n"),
                std::string::npos);
      EXPECT_NE(o.transcript.find("Longest page 1 contains 0 lines\nWidest page 1 contains 0 colums\n"),
                std::string::npos);
    } else if (p == "VORNLEAF") {
      EXPECT_EQ(o.run.status, ExitStatus::exited(1));
      EXPECT_EQ(count(" CONTAINS 0 (+1) ROWS "), 999);
      EXPECT_NE(o.transcript.find("ACCESS TO <DIR>\\in.:00 DENIED BY MS-DOS\n"), std::string::npos);
      EXPECT_EQ(o.files.size(), 999u);
      EXPECT_EQ(o.files["in.999"], "\r\n");
    } else {
      EXPECT_EQ(o.run.status, ExitStatus::exited(0));
      EXPECT_EQ(count("Encountered .page break or formfeed\n"), markers);
      EXPECT_NE(o.transcript.find("END OF FILE <DIR>\\in.txt"), std::string::npos);
    }
  }
}

// VORNSWAP's progress mark number is a 16-bit signed number: after mark 32767 the
// next is -32768. A NUL becomes four characters, so 8.2 MB of NULs bring 32768
// marks and more.
TEST(HugeInputs, SwapProgressMarksWrapAtSixteenBits) {
  TempDir dir;
  Layout layout;
  layout.fill(8200 * 1000);
  layout.write(dir / "IN.TXT", true);
  fs::create_symlink("/dev/null", dir / "OUT.TXT");
  PipedRun r = run_piped({program_path("VORNSWAP"), {"IN.TXT", "OUT.TXT"}, {}, 80, 25, dir.path()},
                         "\n\ny\n\n\n\n\nn\n", std::chrono::minutes(5));
  EXPECT_EQ(r.status, ExitStatus::exited(0));
  // The marks fill whole rows; a row's end may fall inside a number.
  std::string marks = r.out;
  std::erase(marks, '\n');
  EXPECT_NE(marks.find(" 32766 32767 -32768 -32767 "), std::string::npos);
  EXPECT_EQ(marks.find("32768 "), marks.find("-32768 ") + 1);
  EXPECT_EQ(characters_reported(r.out), 4 * 8200 * 1000);
}

}  // namespace
}  // namespace testing_kit
