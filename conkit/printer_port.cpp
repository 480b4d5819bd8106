// The printer port on Linux: devices, capture files and command pipes.
#include "conkit/printer_port.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

#include "conkit/ending.h"

namespace conkit {

namespace {

// Port status bits as the parallel port gives them; the BIOS inverts acknowledge
// and error.
constexpr std::uint8_t not_busy = 0x80, paper_out = 0x20, io_error = 0x08;
constexpr std::uint8_t bios_inverted = 0x48;

// The directory part of a Linux path: "/" for "/x", "." for "x".
std::string parent_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The virtual printer's renderer: vornrender beside this program's binary, else the
// one on PATH.
std::string renderer_path() {
  char exe[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string beside = parent_of(std::string(exe, std::size_t(n))) + "/vornrender";
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  return "vornrender";
}

// The real path of an existing directory; empty when there is none.
std::string real_directory(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace

bool in_device_directory(const std::string& linux_path, std::string_view devices) {
  // Links are followed by hand, a dangling one too: opening it to create would
  // create what it points to.
  std::string path = linux_path;
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || n == ssize_t(sizeof target)) break;
    std::string next(target, std::size_t(n));
    path = next[0] == '/' ? next : parent_of(path) + "/" + next;
  }
  std::string dir = real_directory(parent_of(path));
  if (dir.empty()) return false;  // nothing can be created where no directory is
  std::string root = real_directory(std::string(devices));
  if (root.empty()) root = devices;
  return dir == root || (dir.size() > root.size() && dir.compare(0, root.size(), root) == 0 &&
                         (root.back() == '/' || dir[root.size()] == '/'));
}

std::string printer_target(std::string_view devices) {
  if (const char* v = std::getenv("VORN_LPT1"); v && *v) return v;
  std::string usb = std::string(devices) + "/usb/lp0";
  struct stat st {};
  return ::stat(usb.c_str(), &st) == 0 ? usb : std::string(devices) + "/lp0";
}

void write_untested(Printer& printer, std::string_view bytes, const std::source_location& where) {
  if (int code = printer.write(bytes); code != 0) raise_runtime_error(code, where);
}

PrinterPort::~PrinterPort() { close(); }

bool PrinterPort::start_command() {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return false;
  std::string renderer = kind_ == Kind::pdf ? renderer_path() : std::string();
  child_ = ::fork();
  if (child_ == 0 && kind_ == Kind::pdf) {
    // The renderer outlives whatever ends this program (a signal to the process
    // group too): the end of its input is its only cue to write the PDF. It keeps
    // standard output and error, so that a reader of them sees their end only when
    // the PDF is written, and its complaints are seen.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) signal(sig, SIG_IGN);
    signal(SIGPIPE, SIG_DFL);
    ::dup2(p[0], STDIN_FILENO);
    ::execlp(renderer.c_str(), "vornrender", "-o", pdf_.c_str(), "-", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (child_ == 0) {
    // The command starts with the signals as a shell would give them, not with
    // the ones this program ignores.
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTSTP}) signal(sig, SIG_DFL);
    ::dup2(p[0], STDIN_FILENO);
    // The command must not draw on our screen, its complaints neither: a command
    // that fails is reported as a printer that is off line.
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    ::execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(p[0]);
  if (child_ < 0) {
    ::close(p[1]);
    return false;
  }
  // Writes try first and wait only when the pipe is full: one system call a byte.
  ::fcntl(p[1], F_SETFL, ::fcntl(p[1], F_GETFL) | O_NONBLOCK);
  // The renderer may pause at its start (fontconfig's cache); a large pipe keeps
  // the printing from waiting for it.
  if (kind_ == Kind::pdf) ::fcntl(p[1], F_SETPIPE_SZ, 1 << 20);
  fd_ = p[1];
  return true;
}

void PrinterPort::open() { open(printer_target()); }

void PrinterPort::open(const std::string& target, std::string_view devices) {
  close();
  opened_ = true;
  signal(SIGPIPE, SIG_IGN);  // a command that stops reading is a failed write
  if (!target.empty() && target[0] == '|') {
    // The command waits for the first byte: a run that only shows files on the
    // screen starts no print job.
    command_ = target.substr(1);
    kind_ = Kind::pipe;
    return;
  }
  if (target.rfind("pdf:", 0) == 0) {
    // The PDF is written as a new file beside its name and renamed, so its
    // directory must take new files; the renderer starts with the first byte.
    std::string pdf = target.substr(4);
    if (!pdf.empty() && pdf[0] != '/') {
      char cwd[PATH_MAX];
      if (::getcwd(cwd, sizeof cwd)) pdf = std::string(cwd) + "/" + pdf;
    }
    struct stat st {};
    bool directory = ::stat(pdf.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!pdf.empty() && pdf.back() != '/' && !directory &&
        ::access(parent_of(pdf).c_str(), W_OK | X_OK) == 0) {
      pdf_ = pdf;
      kind_ = Kind::pdf;
    }
    return;
  }

  // A device is opened as it stands, without waiting for it. A plain file outside
  // the device directory captures the print, created when missing. In the device
  // directory nothing is ever created, and a plain file there is no printer (only
  // what a missing printer once left behind).
  struct stat st {};
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    fd_ = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    kind_ = Kind::device;
  } else if (!in_device_directory(target, devices)) {
    fd_ = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    kind_ = Kind::file;
  }
  if (fd_ < 0) {
    kind_ = Kind::none;
    return;
  }
  usb_ = target.find("/usb/") != std::string::npos;
}

// Closes a started command's input and waits for it: 0, or 162 when it failed.
int PrinterPort::wait_command() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  int code = 0;
  if (child_ > 0) {
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(child_, &status, 0)) < 0 && errno == EINTR) {
    }
    if (r != child_ || !WIFEXITED(status) || WEXITSTATUS(status) != 0) code = 162;
  }
  child_ = -1;
  return code;
}

int PrinterPort::end_job() {
  if (kind_ != Kind::pipe || child_ <= 0) return 0;
  return wait_command();  // command_ stays: the next byte starts it again
}

int PrinterPort::close() {
  int code = wait_command();
  command_.clear();
  pdf_.clear();
  kind_ = Kind::none;
  opened_ = false;
  return code;
}

int PrinterPort::write(std::string_view bytes) {
  if ((kind_ == Kind::pipe || kind_ == Kind::pdf) && fd_ < 0 && child_ < 0 && !start_command())
    child_ = 0;
  if (fd_ < 0) return printer_code::failure;
  // A printer is written without waiting, and waited for (poll) only when it takes
  // nothing, so that a byte costs one system call. The wait is the time-out in all.
  using clock = std::chrono::steady_clock;
  const auto limit = std::chrono::milliseconds(timeouts[0] * 1000);
  std::optional<clock::time_point> waiting_since;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(std::size_t(n));
      waiting_since.reset();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      auto now = clock::now();
      if (!waiting_since) waiting_since = now;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - (now - *waiting_since));
      if (left.count() <= 0) return printer_code::time_out;  // it took nothing in time
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, int(left.count())) == 0) return printer_code::time_out;
      continue;
    }
    return (status() & paper_out) ? printer_code::out_of_paper : printer_code::failure;
  }
  return 0;
}

std::uint8_t PrinterPort::status() {
  if (kind_ == Kind::none) return io_error;
  if (kind_ != Kind::device) return 0x90;
  int raw = 0;
  if (::ioctl(fd_, LPGETSTATUS, &raw) != 0) return 0x90;  // a serial line or the like
  std::uint8_t s = std::uint8_t((raw & 0xF8) ^ bios_inverted);
  if (usb_) s |= not_busy;  // USB printers have no busy line
  return s;
}

}  // namespace conkit
