// The pseudo-terminal driver and the teletype runner.
#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>  // forkpty
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace testing_kit {

namespace {

using std::chrono::milliseconds;

// The child's environment: the test's own, without what would change how the
// terminal is seen (size overrides, locale), then the defaults, then the launch's.
std::vector<std::string> child_environment(const Launch& launch) {
  auto overridden = [](std::string_view e) {
    for (std::string_view name : {"TERM=", "LANG=", "COLUMNS=", "LINES=", "LC_"})
      if (e.starts_with(name)) return true;
    return false;
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) env.emplace_back(*e);
  env.emplace_back("TERM=xterm-256color");
  env.emplace_back("LANG=C.UTF-8");
  for (const std::string& setting : launch.env) {
    bool unset = setting.find('=') == std::string::npos;
    std::string name = unset ? setting + "=" : setting.substr(0, setting.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    if (!unset) env.push_back(setting);
  }
  return env;
}

// NULL-terminated pointer arrays for execve, built before fork.
struct ExecArgs {
  std::vector<std::string> argv_text, env_text;
  std::vector<char*> argv, envp;

  std::string cwd;

  explicit ExecArgs(const Launch& launch) : env_text(child_environment(launch)), cwd(launch.cwd) {
    argv_text.push_back(launch.program);
    argv_text.insert(argv_text.end(), launch.args.begin(), launch.args.end());
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
  }

  // In the child: never returns.
  [[noreturn]] void exec() {
    ::signal(SIGPIPE, SIG_DFL);  // an ignored signal would stay ignored across exec
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
      std::fprintf(stderr, "cannot change to %s: %s\n", cwd.c_str(), std::strerror(errno));
      _exit(127);
    }
    execve(argv[0], argv.data(), envp.data());
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
};

ExitStatus status_of(int wstatus) {
  if (WIFEXITED(wstatus)) return ExitStatus::exited(WEXITSTATUS(wstatus));
  if (WIFSIGNALED(wstatus)) return ExitStatus::killed_by(WTERMSIG(wstatus));
  return {};
}

// Waits for the child until the deadline; kills it when the time is up.
ExitStatus reap_child(pid_t pid, Clock::time_point deadline) {
  int wstatus = 0;
  for (;;) {
    pid_t r = waitpid(pid, &wstatus, WNOHANG);
    if (r == pid) return status_of(wstatus);
    if (r < 0 && errno != EINTR) return {};
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(milliseconds(5));
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  ExitStatus s;
  s.timed_out = true;
  return s;
}

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return int(std::max<long long>(left, 0));
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

// libvterm's callbacks: they update what the driver knows about the terminal.
struct VTermHooks {
  static int settermprop(VTermProp prop, VTermValue* val, void* user) {
    auto* p = static_cast<PtyProgram*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        p->cursor_visible_ = val->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        p->cursor_style_ = val->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorStyle::underline
                           : val->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorStyle::bar
                                                                            : CursorStyle::block;
        break;
      case VTERM_PROP_ALTSCREEN:
        p->alt_screen_ = val->boolean != 0;
        break;
      default:
        break;
    }
    return 1;
  }
  static int bell(void* user) {
    ++static_cast<PtyProgram*>(user)->bells_;
    return 1;
  }
  // Answers to the program's queries (cursor position, device attributes) go back
  // to it, as a real terminal's would.
  static void output(const char* s, size_t len, void* user) {
    auto* p = static_cast<PtyProgram*>(user);
    if (p->master_ >= 0) (void)::write(p->master_, s, len);
  }
};

namespace {

const VTermScreenCallbacks screen_callbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = VTermHooks::settermprop,
    .bell = VTermHooks::bell,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

}  // namespace

PtyProgram::PtyProgram(const Launch& launch) : rows_(launch.rows), cols_(launch.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, VTermHooks::output, this);
  vscreen_ = vterm_obtain_screen(vt_);
  // With the alternate screen, what a program leaves in the normal screen at its
  // end is told apart from what it showed while it ran.
  vterm_screen_enable_altscreen(vscreen_, 1);
  vterm_screen_set_callbacks(vscreen_, &screen_callbacks, this);
  vterm_screen_reset(vscreen_, 1);

  ExecArgs exec_args(launch);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  int out[2] = {-1, -1};
  if (launch.output_to_pipe && pipe2(out, O_CLOEXEC) != 0) out[0] = out[1] = -1;
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    if (out[1] >= 0) dup2(out[1], STDOUT_FILENO);
    exec_args.exec();
  }
  if (out[1] >= 0) close(out[1]);
  pipe_ = out[0];
  if (pipe_ >= 0) fcntl(pipe_, F_SETFL, fcntl(pipe_, F_GETFL) | O_NONBLOCK);
  if (pid_ < 0) {
    eof_ = reaped_ = true;
    status_ = {};
    return;
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Keys are written without blocking: a program that is itself blocked writing
  // its output must have it read before it reads more keys.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProgram::~PtyProgram() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    int wstatus;
    while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
  master_ = -1;
  if (pipe_ >= 0) close(pipe_);
  vterm_free(vt_);
}

void PtyProgram::send(std::string_view bytes) {
  auto deadline = Clock::now() + default_wait;
  while (!bytes.empty() && master_ >= 0 && Clock::now() < deadline) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pump(10);  // the program is not reading yet: keep its output flowing
      continue;
    }
    if (n <= 0) return;
    bytes.remove_prefix(std::size_t(n));
  }
}

void PtyProgram::drain_pipe() {
  while (pipe_ >= 0) {
    char buf[4096];
    ssize_t n = ::read(pipe_, buf, sizeof buf);
    if (n > 0) {
      piped_.append(buf, std::size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) close(pipe_), pipe_ = -1;
    return;  // EAGAIN: nothing more for now
  }
}

namespace {

// The bytes at the end of s that start a UTF-8 character not yet complete.
std::size_t incomplete_utf8_tail(std::string_view s) {
  for (std::size_t k = 1; k <= 3 && k <= s.size(); ++k) {
    auto c = static_cast<unsigned char>(s[s.size() - k]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: its start is further back
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > k ? k : 0;
  }
  return 0;
}

}  // namespace

bool PtyProgram::pump(int timeout_ms) {
  drain_pipe();
  // Everything that is there once the first bytes come, so that a predicate sees
  // as much of a frame as has been written.
  for (bool first = true; !eof_; first = false) {
    pollfd p{master_, POLLIN, 0};
    int r = poll(&p, 1, first ? timeout_ms : 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[4096];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {  // EIO: every copy of the program's side is closed
      eof_ = true;
      break;
    }
    output_.append(buf, std::size_t(n));
    // A character whose bytes are split between two reads goes to the terminal
    // whole, with the next read: libvterm shows a split one as two bad characters.
    unfed_.append(buf, std::size_t(n));
    std::size_t whole = unfed_.size() - incomplete_utf8_tail(unfed_);
    vterm_input_write(vt_, unfed_.data(), whole);
    unfed_.erase(0, whole);
  }
  return !eof_;
}

bool PtyProgram::wait_for(std::string_view text, std::chrono::milliseconds within) {
  return wait_until([&] { return screen().find(text) != std::string::npos; }, within);
}

bool PtyProgram::wait_until(const std::function<bool()>& pred, std::chrono::milliseconds within) {
  auto deadline = Clock::now() + within;
  for (;;) {
    if (pred()) return true;
    if (eof_) return false;
    int left = remaining_ms(deadline);
    if (left == 0) return false;
    pump(std::min(left, 100));
  }
}

ExitStatus PtyProgram::wait_exit(std::chrono::milliseconds within) {
  if (reaped_) return status_;
  auto deadline = Clock::now() + within;
  while (!eof_ && remaining_ms(deadline) > 0) pump(std::min(remaining_ms(deadline), 100));
  status_ = reap_child(pid_, deadline);
  reaped_ = true;
  drain_pipe();  // the program has ended: all it wrote is there, then the end
  return status_;
}

void PtyProgram::signal(int sig) {
  if (pid_ > 0 && !reaped_) kill(pid_, sig);
}

namespace {

// The number of the system call a process is blocked in, or -1 (running, ended,
// or not in a system call).
long blocked_syscall(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/syscall").c_str(), "r");
  if (!f) return -1;
  long nr = -1;
  if (std::fscanf(f, "%ld", &nr) != 1) nr = -1;
  std::fclose(f);
  return nr;
}

}  // namespace

bool PtyProgram::waiting_for_input() const {
  if (reaped_) return false;
  long nr = blocked_syscall(pid_);
  for (long wait : {long(SYS_read), long(SYS_ppoll), long(SYS_pselect6), long(SYS_epoll_pwait)})
    if (nr == wait) return true;
#ifdef SYS_poll
  if (nr == SYS_poll || nr == SYS_select) return true;
#endif
  return false;
}

bool PtyProgram::blocked_writing() const {
  if (reaped_) return false;
  long nr = blocked_syscall(pid_);
  return nr == SYS_write || nr == SYS_writev;
}

int PtyProgram::unread_input() const {
  // The terminal's input queue is counted on the program's side, opened for a moment.
  const char* slave = ptsname(master_);
  int fd = slave ? open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (fd < 0) return -1;
  int n = -1;
  if (ioctl(fd, FIONREAD, &n) != 0) n = -1;
  close(fd);
  return n;
}

void PtyProgram::resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);
}

std::string PtyProgram::cell(int y, int x) const {
  VTermScreenCell c{};
  std::string out;
  if (y < 1 || y > rows_ || x < 1 || x > cols_) return out;
  vterm_screen_get_cell(vscreen_, VTermPos{y - 1, x - 1}, &c);
  if (c.chars[0] == 0) return " ";            // never written, or erased
  if (c.chars[0] == uint32_t(-1)) return "";  // the right half of a wide character
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i)
    append_utf8(out, c.chars[i]);
  return out;
}

std::string PtyProgram::row(int y) const {
  std::string out;
  for (int x = 1; x <= cols_; ++x) out += cell(y, x);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string PtyProgram::screen() const {
  std::string out;
  for (int y = 1; y <= rows_; ++y) out += row(y) + "\n";
  return out;
}

int PtyProgram::find_row(std::string_view text) const {
  for (int y = 1; y <= rows_; ++y)
    if (row(y).find(text) != std::string::npos) return y;
  return 0;
}

CellColour PtyProgram::colour(int y, int x) const {
  VTermScreenCell c{};
  if (y < 1 || y > rows_ || x < 1 || x > cols_) return {};
  vterm_screen_get_cell(vscreen_, VTermPos{y - 1, x - 1}, &c);
  VTermState* state = vterm_obtain_state(vt_);
  // An indexed colour is its index; an RGB one is the index of the first of the 16
  // ANSI colours that it equals (256-colour and true-colour pens set RGB values).
  auto index = [&](const VTermColor& col, bool is_default) {
    if (is_default) return -1;
    if (VTERM_COLOR_IS_INDEXED(&col)) return int(col.indexed.idx);
    for (int i = 0; i < 256; ++i) {
      VTermColor p;
      vterm_state_get_palette_color(state, i, &p);
      vterm_state_convert_color_to_rgb(state, &p);
      if (p.rgb.red == col.rgb.red && p.rgb.green == col.rgb.green && p.rgb.blue == col.rgb.blue)
        return i;
    }
    return -2;  // a colour outside the palette
  };
  return {index(c.fg, VTERM_COLOR_IS_DEFAULT_FG(&c.fg)),
          index(c.bg, VTERM_COLOR_IS_DEFAULT_BG(&c.bg))};
}

bool PtyProgram::line_mode() const {
  // On Linux the master side reports the modes of the program's side.
  termios t{};
  if (tcgetattr(master_, &t) != 0) return false;
  tcflag_t want = ICANON | ECHO | ISIG;
  return (t.c_lflag & want) == want;
}

Pos PtyProgram::cursor() const {
  VTermPos p{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
  return {p.row + 1, p.col + 1};
}

std::string xterm_bytes(conkit::Key key) {
  if (!key.extended()) {
    if (key.code == 13) return "\r";
    if (key.code == 8) return "\x7f";  // xterm's Backspace
    return std::string(1, char(key.code));
  }
  struct Seq {
    std::uint8_t scan;
    const char* bytes;
  };
  namespace s = conkit::scan;
  static constexpr Seq seqs[] = {
      {s::home, "\x1b[H"},     {s::up, "\x1b[A"},        {s::pgup, "\x1b[5~"},
      {s::left, "\x1b[D"},     {s::right, "\x1b[C"},     {s::end, "\x1b[F"},
      {s::down, "\x1b[B"},     {s::pgdn, "\x1b[6~"},     {s::ins, "\x1b[2~"},
      {s::del, "\x1b[3~"},     {s::shift_tab, "\x1b[Z"}, {s::f1, "\x1bOP"},
      {s::f1 + 1, "\x1bOQ"},   {s::f1 + 2, "\x1bOR"},    {s::f1 + 3, "\x1bOS"},
      {s::f1 + 4, "\x1b[15~"}, {s::f1 + 5, "\x1b[17~"},  {s::f1 + 6, "\x1b[18~"},
      {s::f1 + 7, "\x1b[19~"}, {s::f1 + 8, "\x1b[20~"},  {s::f10, "\x1b[21~"},
      {s::f11, "\x1b[23~"},    {s::f12, "\x1b[24~"},
  };
  for (const Seq& q : seqs)
    if (q.scan == key.scan) return q.bytes;
  return "\x1b[1;5A";  // Ctrl-Up: a key the PC did not have
}

void PrintTo(const ExitStatus& s, std::ostream* os) {
  if (s.timed_out)
    *os << "timed out";
  else if (s.signal)
    *os << "killed by signal " << s.signal << " (" << strsignal(s.signal) << ")";
  else
    *os << "exit code " << s.code;
}

void PrintTo(const Pos& p, std::ostream* os) {
  *os << "row " << p.row << ", column " << p.col;
}

void PrintTo(CursorStyle s, std::ostream* os) {
  *os << (s == CursorStyle::block ? "block" : s == CursorStyle::underline ? "underline" : "bar");
}

void PrintTo(const CellColour& c, std::ostream* os) {
  *os << "fg " << c.fg << " on bg " << c.bg;
}

PipedProgram::PipedProgram(const Launch& launch, std::string_view input)
    : input_(input), keep_input_open_(launch.keep_input_open) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    run_.status.timed_out = true;
    return;
  }
  ExecArgs exec_args(launch);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    exec_args.exec();
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_ = in[1], out_ = out[0], err_ = err[0];
  fcntl(in_, F_SETFL, O_NONBLOCK);
  if (input_.empty() && !keep_input_open_) close(in_), in_ = -1;
  // The program may end before it reads all its input.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old_sigpipe_);
}

PipedProgram::~PipedProgram() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    int wstatus;
    while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
    }
  }
  for (int fd : {in_, out_, err_})
    if (fd >= 0) close(fd);
  if (pid_ > 0) sigaction(SIGPIPE, &old_sigpipe_, nullptr);
}

bool PipedProgram::pump(int timeout_ms) {
  // Input, output and errors all at once, so that no pipe fills up and stalls.
  pollfd fds[3] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}, {input_.empty() ? -1 : in_, POLLOUT, 0}};
  if (out_ < 0 && err_ < 0) return false;
  if (poll(fds, 3, timeout_ms) < 0 && errno != EINTR) return false;
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[4096];
    ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
    if (n > 0)
      (i == 0 ? run_.out : run_.err).append(buf, std::size_t(n));
    else if (n == 0 || errno != EINTR)
      close(fds[i].fd), (i == 0 ? out_ : err_) = -1;
  }
  if (in_ >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
    ssize_t n = ::write(in_, input_.data(), input_.size());
    if (n > 0) input_.erase(0, std::size_t(n));
    if ((input_.empty() && !keep_input_open_) || (n < 0 && errno != EAGAIN && errno != EINTR))
      close(in_), in_ = -1;
  }
  return out_ >= 0 || err_ >= 0;
}

bool PipedProgram::wait_for_output(std::string_view text, std::chrono::milliseconds within) {
  auto deadline = Clock::now() + within;
  while (run_.out.find(text) == std::string::npos) {
    if (remaining_ms(deadline) == 0 || !pump(std::min(remaining_ms(deadline), 100))) {
      return run_.out.find(text) != std::string::npos;
    }
  }
  return true;
}

void PipedProgram::send(std::string_view more) {
  input_ += more;
  pump(0);
}

bool PipedProgram::wait_until_waiting(std::chrono::milliseconds within) {
  auto deadline = Clock::now() + within;
  while (remaining_ms(deadline) > 0) {
    bool open = pump(std::min(remaining_ms(deadline), 20));
    int unread = -1;
    if (in_ >= 0 && input_.empty() && ioctl(in_, FIONREAD, &unread) == 0 && unread == 0) {
      long nr = blocked_syscall(pid_);
      if (nr == SYS_read || nr == SYS_ppoll || nr == SYS_pselect6) return true;
    }
    if (!open) return false;
  }
  return false;
}

void PipedProgram::close_input() {
  keep_input_open_ = false;
  if (in_ >= 0 && input_.empty()) close(in_), in_ = -1;
}

void PipedProgram::signal(int sig) {
  if (pid_ > 0 && !reaped_) kill(pid_, sig);
}

PipedRun PipedProgram::wait_exit(std::chrono::milliseconds within) {
  if (pid_ <= 0 || reaped_) return run_;
  close_input();
  auto deadline = Clock::now() + within;
  while (remaining_ms(deadline) > 0 && pump(remaining_ms(deadline))) {
  }
  run_.status = reap_child(pid_, deadline);
  reaped_ = true;
  return run_;
}

PipedRun run_piped(const Launch& launch, std::string_view input, std::chrono::milliseconds within) {
  return PipedProgram(launch, input).wait_exit(within);
}

}  // namespace testing_kit
