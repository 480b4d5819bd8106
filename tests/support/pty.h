// The end-to-end test driver: a real program binary in a real pseudo-terminal, its
// output fed into a libvterm terminal of the same size, so that tests read what a
// user would see (text, colours, cursor, bells) and type what a user would type.
// Also a runner for teletype mode, with standard input and output as pipes.
//
// Coordinates: rows and columns are 1-based terminal positions.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <regex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "conkit/keys.h"

struct VTerm;
struct VTermScreen;

namespace testing_kit {

// What to start: the binary, its arguments and environment, the terminal's size.
struct Launch {
  std::string program;                 // path of the binary
  std::vector<std::string> args = {};  // arguments after the program's name
  // "NAME=value" settings on top of the test's own environment, with TERM and LANG
  // preset to xterm-256color and C.UTF-8 (COLUMNS, LINES and LC_* are removed); a
  // NAME alone unsets it.
  std::vector<std::string> env = {};
  int cols = 80, rows = 25;
  std::string cwd = {};  // working directory of the program; empty: the test's own
  // Standard output a pipe that the test reads (PtyProgram::piped_output), while the
  // keys still come from the terminal, which stays standard input and error.
  bool output_to_pipe = false;
  // Teletype mode (PipedProgram): standard input stays open after the input given at
  // the start, for keys sent later, until the test closes it or the program ends.
  bool keep_input_open = false;
};

// How a program ended.
struct ExitStatus {
  int code = -1;           // exit code, when it exited
  int signal = 0;          // the signal that ended it, else 0
  bool timed_out = false;  // it did not end in time and was killed

  static ExitStatus exited(int code) { return {code, 0, false}; }
  static ExitStatus killed_by(int signal) { return {-1, signal, false}; }
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};
void PrintTo(const ExitStatus& s, std::ostream* os);

struct Pos {
  int row = 0, col = 0;
  friend bool operator==(const Pos&, const Pos&) = default;
};
void PrintTo(const Pos& p, std::ostream* os);

enum class CursorStyle { block, underline, bar };
void PrintTo(CursorStyle s, std::ostream* os);

// Colours as ANSI indices (0-7, 8-15 bright, up to 255); -1 is the terminal's default.
struct CellColour {
  int fg = -1, bg = -1;
  friend bool operator==(const CellColour&, const CellColour&) = default;
};
void PrintTo(const CellColour& c, std::ostream* os);

// The bytes an xterm sends for a PC key (Return "\r", Backspace DEL, Ins "ESC [ 2 ~",
// Home "ESC [ H", F1 "ESC O P" ...).
std::string xterm_bytes(conkit::Key key);

using Clock = std::chrono::steady_clock;
inline constexpr std::chrono::milliseconds default_wait{5000};

class PtyProgram {
 public:
  explicit PtyProgram(const Launch& launch);
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Keyboard: bytes as the terminal sends them; a PC key as an xterm sends it.
  void send(std::string_view bytes);
  void press(conkit::Key key) { send(xterm_bytes(key)); }

  // Pumps the program's output into the terminal until the screen shows text
  // (anywhere) or pred holds; false when the time is up or the program ended first.
  bool wait_for(std::string_view text, std::chrono::milliseconds within = default_wait);
  bool wait_until(const std::function<bool()>& pred,
                  std::chrono::milliseconds within = default_wait);

  // Waits for the program to end, all its output read; kills it when time is up.
  ExitStatus wait_exit(std::chrono::milliseconds within = default_wait);

  // Sends a signal to the program.
  void signal(int sig);
  pid_t pid() const { return pid_; }

  // Where the program is blocked, from the system call it is in (Linux's
  // /proc/PID/syscall): waiting for input (poll, select, read), or writing to the
  // terminal while its output is not read (the driver reads only while it waits or
  // sends).
  bool waiting_for_input() const;
  bool blocked_writing() const;
  // The bytes typed that the program has not read yet.
  int unread_input() const;
  // Gives the terminal a new size, as a user dragging its window: the program gets
  // SIGWINCH; what the terminal shows is cut or extended the way libvterm does it.
  void resize(int cols, int rows);

  // What the terminal shows.
  std::string row(int y) const;               // UTF-8, trailing blanks trimmed
  std::string screen() const;                 // every row, each ending in "\n"
  int find_row(std::string_view text) const;  // first row holding text, else 0
  std::string cell(int y, int x) const;       // the character of one cell, UTF-8
  CellColour colour(int y, int x) const;
  Pos cursor() const;
  bool cursor_visible() const { return cursor_visible_; }
  CursorStyle cursor_style() const { return cursor_style_; }
  bool alternate_screen() const { return alt_screen_; }
  // Whether the terminal is in its usual line mode: canonical input, echo, and
  // signals from Ctrl-C and the like (the modes a program must give back).
  bool line_mode() const;
  int bells() const { return bells_; }

  // Every byte the program wrote to the terminal.
  const std::string& output() const { return output_; }
  // Every byte it wrote to standard output, when that is a pipe.
  const std::string& piped_output() const { return piped_; }

 private:
  // Reads what the program wrote into the terminal: waits up to timeout_ms for the
  // first bytes, then takes all there is; false once the program's side of the
  // terminal is closed and everything is read.
  bool pump(int timeout_ms);

  // Takes what the program wrote to its standard output pipe so far.
  void drain_pipe();

  pid_t pid_ = -1;
  int master_ = -1;
  int pipe_ = -1;  // the reading end of standard output, when it is a pipe
  std::string piped_;
  bool eof_ = false;
  bool reaped_ = false;
  ExitStatus status_;
  int rows_, cols_;

  VTerm* vt_ = nullptr;
  VTermScreen* vscreen_ = nullptr;
  std::string output_;
  std::string unfed_;  // output not yet given to libvterm: a split character's start
  bool cursor_visible_ = true;
  CursorStyle cursor_style_ = CursorStyle::block;
  bool alt_screen_ = false;
  int bells_ = 0;

  friend struct VTermHooks;
};

// A run in teletype mode: standard input a pipe holding input, standard output and
// standard error captured.
struct PipedRun {
  std::string out, err;
  ExitStatus status;
};
PipedRun run_piped(const Launch& launch, std::string_view input,
                   std::chrono::milliseconds within = default_wait);

// A program in teletype mode that a test can watch and signal while it runs: its
// standard input a pipe holding input (closed once all is written), its output and
// errors captured.
class PipedProgram {
 public:
  PipedProgram(const Launch& launch, std::string_view input);
  ~PipedProgram();
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  // Pumps until standard output holds text; false when time is up or output ended.
  bool wait_for_output(std::string_view text, std::chrono::milliseconds within = default_wait);
  // What standard output holds so far.
  const std::string& output() const { return run_.out; }
  // More keys, when the launch keeps standard input open; then its end.
  void send(std::string_view more);
  void close_input();
  // Pumps until every key is read and the program waits for more (blocked reading
  // or polling); false when time is up or it ended.
  bool wait_until_waiting(std::chrono::milliseconds within = default_wait);
  pid_t pid() const { return pid_; }
  void signal(int sig);
  // Waits for the program to end, all its output read; kills it when time is up.
  PipedRun wait_exit(std::chrono::milliseconds within = default_wait);

 private:
  // Moves input, output and errors for up to timeout_ms; false once both outputs ended.
  bool pump(int timeout_ms);

  std::string input_;  // what is still to be written
  bool keep_input_open_ = false;
  struct sigaction old_sigpipe_ {};
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  bool reaped_ = false;
  PipedRun run_;
};

// What every program of the suite shows, for the tests that read its screen.
inline const std::string maker_row_1 =
    "Utilities for DOS text files: code page 437, CR LF lines, formfeed pages.";
inline const std::string maker_row_2 =
    "Free software of the VORN suite, given as it is, without warranty.";
// The contact at the end of the last maker row is a build setting.
inline const std::string contact_row_start =
    "VORN suite sources" + std::string(20, ' ') + "Faults: ";
inline const std::regex closing_line(
    R"( DATE: (Sun|Mon|Tue|Wed|Thu|Fri|Sat)-\d{1,2}-[A-Z][a-z]+-\d{4} \d\d:\d\d:\d\d   ELAPSED: \d\d:\d\d:\d\d\.\d\d)");
// What the output must end with: the terminal's own cursor shape, the cursor shown.
inline const std::string cursor_reset = "\x1b[0 q\x1b[?25h";
inline constexpr int yellow = 11;  // PC 14, the normal text colour: bright ANSI yellow
inline constexpr int black = 0;
// n double horizontal lines (code 205) as the terminal shows them.
inline std::string double_line(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\u2550";
  return s;
}

}  // namespace testing_kit
