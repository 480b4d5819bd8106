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
#include <cstdlib>

namespace conkit {

namespace {

// Port status bits as the parallel port gives them; the BIOS inverts acknowledge
// and error.
constexpr std::uint8_t not_busy = 0x80, paper_out = 0x20, io_error = 0x08;
constexpr std::uint8_t bios_inverted = 0x48;

}  // namespace

std::string printer_target() {
  if (const char* v = std::getenv("VORN_LPT1"); v && *v) return v;
  struct stat st {};
  return ::stat("/dev/usb/lp0", &st) == 0 ? "/dev/usb/lp0" : "/dev/lp0";
}

PrinterPort::~PrinterPort() { close(); }

void PrinterPort::open() { open(printer_target()); }

void PrinterPort::open(const std::string& target) {
  close();
  opened_ = true;
  signal(SIGPIPE, SIG_IGN);  // a command that stops reading is a failed write
  if (!target.empty() && target[0] == '|') {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::dup2(p[0], STDIN_FILENO);
      int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, STDOUT_FILENO);  // the command must not draw on our screen
      ::execl("/bin/sh", "sh", "-c", target.c_str() + 1, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(p[0]);
    if (child_ < 0) return (void)::close(p[1]);
    fd_ = p[1];
    kind_ = Kind::pipe;
    return;
  }
  struct stat st {};
  bool regular = ::stat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode);
  fd_ = regular ? ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666)
                : ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  kind_ = regular ? Kind::file : Kind::device;
  usb_ = target.find("/usb/") != std::string::npos;
}

void PrinterPort::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (child_ > 0) {
    int status;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  child_ = -1;
  kind_ = Kind::none;
  opened_ = false;
}

int PrinterPort::write(std::string_view bytes) {
  if (fd_ < 0) return 162;
  int timeout_ms = timeouts[0] * 1000;
  while (!bytes.empty()) {
    pollfd p{fd_, POLLOUT, 0};
    int r = ::poll(&p, 1, timeout_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return 160;  // the printer took nothing within the time-out
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return (status() & paper_out) ? 159 : 162;
    bytes.remove_prefix(std::size_t(n));
  }
  return 0;
}

std::uint8_t PrinterPort::status() const {
  if (fd_ < 0) return io_error;
  if (kind_ != Kind::device) return 0x90;
  int raw = 0;
  if (::ioctl(fd_, LPGETSTATUS, &raw) != 0) return 0x90;  // a serial line or the like
  std::uint8_t s = std::uint8_t((raw & 0xF8) ^ bios_inverted);
  if (usb_) s |= not_busy;  // USB printers have no busy line
  return s;
}

}  // namespace conkit
