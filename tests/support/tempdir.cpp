// Temporary directories, working directories and a child run as nobody.
#include "support/tempdir.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_kit {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp fills in the six X's in place, so the name must be a writable array.
  char name[] = "/tmp/vXXXXXX";
  if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
  path_ = name;
}

TempDir::~TempDir() {
  // Errors are swallowed so that the destructor never throws.
  std::error_code ignored;
  // A test may leave read-only directories behind; make them writable again.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string TempDir::operator/(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

conkit::Text TempDir::dos() const {
  conkit::Text d = "C:\\TMP\\";
  // Dropping the five bytes of "/tmp/" leaves the directory's own name: "vab3x9" gives
  // "C:\TMP\VAB3X9\".
  for (char c : path_.substr(5)) d += char(std::toupper(static_cast<unsigned char>(c)));
  return d + "\\";
}

conkit::Text TempDir::dos_lower() const {
  conkit::Text d = dos();
  for (char& c : d) c = char(std::tolower(static_cast<unsigned char>(c)));
  return d;
}

// When the change fails, construction throws and the destructor does not run, so nothing is
// changed back.
WorkingDirectory::WorkingDirectory(const std::string& path) : saved_(fs::current_path()) {
  fs::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  fs::current_path(saved_, ignored);
}

void write_file(const std::string& path, std::string_view content) {
  // The temporary stream is flushed and closed at the end of this statement; a file that cannot be
  // opened gets nothing, without an error.
  std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file reads as an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

namespace {

// In a child: root becomes nobody, since root passes every permission check.
bool become_ordinary_user() {
  // Groups are dropped before the group id and that before the user id, since after setuid the
  // process may no longer change its groups.
  return ::geteuid() != 0 ||
         (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
}

}  // namespace

int in_child(const std::function<int()>& fn, bool ordinary_user) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (ordinary_user && !become_ordinary_user()) ::_exit(255);
    ::_exit(fn());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal gives 254.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

std::optional<std::string> as_ordinary_user(const std::function<std::string()>& fn) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::close(fds[0]);
    if (!become_ordinary_user()) ::_exit(255);
    std::string text = fn();
    // write may take fewer bytes than asked, so it loops until all of the text is in the pipe.
    for (std::size_t done = 0; done < text.size();) {
      ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) ::_exit(254);
      done += std::size_t(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  // Reading ends when every write end is closed: the parent's at the fork's return, the child's
  // when it exits.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, std::size_t(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Any failed child, 255, 254 or a signal, gives nothing, even when some text arrived.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

}  // namespace testing_kit
