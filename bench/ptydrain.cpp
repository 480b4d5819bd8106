// Runs a command on a fresh pseudo-terminal (80 by 25, TERM=xterm-256color) and
// reads everything it writes there until it ends, throwing the output away: a
// terminal that never holds a writer back. Exits with the command's exit code
// (128 + the signal's number when a signal ended it).
//
//   ptydrain [-v] [-s COLSxROWS] COMMAND [ARG...]
//
// -v reports the bytes drained and the exit status on standard error.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  bool verbose = false;
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "-v") == 0) {
      verbose = true;
    } else if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
      unsigned c = 0, r = 0;
      if (std::sscanf(argv[++i], "%ux%u", &c, &r) != 2) return 2;
      ws.ws_col = static_cast<unsigned short>(c);
      ws.ws_row = static_cast<unsigned short>(r);
    } else if (std::strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    } else {
      break;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: ptydrain [-v] [-s COLSxROWS] COMMAND [ARG...]\n");
    return 2;
  }

  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    std::perror("ptydrain: forkpty");
    return 2;
  }
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    execvp(argv[i], argv + i);
    std::fprintf(stderr, "ptydrain: %s: %s\n", argv[i], std::strerror(errno));
    _exit(127);
  }

  // Drain until the last holder of the terminal's other end has closed it: Linux
  // then answers EIO (some systems give end of file).
  static char buf[1 << 16];
  unsigned long long total = 0;
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      total += static_cast<unsigned long long>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  close(master);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      std::perror("ptydrain: waitpid");
      return 2;
    }
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (verbose || code != 0) {
    if (WIFSIGNALED(status))
      std::fprintf(stderr, "ptydrain: %llu bytes drained; %s ended by signal %d\n", total, argv[i],
                   WTERMSIG(status));
    else
      std::fprintf(stderr, "ptydrain: %llu bytes drained; %s exited with %d\n", total, argv[i], code);
  }
  return code;
}
