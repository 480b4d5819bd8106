// The Linux platform: the terminal (raw mode, ncursesw presenter) or the teletype
// (pipes and files), keys from standard input, the system clock, and the guard
// that gives the terminal back on every way out, signals included.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include "conkit/platform.h"
#include "conkit/presenter.h"
#include "conkit/render.h"
#include "conkit/screen.h"

namespace conkit {

namespace {

// A lone Esc is told from the start of a sequence by this pause.
constexpr int esc_pause_ms = 50;

void write_fd(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed pipe: nothing more can be shown
    s.remove_prefix(std::size_t(n));
  }
}

// What the signal guard needs to give the terminal back. Signals reach the process,
// not an object, so this one piece of state is the process's.
struct Guard {
  bool active = false;
  int fd = STDOUT_FILENO;  // the terminal's output
  termios saved{};
  const Screen* screen = nullptr;
};
Guard guard;
CursesPresenter* resize_target = nullptr;

void restore_terminal_now() {
  if (!guard.active) return;
  guard.active = false;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &guard.saved);
  write_fd(guard.fd, "\x1b[?1049l\x1b[r");  // out of the alternate screen, no margins
  if (guard.screen) {
    static char buf[render_ansi_max];
    std::size_t n = render_ansi(*guard.screen, guard.screen->last_used_row(), buf, sizeof buf);
    write_fd(guard.fd, std::string_view(buf, n));
  }
  write_fd(guard.fd, "\x1b[0 q\x1b[?25h");
}

extern "C" void on_fatal_signal(int sig) {
  restore_terminal_now();
  signal(sig, SIG_DFL);
  raise(sig);
}

extern "C" void on_resize(int) {
  if (resize_target) resize_target->resized();
}

void catch_signal(int sig, void (*handler)(int)) {
  struct sigaction sa{};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a resize wakes the key wait
  sigaction(sig, &sa, nullptr);
}

// Whether standard output is the null device.
bool standard_output_discarded() {
  struct stat out, null;
  return fstat(STDOUT_FILENO, &out) == 0 && S_ISCHR(out.st_mode) && stat("/dev/null", &null) == 0 &&
         S_ISCHR(null.st_mode) && out.st_rdev == null.st_rdev;
}

// Where the screen is shown in terminal mode.
struct TerminalSide {
  int fd = -1;              // the terminal's output: standard output, or one opened for it
  std::string term;         // TERM as set (empty when unset)
  std::string description;  // the terminfo description used; empty: none can show the screen
};

class LinuxPlatform final : public Platform {
 public:
  // Terminal mode when the terminal side has an fd, else teletype mode.
  explicit LinuxPlatform(TerminalSide terminal)
      : teletype_(terminal.fd < 0), terminal_(std::move(terminal)), keys_(teletype_) {
    signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write, not an end
  }
  ~LinuxPlatform() override { restore_terminal_now(); }

  bool teletype() const override { return teletype_; }
  // Nothing is made for a standard output that throws everything away (/dev/null):
  // a long echo would cost the most of a pass there and show nothing.
  bool transcript() const override {
    return (teletype_ || terminal_.fd != STDOUT_FILENO) && !output_discarded_;
  }

  std::string cannot_show_screen() override {
    if (teletype_) return {};
    if (terminal_.description.empty())
      return "THE TERMINAL CANNOT SHOW THE SCREEN (TERM=" + terminal_.term +
             "): USE ANOTHER TERMINAL, OR PIPE THE ANSWERS IN";
    winsize ws{};
    if (ioctl(terminal_.fd, TIOCGWINSZ, &ws) == 0 && (ws.ws_col < 80 || ws.ws_row < 25))
      return screen_size_line;
    return {};
  }

  void begin_screen(const Screen& screen) override {
    if (teletype_) return;
    tcgetattr(STDIN_FILENO, &guard.saved);
    guard.fd = terminal_.fd;
    guard.screen = &screen;
    guard.active = true;
    for (int sig : {SIGTERM, SIGHUP, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT})
      catch_signal(sig, on_fatal_signal);
    resize_target = &presenter_;
    catch_signal(SIGWINCH, on_resize);
    presenter_.start(terminal_.fd, terminal_.description);
  }

  void end_screen(const Screen& screen) override {
    if (teletype_ || !guard.active) return;
    presenter_.stop(screen);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &guard.saved);
    guard.active = false;
    guard.screen = nullptr;
    resize_target = nullptr;
    signal(SIGWINCH, SIG_DFL);
  }

  void draw(const Screen& screen) override {
    if (teletype_ || !guard.active) return;
    guard.screen = &screen;
    presenter_.draw(screen);
  }

  void write_stdout(std::string_view utf8) override { write_fd(STDOUT_FILENO, utf8); }

  std::optional<Key> read_key() override {
    if (!ready_.empty()) return pop_ready();
    for (;;) {
      if (auto k = keys_.next(false)) return k;
      // The key so far may be the start of a sequence: on a terminal a short pause
      // settles it; in teletype mode the following bytes or the end of input do.
      int timeout = (!teletype_ && !keys_.empty()) ? esc_pause_ms : -1;
      int got = fill(timeout);
      if (got == 0 || got < 0) {
        if (auto k = keys_.next(true)) return k;
        if (got < 0) return std::nullopt;  // end of input
      }
    }
  }

  bool key_waiting() override {
    if (teletype_) return false;  // the keys of a script answer questions, in order
    if (!ready_.empty()) return true;
    fill(0);
    while (auto k = keys_.next(false)) ready_.push_back(*k);
    return !ready_.empty();
  }

  bool break_typed() override {
    if (teletype_) return false;
    while (fill(0) > 0) {
    }
    while (auto k = keys_.next(false)) ready_.push_back(*k);
    return std::any_of(ready_.begin(), ready_.end(), [](Key k) { return k.code == 3; });
  }

  void flush_keyboard() override {
    if (teletype_) return;
    ready_.clear();
    keys_.clear();
    tcflush(STDIN_FILENO, TCIFLUSH);
    while (fill(0) > 0) keys_.clear();
  }

  LocalTime local_time() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    localtime_r(&ts.tv_sec, &t);
    return {t.tm_year + 1900, t.tm_mon + 1,  t.tm_mday, t.tm_wday,
            t.tm_hour,        t.tm_min,      t.tm_sec,  int(ts.tv_nsec / 10000000)};
  }

  std::uint64_t monotonic_ms() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000 + std::uint64_t(ts.tv_nsec / 1000000);
  }

  void sleep_ms(int ms) override {
    timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }

  void break_off() override {
    // On the terminal Ctrl-C is a key (raw mode); a script's SIGINT ends the program
    // as SIGTERM does, so that a pipeline can still be stopped.
    signal(SIGINT, teletype_ ? SIG_DFL : SIG_IGN);
    signal(SIGTSTP, SIG_IGN);
    if (!teletype_) return;
    signal(SIGQUIT, SIG_IGN);
  }

 private:
  Key pop_ready() {
    Key k = ready_.front();
    ready_.pop_front();
    return k;
  }

  // Reads what standard input has within timeout_ms (-1: wait): the number of bytes,
  // 0 when nothing came in time, -1 at the end of input.
  int fill(int timeout_ms) {
    if (eof_) return -1;
    for (;;) {
      // A resize is looked at with SIGWINCH held back and the wait lets it in again
      // atomically (ppoll), so one that comes while drawing still wakes the wait.
      sigset_t winch, old;
      sigemptyset(&winch);
      sigaddset(&winch, SIGWINCH);
      sigprocmask(SIG_BLOCK, &winch, &old);
      if (presenter_.resize_pending() && guard.active && guard.screen) presenter_.draw(*guard.screen);
      pollfd p{STDIN_FILENO, POLLIN, 0};
      timespec ts{timeout_ms / 1000, long(timeout_ms % 1000) * 1000000L};
      int r = ppoll(&p, 1, timeout_ms < 0 ? nullptr : &ts, &old);
      sigprocmask(SIG_SETMASK, &old, nullptr);
      if (r < 0 && errno == EINTR) continue;  // a resize: drawn again above
      if (r <= 0) return r < 0 ? -1 : 0;
      char buf[256];
      ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        eof_ = true;
        return -1;
      }
      // While the terminal is too small for the screen the user cannot see what is
      // asked: what is typed then is dropped, Ctrl-C too.
      if (!teletype_ && presenter_.too_small()) continue;
      keys_.feed(std::string_view(buf, std::size_t(n)));
      return int(n);
    }
  }

  bool teletype_;
  bool output_discarded_ = standard_output_discarded();
  TerminalSide terminal_;
  bool eof_ = false;
  KeyDecoder keys_;
  std::deque<Key> ready_;
  CursesPresenter presenter_;
};

}  // namespace

std::unique_ptr<Platform> make_linux_platform() {
  TerminalSide terminal;
  if (isatty(STDIN_FILENO)) {
    // The screen goes to the terminal that the keys come from; when standard output
    // goes elsewhere, that terminal is opened for writing as well.
    terminal.fd = STDOUT_FILENO;
    if (!isatty(STDOUT_FILENO)) {
      const char* name = ttyname(STDIN_FILENO);
      terminal.fd = name ? ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
      if (terminal.fd < 0) terminal.fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    }
    const char* term = std::getenv("TERM");
    terminal.term = term ? term : "";
    terminal.description = terminal_description(term, terminal.fd);
  }
  return std::make_unique<LinuxPlatform>(std::move(terminal));
}

}  // namespace conkit
