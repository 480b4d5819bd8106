// Lines made in a batch: the file, the lines shown and the failures must be those
// of a writer that takes the lines one at a time and shows each after it.
#include "conkit/linebatch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "conkit/ending.h"
#include "support/tempdir.h"

namespace {

using conkit::dos_file_buffer;
using conkit::file_buffer_size;
using conkit::LineBatch;
using conkit::ProgramEnd;
using conkit::TextWriter;
using testing_kit::in_child;
using testing_kit::read_file;
using testing_kit::TempDir;

// Line lengths whose ends fall at every offset around the points where the batch
// goes to the writer (the first block, then every writer's buffer full).
std::vector<std::pair<std::string, std::vector<std::size_t>>> length_patterns() {
  const std::size_t total = 2 * file_buffer_size + 3 * dos_file_buffer;
  std::vector<std::pair<std::string, std::vector<std::size_t>>> patterns;
  // 254 makes 256 bytes with the line end, so that the lines end on every block
  // edge; 255 shifts each end by one, 253 back by one.
  for (std::size_t length : {0, 1, 62, 253, 254, 255}) {
    std::vector<std::size_t> lengths(total / (length + 2) + 1, length);
    patterns.push_back({"all " + std::to_string(length), lengths});
  }
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 random(seed);
    std::vector<std::size_t> lengths;
    for (std::size_t bytes = 0; bytes < total;) {
      lengths.push_back(random() % 256);
      bytes += lengths.back() + 2;
    }
    patterns.push_back({"random " + std::to_string(seed), lengths});
  }
  return patterns;
}

std::vector<std::string> lines_of(const std::vector<std::size_t>& lengths) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < lengths.size(); ++i)
    lines.push_back(std::string(lengths[i], char('a' + i % 26)));
  return lines;
}

// How a series of lines ended: what was shown, the run-time error raised (0: none),
// the close's code and whether the writer counted a failed write.
struct Ending {
  std::string shown;
  int error = 0;
  int close_code = 0;
  bool failed_writing = false;
  friend bool operator==(const Ending&, const Ending&) = default;
};

std::string describe(const Ending& r) {
  return std::to_string(r.shown.size()) + " bytes shown, error " + std::to_string(r.error) +
         ", close " + std::to_string(r.close_code) + (r.failed_writing ? ", failed writing" : "");
}

// The lines through a batch, the rest with its close.
Ending by_batch(const std::string& path, const std::vector<std::string>& lines) {
  Ending r;
  TextWriter file;
  if (file.open(path) != 0) return {"not opened", -1};
  file.set_checked(true);
  LineBatch batch;
  batch.set_show([&r](std::string_view text) { r.shown += text; });
  batch.begin(file);
  try {
    LineBatch::Cursor c = batch.cursor();
    for (const std::string& line : lines) {
      std::memcpy(c.at, line.data(), line.size());
      batch.end_line(c, line.size());
    }
    batch.take_lines(c);
    r.close_code = batch.close();
    r.failed_writing = file.failed_writing();
  } catch (const ProgramEnd& end) {
    r.error = end.exit_code;
  }
  return r;
}

// The lines one at a time, each shown after the writer took it.
Ending by_lines(const std::string& path, const std::vector<std::string>& lines) {
  Ending r;
  TextWriter file;
  if (file.open(path) != 0) return {"not opened", -1};
  file.set_checked(true);
  try {
    for (const std::string& line : lines) {
      file.write(line + "\r\n");
      r.shown += line + "\r\n";
    }
    file.set_checked(false);
    r.close_code = file.close();
    r.failed_writing = file.failed_writing();
  } catch (const ProgramEnd& end) {
    r.error = end.exit_code;
  }
  return r;
}

TEST(LineBatch, FileAndShownLinesAreTheLines) {
  TempDir tmp;
  for (const auto& [name, lengths] : length_patterns()) {
    SCOPED_TRACE(name);
    auto lines = lines_of(lengths);
    std::string all;
    for (const auto& line : lines) all += line + "\r\n";
    Ending r = by_batch(tmp / "out.txt", lines);
    EXPECT_EQ(r, (Ending{all, 0, 0, false})) << describe(r);
    EXPECT_TRUE(read_file(tmp / "out.txt") == all);
  }
}

// One batch serves a series of files, and a pass ended by an exception keeps the
// lines made so far.
TEST(LineBatch, SeriesOfFilesAndAnEndFromInside) {
  TempDir tmp;
  LineBatch batch;
  std::string shown;
  batch.set_show([&shown](std::string_view text) { shown += text; });
  std::string expected;
  for (int n = 1; n <= 3; ++n) {
    TextWriter file;
    ASSERT_EQ(file.open(tmp / ("part" + std::to_string(n))), 0);
    batch.begin(file);
    std::string content;
    LineBatch::Cursor c = batch.cursor();
    for (int i = 0; i < 2000 * n; ++i) {
      std::string line = std::to_string(n) + ":" + std::to_string(i);
      std::memcpy(c.at, line.data(), line.size());
      batch.end_line(c, line.size());
      content += line + "\r\n";
    }
    batch.take_lines(c);
    ASSERT_EQ(batch.close(), 0);
    EXPECT_TRUE(read_file(tmp / ("part" + std::to_string(n))) == content) << n;
    expected += content;
  }
  EXPECT_TRUE(shown == expected);

  // A pass ended from inside: the lines made go to the file, by make_lines's take
  // when an exception ends it.
  std::string kept;
  try {
    TextWriter file;
    ASSERT_EQ(file.open(tmp / "ended"), 0);
    LineBatch ended;
    ended.begin(file);
    LineBatch::Cursor c = ended.cursor();
    ended.make_lines(c, [&] {
      for (int i = 0; i < 5000; ++i) {
        std::string line = "line " + std::to_string(i);
        std::memcpy(c.at, line.data(), line.size());
        ended.end_line(c, line.size());
        kept += line + "\r\n";
      }
      throw std::runtime_error("ended from inside");
    });
  } catch (const std::runtime_error&) {
  }  // the batch goes first, then the writer closes
  EXPECT_TRUE(read_file(tmp / "ended") == kept);
}

// A disk that fills (a file size limit) at every offset around the edges: the same
// error or close report, the same lines shown and the same bytes kept as the writer
// gives when it takes the lines one at a time.
TEST(LineBatch, FailuresAgreeWithWritingLineByLine) {
  TempDir tmp;
  int mismatches = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const std::size_t b = dos_file_buffer, big = file_buffer_size;
    int bad = 0;
    for (std::size_t room : {std::size_t(0), b - 1, b, b + 1, 3 * b, big - 1, big, b + big - 1,
                             b + big, b + big + 1, b + big + 300, 2 * big + b + 1}) {
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = room;
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 250;
      for (const auto& [name, lengths] : length_patterns()) {
        auto lines = lines_of(lengths);
        Ending model = by_lines(tmp / "model.txt", lines);
        Ending got = by_batch(tmp / "batch.txt", lines);
        bool same_bytes = read_file(tmp / "model.txt") == read_file(tmp / "batch.txt");
        if (!(got == model) || !same_bytes) {
          std::fprintf(stderr, "room %zu, %s: line by line %s; batch %s%s\n", room, name.c_str(),
                       describe(model).c_str(), describe(got).c_str(),
                       same_bytes ? "" : "; the files differ");
          ++bad;
        }
      }
    }
    return std::min(bad, 200);
  });
  EXPECT_EQ(mismatches, 0) << "see the lines above";
}

}  // namespace
