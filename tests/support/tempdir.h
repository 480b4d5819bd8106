// Real files for tests: a fresh directory under /tmp, the working directory changed
// for one test, and a step run as an ordinary user (root passes every permission
// check, so read-only cases need another user when the tests run as root).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "conkit/text.h"

namespace testing_kit {

// A fresh directory under /tmp, removed with everything in it. Its name is "v" and
// six random characters, a valid DOS name of its own, so that its DOS path is
// C:\TMP\V...\ whatever else /tmp holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const;
  // "C:\TMP\VABC123\" (capitals) and "c:\tmp\vabc123\" (as the prompts give it).
  conkit::Text dos() const;
  conkit::Text dos_lower() const;

 private:
  std::string path_;
};

// Changes the working directory and changes it back at the end of the scope.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::string saved_;
};

void write_file(const std::string& path, std::string_view content = "");
std::string read_file(const std::string& path);

// Runs fn in a child process and gives its exit code (254 when it did not exit). As
// an ordinary user, a child of a root test run becomes nobody; 255 when that is not
// possible.
int in_child(const std::function<int()>& fn, bool ordinary_user = false);

// Runs fn in a child process as an ordinary user (nobody, when the tests run as
// root) and gives back the text it returned; nothing when the user cannot be
// changed or the child did not finish. The child must not touch the test's state.
std::optional<std::string> as_ordinary_user(const std::function<std::string()>& fn);

}  // namespace testing_kit
