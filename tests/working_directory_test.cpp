// A working directory removed under a program: relative names lead nowhere (a path
// that is not found), full names still work, and nothing is made in another
// directory. Each case runs in a child process, which may lose its directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "conkit/dosfs.h"
#include "conkit/filenames.h"
#include "conkit/listing.h"
#include "conkit/prompts.h"
#include "conkit/textfile.h"
#include "support/pty.h"
#include "support/script.h"
#include "support/tempdir.h"

namespace conkit {
namespace {

namespace fs = std::filesystem;

using testing_kit::in_child;
using testing_kit::Launch;
using testing_kit::read_file;
using testing_kit::run_piped;
using testing_kit::Session;
using testing_kit::TempDir;
using testing_kit::write_file;

// Runs fn in a child whose working directory is a fresh directory, removed before
// fn runs; the child's exit code is the number of the first check that failed.
int in_removed_directory(const std::function<int()>& fn) {
  return in_child([&] {
    char name[] = "/tmp/vXXXXXX";
    if (!::mkdtemp(name) || ::chdir(name) != 0 || ::rmdir(name) != 0) return 100;
    return fn();
  });
}

// A name for a probe file, valid for DOS and unlike any other test's.
std::string probe_name() { return "ZZ" + std::to_string(::getpid() % 1000000) + ".TXT"; }

bool made_in_root(const std::string& probe) {
  Text lower = to_lower_ascii(probe);
  bool made = fs::exists("/" + probe) || fs::exists("/" + lower);
  std::error_code ignored;
  fs::remove("/" + probe, ignored);
  fs::remove("/" + lower, ignored);
  return made;
}

TEST(RemovedWorkingDirectory, RelativeNamesAreAPathNotFound) {
  TempDir tmp;
  write_file(tmp / "T.TXT", "text");
  const std::string probe = probe_name();
  const Text full = tmp.dos() + "T.TXT";
  int failed = in_removed_directory([&]() -> int {
    if (current_directory()) return 1;
    if (linux_path(probe) || linux_path("C:" + probe) || linux_path("..\\" + probe)) return 2;
    if (linux_path(full) != tmp / "T.TXT") return 3;
    // The programs' full names stay relative to the lost directory.
    if (expand_file_name(probe) != "C:" + probe) return 4;
    if (expand_file_name("c:") != "C:") return 5;
    if (host_path(probe) || file_exists(probe) || !file_exists(full)) return 6;
    // The listing shows nothing rather than another directory.
    DirectoryMask m = split_directory_mask("*.*");
    if (m.directory != "C:" || m.name != "*.*") return 7;
    if (!search_directory(m.directory, "*.*").empty()) return 8;
    if (split_directory_mask("C:").directory != "C:") return 9;
    // A file to make: "path not found", through the report of a failed open.
    Session s;
    s.text_mode();
    TextWriter file;
    if (!open_output_file(s.con, file, to_lower_ascii(expand_file_name(probe)))) return 10;
    if (!s.row(2).ends_with("RUN-TIME ERROR NUMBER 3")) return 11;
    return 0;
  });
  EXPECT_EQ(failed, 0);
  EXPECT_FALSE(made_in_root(probe));
}

// The directory goes while the program waits at a prompt: a name looked up before
// (and kept) must not be found after.
TEST(RemovedWorkingDirectory, RemovedWhileTheProgramWaits) {
  const std::string probe = probe_name();
  int failed = in_child([&]() -> int {
    char name[] = "/tmp/vXXXXXX";
    if (!::mkdtemp(name) || ::chdir(name) != 0) return 100;
    write_file(std::string(name) + "/LETTER.TXT", "x");
    if (!file_exists("letter.txt") || !current_directory()) return 1;
    if (expand_file_name(probe) == "C:" + probe) return 2;
    ::unlink((std::string(name) + "/LETTER.TXT").c_str());
    if (::rmdir(name) != 0) return 100;
    if (file_exists("letter.txt") || current_directory()) return 3;
    if (host_path(expand_file_name(probe))) return 4;
    return 0;
  });
  EXPECT_EQ(failed, 0);
  EXPECT_FALSE(made_in_root(probe));
}

// The whole program, as the fault was seen: an input by its full name, an output by
// a relative one.
TEST(RemovedWorkingDirectory, VornswapMakesNoFileInTheRoot) {
  TempDir tmp;
  write_file(tmp / "T.TXT", "some text\r\n");
  const std::string probe = probe_name();
  const std::string keys = cat({tmp.dos(), "T.TXT\n", probe, "\n1\nN\nN\nN\nN\n"});
  int failed = in_removed_directory([&]() -> int {
    auto run = run_piped(Launch{std::string(VORN_BIN_DIR) + "/VORNSWAP"}, keys);
    write_file(tmp / "transcript", run.out);
    return 0;
  });
  ASSERT_EQ(failed, 0);
  std::string out = read_file(tmp / "transcript");
  EXPECT_NE(out.find("FILE ACCESS TO c:" + to_lower_ascii(probe) + " DENIED"), std::string::npos)
      << out;
  EXPECT_NE(out.find("RUN-TIME ERROR NUMBER 3"), std::string::npos) << out;
  EXPECT_FALSE(made_in_root(probe));
}

}  // namespace
}  // namespace conkit
