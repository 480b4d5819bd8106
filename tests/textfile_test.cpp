// Text and byte files on real files and devices: line rules, result codes, buffering.
#include "conkit/textfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "conkit/dosfs.h"
#include "conkit/ending.h"
#include "conkit/filenames.h"
#include "support/tempdir.h"

namespace conkit {
namespace {

namespace fs = std::filesystem;

using testing_kit::read_file;
using testing_kit::TempDir;
using testing_kit::write_file;

using testing_kit::in_child;

std::vector<Text> read_lines(const std::string& path) {
  TextReader in;
  EXPECT_EQ(in.open(path), 0);
  std::vector<Text> lines;
  while (!in.at_end()) lines.push_back(in.read_line());
  return lines;
}

// The run-time error that a step raised, or nothing when it did not raise.
std::optional<ProgramEnd> run_time_error(const std::function<void()>& step) {
  try {
    step();
  } catch (const ProgramEnd& end) {
    return end;
  }
  return std::nullopt;
}

// ---- Reading lines ----

TEST(TextFileRead, LinesEndAtLineFeedsWithOrWithoutCarriageReturn) {
  const std::string a255(255, 'a');
  struct Case {
    std::string name, content;
    std::vector<Text> lines;
  } cases[] = {
      {"DOS line ends", "one\r\ntwo\r\n", {"one", "two"}},
      {"Unix line ends", "one\ntwo\n", {"one", "two"}},
      {"lone CR is a character", "one\rtwo\n", {"one\rtwo"}},
      {"only the last CR belongs to the end", "a\r\r\nb\n", {"a\r", "b"}},
      {"CR at the end of the file", "x\r", {"x\r"}},
      {"no final line end", "one\r\nlast", {"one", "last"}},
      {"empty file", "", {}},
      {"empty lines", "\n\r\n", {"", ""}},
      {"Ctrl-Z ends the file", "one\r\n\x1atwo\r\n", {"one"}},
      {"Ctrl-Z inside a line", "one\x1atwo\n", {"one"}},
      {"NUL and high bytes", std::string("a\0b\x84\xff\n", 6), {std::string("a\0b\x84\xff", 5)}},
      {"long line cut", std::string(300, 'a') + "\r\nnext\r\n", {a255, "next"}},
      {"CR in place 256 is the line end", a255 + "\r\nnext", {a255, "next"}},
      {"Ctrl-Z in the skipped part", std::string(280, 'a') + "\x1a" + "b\nafter\n", {a255}},
  };
  TempDir tmp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(tmp / "in.txt", c.content);
    EXPECT_EQ(read_lines(tmp / "in.txt"), c.lines);
  }
}

TEST(TextFileRead, LineEndsAcrossBufferBoundaries) {
  // The first line fills the buffer but for "abc\r"; the "\n" comes with the next read.
  std::string first(file_buffer_size - 5, 'z');
  std::string content = first + "\nabc\r\n" + std::string(2 * file_buffer_size, 'y') + "\ntail";
  TempDir tmp;
  write_file(tmp / "in.txt", content);
  EXPECT_EQ(read_lines(tmp / "in.txt"),
            (std::vector<Text>{Text(255, 'z'), "abc", Text(255, 'y'), "tail"}));
}

// The line rules spelt out plainly, byte by byte: the reader must agree with them
// whatever the buffer does.
std::vector<Text> lines_by_the_rules(const std::string& bytes) {
  std::vector<Text> lines;
  std::string end_cut = bytes.substr(0, bytes.find('\x1a'));
  std::size_t i = 0;
  while (i < end_cut.size()) {
    std::size_t lf = end_cut.find('\n', i);
    std::string line = end_cut.substr(i, lf == std::string::npos ? std::string::npos : lf - i);
    if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(0, 255));
    i = lf == std::string::npos ? end_cut.size() : lf + 1;
  }
  return lines;
}

TEST(TextFileRead, RandomTextAgreesWithTheRules) {
  std::mt19937 random(7);
  const std::string alphabet = "ab.\f\r\n  ";
  TempDir tmp;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::string bytes;
    std::size_t size = file_buffer_size / 2 + random() % (3 * file_buffer_size);
    while (bytes.size() < size) {
      if (random() % 50 == 0) bytes.append(random() % 400, 'w');  // long lines
      bytes.push_back(alphabet[random() % alphabet.size()]);
    }
    if (round % 4 == 3) bytes[random() % bytes.size()] = '\x1a';
    write_file(tmp / "in.txt", bytes);

    TextReader in;
    ASSERT_EQ(in.open(tmp / "in.txt"), 0);
    std::vector<Text> got;
    while (!in.at_end()) {
      Text line(in.read_line_view());
      // A kept formfeed is always noted (a page marker is never missed).
      if (line.find('\f') != Text::npos) {
        ASSERT_TRUE(in.line_may_mark_page());
      }
      // Without a formfeed or a dot anywhere, the line is told to be no marker.
      if (line.size() < 255 && line.find_first_of("\f.") == Text::npos) {
        ASSERT_FALSE(in.line_may_mark_page());
      }
      got.push_back(line);
    }
    std::vector<Text> expected = lines_by_the_rules(bytes);
    for (std::size_t k = 0; k < std::min(got.size(), expected.size()); ++k)
      ASSERT_EQ(got[k], expected[k]) << "line " << k;
    ASSERT_EQ(got.size(), expected.size());
  }
}

// ---- Scanning lines ----

// The page-mark rule spelt out plainly: a formfeed or ".page" in any letter case
// among the first 255 characters.
bool marks_page(std::string_view line) {
  line = line.substr(0, 255);
  if (line.find('\f') != std::string_view::npos) return true;
  for (std::size_t i = 0; i + 5 <= line.size(); ++i) {
    std::string word(line.substr(i, 5));
    for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (word == ".page") return true;
  }
  return false;
}

// Each vector width the processor has, in turn (and the plain bytes), set back to the
// widest at the end.
class EachScanVectors {
 public:
  ~EachScanVectors() { set_scan_vectors(ScanVectors::widest); }
  // The widths to try: the ones this processor can use, without repeats.
  std::vector<ScanVectors> widths() const {
    std::vector<ScanVectors> all;
    for (ScanVectors v : {ScanVectors::none, ScanVectors::sse2, ScanVectors::avx2, ScanVectors::avx512}) {
      set_scan_vectors(v);
      if (all.empty() || scan_vectors_in_use() != all.back()) all.push_back(scan_vectors_in_use());
    }
    set_scan_vectors(ScanVectors::widest);
    return all;
  }
};

const char* width_name(ScanVectors v) {
  switch (v) {
    case ScanVectors::avx512: return "AVX-512";
    case ScanVectors::avx2: return "AVX2";
    case ScanVectors::sse2: return "SSE2";
    case ScanVectors::none: return "bytes";
    default: return "widest";
  }
}

// Text made to try the line scan: page marks whole and cut, in any case, many dots
// and letters of "page", carriage returns, long and very long lines, and page marks
// and line ends put right at the ends of the buffers and around the 255th character.
std::string scan_test_text(std::mt19937& random, std::size_t size) {
  static const char* const pieces[] = {
      ".page", ".PAGE", ".PaGe", ".pag", ".pa", ".p", ".", "..page", ".pagf", "\f", "\r",
      "\r\n", "\n", "\n", "\r\n", "page", "P", "e", "a b", "x", "  ", "\x86\x94"};
  std::string bytes;
  while (bytes.size() < size) {
    unsigned pick = random() % 100;
    if (pick < 3) {
      bytes.append(200 + random() % 100, 'w');  // past the 255 cut or not
    } else if (pick < 4) {
      bytes.append(4000 + random() % 70000, 'v');  // longer than a chunk, or a buffer
    } else if (pick < 7) {
      // A mark around the 255th character of a line.
      bytes.push_back('\n');
      bytes.append(245 + random() % 12, 'u');
      bytes.append(random() % 2 ? ".page" : "\f");
    } else {
      bytes.append(pieces[random() % std::size(pieces)]);
    }
  }
  // Marks and line ends across the ends of the buffers.
  for (std::size_t end = file_buffer_size; end + 8 < bytes.size(); end += file_buffer_size) {
    static const char* const across[] = {".PAGE", "\r\n", ".page\r\n", "\f", "\n.pa"};
    std::string piece = across[random() % std::size(across)];
    std::size_t at = end - random() % (piece.size() + 1);
    bytes.replace(at, piece.size(), piece);
  }
  return bytes;
}

// What scan_lines gives: the lines and their page hints.
struct Scanned {
  std::vector<Text> lines;
  std::vector<bool> may_mark;
};

TEST(TextFileScan, RandomTextGivesTheLinesOfTheRules) {
  std::mt19937 random(11);
  TempDir tmp;
  EachScanVectors each;
  for (ScanVectors width : each.widths()) {
    SCOPED_TRACE(width_name(width));
    for (int round = 0; round < 24; ++round) {
      SCOPED_TRACE(round);
      std::size_t size = random() % 16 == 0 ? random() % 300
                                            : file_buffer_size / 4 + random() % (4 * file_buffer_size);
      std::string bytes = scan_test_text(random, size);
      if (round % 3 == 2) bytes[random() % bytes.size()] = '\x1a';
      if (round % 8 == 7) bytes = '\x1a' + bytes;
      write_file(tmp / "in.txt", bytes);

      set_scan_vectors(width);
      TextReader in;
      ASSERT_EQ(in.open(tmp / "in.txt"), 0);
      Scanned got;
      in.scan_lines([&](std::string_view line, bool may_mark_page) {
        got.lines.emplace_back(line);
        got.may_mark.push_back(may_mark_page);
        return true;
      });
      EXPECT_TRUE(in.at_end());
      EXPECT_EQ(in.read_line(), "");

      std::vector<Text> expected = lines_by_the_rules(bytes);
      for (std::size_t k = 0; k < std::min(got.lines.size(), expected.size()); ++k) {
        ASSERT_EQ(got.lines[k], expected[k]) << "line " << k;
        // A page mark is never missed.
        if (marks_page(expected[k])) {
          ASSERT_TRUE(got.may_mark[k]) << "line " << k;
        }
      }
      ASSERT_EQ(got.lines.size(), expected.size());

      // Without page hints, the same lines, every one a possible mark.
      TextReader plain;
      ASSERT_EQ(plain.open(tmp / "in.txt"), 0);
      plain.set_page_hints(false);
      std::size_t seen = 0;
      plain.scan_lines([&](std::string_view line, bool may_mark_page) {
        EXPECT_TRUE(may_mark_page);
        return seen < expected.size() && line == expected[seen++];
      });
      EXPECT_EQ(seen, expected.size());
      EXPECT_TRUE(plain.at_end());

      // Line by line, the same lines and hints that never miss a mark.
      TextReader again;
      ASSERT_EQ(again.open(tmp / "in.txt"), 0);
      for (std::size_t k = 0; !again.at_end(); ++k) {
        ASSERT_LT(k, expected.size());
        ASSERT_EQ(again.read_line_view(), expected[k]) << "line " << k;
        if (marks_page(expected[k])) {
          ASSERT_TRUE(again.line_may_mark_page()) << "line " << k;
        }
      }
    }
  }
}

TEST(TextFileScan, EdgesOfBuffersLinesAndFile) {
  const std::size_t buf = file_buffer_size;
  const std::string u250(250, 'u');
  struct Case {
    std::string name, bytes;
  } cases[] = {
      {"empty file", ""},
      {"Ctrl-Z first", "\x1a.page\r\n"},
      {"Ctrl-Z after the last line end", "a\r\n\x1a"},
      {"Ctrl-Z inside a line", "ab.pa\x1age\r\nnext\r\n"},
      {"no final line end", "a\r\n.PAGE"},
      {"lone CR at the end", "a\r"},
      {"mark at 250 is kept", u250 + ".page\r\n"},
      {"mark at 251 is cut", u250 + "u.page\r\n"},
      {"formfeed at 254 and 255", u250 + "uuuu\f\n" + u250 + "uuuuu\f\n"},
      {"CR in place 256", std::string(255, 'a') + "\r\nb\r\n"},
      {"buffer full to its last byte", std::string(buf - 2, 'a') + "\r\n" + "b\r\n"},
      {"CR ends the buffer, LF begins the next", std::string(buf - 1, 'a') + "\r\nb\n"},
      {"short line: CR ends the buffer", std::string(buf - 5, 'a') + "\nabc\r\ntail"},
      {"LF begins the next buffer", std::string(buf, 'a') + "\n\nx"},
      {"mark cut by the buffer end", std::string(buf - 3, 'a') + "\n.PAGE\r\n"},
      {"mark cut by the buffer end after text", std::string(buf - 10, 'a') + "\nxyz.pa" + "ge\r\n"},
      {"dot last in the buffer", std::string(buf - 1, '\n') + ".page\n"},
      {"Ctrl-Z first in the next buffer", std::string(buf - 2, 'a') + "\r\n\x1a" + "after\n"},
      {"Ctrl-Z last in the buffer", std::string(buf - 1, 'a') + "\x1a" + "after\n"},
      {"all line ends", std::string(3 * buf + 7, '\n')},
      {"all formfeeds", std::string(buf + 100, '\f') + "\n\f\n"},
      {"a line of three buffers", std::string(3 * buf, '.') + "page\r\n.PAGE\n"},
  };
  // The buffer is looked at 4096 bytes at a time from where the reading starts (here
  // the start of the file): a mark before such a boundary, the line end at it, just
  // before or just after it.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (std::size_t boundary : {std::size_t(4096), std::size_t(8192), buf - 4096}) {
    for (std::size_t lf : {boundary - 1, boundary, boundary + 1, boundary + 64}) {
      std::string bytes = std::string(boundary - 200, '\n') + ".page";
      bytes += std::string(lf - bytes.size(), 'x') + "\n" + "after\r\n";
      all.push_back({"line end at " + std::to_string(lf), bytes});
      bytes[boundary - 200] = '\f';
      all.push_back({"formfeed, line end at " + std::to_string(lf), bytes});
    }
  }
  TempDir tmp;
  EachScanVectors each;
  for (ScanVectors width : each.widths()) {
    SCOPED_TRACE(width_name(width));
    set_scan_vectors(width);
    for (const auto& c : all) {
      SCOPED_TRACE(c.name);
      write_file(tmp / "in.txt", c.bytes);
      TextReader in;
      ASSERT_EQ(in.open(tmp / "in.txt"), 0);
      Scanned got;
      in.scan_lines([&](std::string_view line, bool may_mark_page) {
        got.lines.emplace_back(line);
        got.may_mark.push_back(may_mark_page);
        return true;
      });
      std::vector<Text> expected = lines_by_the_rules(c.bytes);
      EXPECT_EQ(got.lines, expected);
      for (std::size_t k = 0; k < std::min(got.lines.size(), expected.size()); ++k) {
        if (marks_page(expected[k])) {
          EXPECT_TRUE(got.may_mark[k]) << "line " << k;
        }
      }
    }
  }
}

volatile unsigned reach_sink;  // takes what the reads found, so that they are made

// Every line can be read line_reach bytes from its start, whether it stands in the
// buffer (up to its last byte) or crosses the buffer's end; the sanitizer sees any
// byte read past the memory.
TEST(TextFileScan, EveryLineReachesLineReachBytes) {
  const std::size_t buf = file_buffer_size;
  std::mt19937 random(5);
  std::string input;
  while (input.size() < 3 * buf + 5000) {
    input += std::string(random() % 600, 'x');
    input += random() % 3 == 0 ? "\n" : "\r\n";
  }
  // Lines that end just before, at and after the end of a buffer, and the file's
  // last line without a line end.
  for (std::size_t end : {buf, 2 * buf})
    for (std::size_t at : {end - 3, end - 2, end - 1, end, end + 1}) input[at] = '\n';
  input += "no line end";
  TempDir tmp;
  write_file(tmp / "in.txt", input);
  for (bool hints : {true, false}) {
    for (bool scan : {true, false}) {
      TextReader in;
      ASSERT_EQ(in.open(tmp / "in.txt"), 0);
      in.set_page_hints(hints);
      std::size_t lines = 0;
      unsigned sum = 0;
      auto reach = [&](std::string_view line) {
        for (std::size_t k = 0; k < line_reach; ++k) sum += static_cast<unsigned char>(line.data()[k]);
        ++lines;
      };
      if (scan) {
        in.scan_lines([&](std::string_view line, bool) {
          reach(line);
          return true;
        });
      } else {
        while (!in.at_end()) reach(in.read_line_view());
      }
      EXPECT_EQ(lines, std::size_t(std::count(input.begin(), input.end(), '\n')) + 1);
      reach_sink = sum;
    }
  }
}

TEST(TextFileScan, HintsOnlyForFormfeedsAndPageMarks) {
  // Dots and letters alone, as ordinary text has them, are no hint.
  const std::string text =
      "a. b\r\n.\r\n.pag\r\nthe p.age\r\n.pa ge\r\n. PAGE\r\n" + std::string(300, '.') +
      "\r\nlast.\r\n";
  TempDir tmp;
  write_file(tmp / "in.txt", text);
  EachScanVectors each;
  for (ScanVectors width : each.widths()) {
    SCOPED_TRACE(width_name(width));
    set_scan_vectors(width);
    TextReader in;
    ASSERT_EQ(in.open(tmp / "in.txt"), 0);
    int lines = 0;
    in.scan_lines([&](std::string_view line, bool may_mark_page) {
      EXPECT_FALSE(may_mark_page) << line;
      ++lines;
      return true;
    });
    EXPECT_EQ(lines, 8);
  }
}

TEST(TextFileScan, StoppingAndGoingOnMixesWithLineReads) {
  std::mt19937 random(5);
  TempDir tmp;
  EachScanVectors each;
  for (ScanVectors width : each.widths()) {
    SCOPED_TRACE(width_name(width));
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(round);
      std::string bytes = scan_test_text(random, 2 * file_buffer_size + random() % file_buffer_size);
      if (round % 2 == 1) bytes[random() % bytes.size()] = '\x1a';
      write_file(tmp / "in.txt", bytes);
      set_scan_vectors(width);

      // Scans that stop after a few lines, and single line reads between them.
      TextReader in;
      ASSERT_EQ(in.open(tmp / "in.txt"), 0);
      std::vector<Text> got;
      while (!in.at_end()) {
        if (random() % 3 == 0) {
          got.push_back(in.read_line());
          continue;
        }
        std::size_t wanted = random() % 2000, seen = 0;
        in.scan_lines([&](std::string_view line, bool) {
          got.emplace_back(line);
          return ++seen < wanted;
        });
      }
      ASSERT_EQ(got, lines_by_the_rules(bytes));
    }
  }
}

TEST(TextFileScan, ReadFailureIsARunTimeErrorAtTheCallersLine) {
  TextReader in;
  ASSERT_EQ(in.open("/proc/self/mem"), 0);
  auto end = run_time_error([&] { in.scan_lines([](std::string_view, bool) { return true; }); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->exit_code, doserr::read_error);
  ASSERT_TRUE(end->error.has_value());
  EXPECT_EQ(end->error->segment, address_of().segment);
}

TEST(TextFileRead, ReadsAfterTheEndSeeTheEnd) {
  TempDir tmp;
  write_file(tmp / "in.txt", "only\x1amore\r\n");
  TextReader in;
  ASSERT_EQ(in.open(tmp / "in.txt"), 0);
  EXPECT_EQ(in.read_line(), "only");
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(in.read_line(), "");
  }
  EXPECT_EQ(in.error(), 0);
  EXPECT_EQ(in.close(), 0);
}

TEST(TextFileRead, BytesComeAsTheyAreUpToThePhysicalEnd) {
  std::string content("a\x1a\r\n\0\xff", 6);
  content += std::string(3 * file_buffer_size, '\x1a');
  TempDir tmp;
  write_file(tmp / "in.bin", content);
  ByteReader in;
  ASSERT_EQ(in.open(tmp / "in.bin"), 0);
  std::string got;
  while (!in.at_end()) got.push_back(char(in.read_byte()));
  EXPECT_EQ(got, content);
  EXPECT_EQ(in.read_byte(), -1);
  EXPECT_EQ(in.size(), std::int64_t(content.size()));

  // Reading in pieces gives the same bytes, after a byte read too.
  ByteReader again;
  ASSERT_EQ(again.open(tmp / "in.bin"), 0);
  got = std::string(1, char(again.read_byte()));
  for (auto piece = again.read_some(); !piece.empty(); piece = again.read_some()) got += piece;
  EXPECT_EQ(got, content);
  EXPECT_TRUE(again.at_end());
}

TEST(TextFileRead, InputIsNeverOpenedForWriting) {
  // Linux refuses to open a running program for writing, even to root.
  TextReader in;
  EXPECT_EQ(in.open("/proc/self/exe"), 0);

  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  write_file(tmp / "readonly.txt", "kept\r\n");
  ::chmod((tmp / "readonly.txt").c_str(), 0444);
  int code = in_child(
      [&] {
        TextReader r;
        r.set_checked(false);
        if (int code = r.open(tmp / "readonly.txt")) return code;
        return r.read_line() == "kept" ? 0 : 99;
      },
      true);
  if (code == 255) GTEST_SKIP() << "cannot run as an ordinary user";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(read_file(tmp / "readonly.txt"), "kept\r\n");
}

TEST(TextFileRead, SizesAreSixtyFourBit) {
  TempDir tmp;
  constexpr std::int64_t five_gib = std::int64_t(5) << 30;
  write_file(tmp / "big.dat", "");
  fs::resize_file(tmp / "big.dat", five_gib);  // sparse: takes no space
  TextReader in;
  ASSERT_EQ(in.open(tmp / "big.dat"), 0);
  EXPECT_EQ(in.size(), five_gib);
}

// ---- Opening ----

TEST(TextFileOpen, FailuresGiveDosCodes) {
  TempDir tmp;
  write_file(tmp / "file.txt", "x");
  fs::create_directory(tmp / "dir");
  struct Case {
    std::string name, path;
    int code;
  } cases[] = {
      {"a directory", tmp / "dir", doserr::access_denied},
      {"missing file", tmp / "missing.txt", doserr::file_not_found},
      {"missing directory", tmp / "missing/file.txt", doserr::path_not_found},
      {"a file as a directory", tmp / "file.txt/x", doserr::path_not_found},
      {"a device", "/dev/null", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextReader in;
    in.set_checked(false);
    EXPECT_EQ(in.open(c.path), c.code);
    EXPECT_EQ(in.is_open(), c.code == 0);
    EXPECT_EQ(in.error(), c.code);
    TextWriter out;
    out.set_checked(false);
    int write_code = c.code == doserr::file_not_found ? 0 : c.code;  // creating it works
    EXPECT_EQ(out.open(c.path), write_code);
  }
}

TEST(TextFileOpen, CheckedOpenIsARunTimeErrorAtTheCallersLine) {
  TempDir tmp;
  TextReader in;
  auto end = run_time_error([&] { (void)in.open(tmp / "missing.txt"); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->exit_code, doserr::file_not_found);
  ASSERT_TRUE(end->error.has_value());
  EXPECT_EQ(end->error->segment, address_of().segment);  // this file, not the kit's
}

TEST(TextFileOpen, PermissionsOfTheUserCount) {
  TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  write_file(tmp / "secret.txt", "x");
  ::chmod((tmp / "secret.txt").c_str(), 0000);
  write_file(tmp / "readonly.txt", "x");
  ::chmod((tmp / "readonly.txt").c_str(), 0444);
  fs::create_directory(tmp / "locked");
  ::chmod((tmp / "locked").c_str(), 0555);

  struct Case {
    std::string name;
    std::function<int()> step;
  } cases[] = {
      {"read an unreadable file",
       [&] {
         TextReader in;
         in.set_checked(false);
         return in.open(tmp / "secret.txt");
       }},
      {"write a read-only file",
       [&] {
         TextWriter out;
         out.set_checked(false);
         return out.open(tmp / "readonly.txt");
       }},
      {"create in a read-only directory",
       [&] {
         TextWriter out;
         out.set_checked(false);
         return out.open(tmp / "locked/new.txt");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int code = in_child(c.step, true);
    if (code == 255) GTEST_SKIP() << "cannot run as an ordinary user";
    EXPECT_EQ(code, doserr::access_denied);
  }
}

TEST(TextFileOpen, TooManyOpenFiles) {
  TempDir tmp;
  write_file(tmp / "in.txt", "x");
  int code = in_child([&] {
    rlimit few{16, 16};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return 98;
    std::vector<std::unique_ptr<TextReader>> open;
    for (int i = 0; i < 32; ++i) {
      open.push_back(std::make_unique<TextReader>());
      open.back()->set_checked(false);
      if (int code = open.back()->open(tmp / "in.txt")) return code;
    }
    return 99;
  });
  EXPECT_EQ(code, doserr::too_many_open_files);
}

TEST(TextFileOpen, FifoWithNoWriterReadsAsEmpty) {
  TempDir tmp;
  const std::string fifo = tmp / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // In a child with an alarm: an open that waits for a writer would otherwise hang
  // the whole run.
  int code = in_child([&] {
    ::alarm(20);
    if (!file_exists(tmp.dos() + "PIPE")) return 1;
    TextReader text;
    text.set_checked(false);
    if (text.open(fifo) != 0 || !text.at_end() || text.error() != 0) return 2;
    ByteReader bytes;
    bytes.set_checked(false);
    if (bytes.open(fifo) != 0 || !bytes.read_some().empty() || bytes.error() != 0) return 3;
    return 0;
  });
  EXPECT_EQ(code, 0) << "254: the open or the read waited";
}

// ---- Read failures ----

TEST(TextFileRead, ReadFailureIsARunTimeErrorUnlessTested) {
  // Reading this process's memory at address 0 fails with EIO.
  TextReader checked;
  ASSERT_EQ(checked.open("/proc/self/mem"), 0);
  auto end = run_time_error([&] { (void)checked.at_end(); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->exit_code, doserr::read_error);

  ByteReader tested;
  tested.set_checked(false);
  ASSERT_EQ(tested.open("/proc/self/mem"), 0);
  EXPECT_EQ(tested.read_byte(), -1);
  EXPECT_TRUE(tested.at_end());
  EXPECT_EQ(tested.error(), doserr::read_error);
}

TEST(TextFileRead, StepsOnAClosedFileAreRefused) {
  TextReader in;
  in.set_checked(false);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(in.error(), doserr::file_not_open);
  EXPECT_EQ(in.close(), doserr::file_not_open);
}

// ---- Writing ----

TEST(TextFileWrite, LinesEndWithCrLfAndReplaceTheOldContent) {
  TempDir tmp;
  write_file(tmp / "out.txt", std::string(100000, 'o'));
  TextWriter out;
  ASSERT_EQ(out.open(tmp / "out.txt"), 0);
  EXPECT_EQ(out.write_line("one"), 0);
  EXPECT_EQ(out.write(std::string("t\0\x1a", 3)), 0);
  EXPECT_EQ(out.write_line_end(), 0);
  EXPECT_EQ(out.write_line(""), 0);
  EXPECT_EQ(out.bytes_written(), 12);
  EXPECT_EQ(out.close(), 0);
  EXPECT_EQ(read_file(tmp / "out.txt"), std::string("one\r\nt\0\x1a\r\n\r\n", 12));
}

TEST(TextFileWrite, BufferedUntilFlushed) {
  TempDir tmp;
  TextWriter out;
  ASSERT_EQ(out.open(tmp / "out.txt"), 0);
  ASSERT_EQ(out.write("held"), 0);
  EXPECT_EQ(read_file(tmp / "out.txt"), "");
  EXPECT_EQ(out.flush(), 0);
  EXPECT_EQ(read_file(tmp / "out.txt"), "held");

  // Pieces of every size, small and larger than the buffer, arrive in order.
  std::string expected = "held";
  for (std::size_t size : {std::size_t(1), file_buffer_size - 1, file_buffer_size,
                           3 * file_buffer_size + 7, std::size_t(10)}) {
    std::string piece(size, char('a' + size % 26));
    ASSERT_EQ(out.write(piece), 0);
    expected += piece;
  }
  EXPECT_EQ(out.close(), 0);
  EXPECT_EQ(read_file(tmp / "out.txt"), expected);
}

TEST(TextFileWrite, NewFilesFollowTheUmask) {
  TempDir tmp;
  mode_t saved = ::umask(027);
  TextWriter out;
  int code = out.open(tmp / "new.txt");
  ::umask(saved);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(fs::status(tmp / "new.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(TextFileWrite, DevicesAreNeverCreated) {
  TempDir tmp;
  TextWriter out;
  out.set_checked(false);
  EXPECT_EQ(out.open_device(tmp / "lp9"), 152);  // a printer port that is not there
  EXPECT_FALSE(fs::exists(tmp / "lp9"));
  EXPECT_EQ(out.open_device("/dev/null"), 0);
  EXPECT_EQ(out.write_line("gone"), 0);
  EXPECT_EQ(out.close(), 0);
}

TEST(TextFileWrite, FullDeviceGivesWriteError) {
  TextWriter out;
  out.set_checked(false);
  ASSERT_EQ(out.open("/dev/full"), 0);
  EXPECT_EQ(out.write_line("buffered"), 0);
  EXPECT_EQ(out.flush(), doserr::write_error);
  EXPECT_EQ(out.write("more"), doserr::write_error);
  EXPECT_EQ(out.close(), doserr::write_error);
  EXPECT_EQ(out.error(), doserr::write_error);

  // A write larger than the buffer fails at once.
  ASSERT_EQ(out.open("/dev/full"), 0);
  EXPECT_EQ(out.write(std::string(2 * file_buffer_size, 'x')), doserr::write_error);

  TextWriter checked;
  ASSERT_EQ(checked.open("/dev/full"), 0);
  ASSERT_EQ(checked.write("x"), 0);
  auto end = run_time_error([&] { (void)checked.close(); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->exit_code, doserr::write_error);
  EXPECT_FALSE(checked.is_open());
}

TEST(TextFileWrite, CountsPassFourGigabytes) {
  TextWriter out;
  ASSERT_EQ(out.open("/dev/null"), 0);
  const std::string chunk(64 << 20, 'x');
  for (int i = 0; i < 80; ++i) ASSERT_EQ(out.write(chunk), 0);
  EXPECT_EQ(out.bytes_written(), std::int64_t(80) * (64 << 20));
  EXPECT_EQ(out.close(), 0);
}

TEST(TextFileWrite, EndingByAnExceptionKeepsWhatWasWritten) {
  TempDir tmp;
  auto end = run_time_error([&] {
    TextWriter out;
    (void)out.open(tmp / "out.txt");
    (void)out.write_line("kept");
    raise_runtime_error(200);
  });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(read_file(tmp / "out.txt"), "kept\r\n");
}

TEST(TextFileWrite, StepsOnAClosedFileAreRefused) {
  TextWriter out;
  out.set_checked(false);
  EXPECT_EQ(out.write("x"), doserr::file_not_open);
  EXPECT_EQ(out.flush(), doserr::file_not_open);
  EXPECT_EQ(out.close(), doserr::file_not_open);
}

TEST(TextFileWrite, FirstBlockGoesOutAtOnceLaterOnesTogether) {
  TempDir tmp;
  TextWriter out;
  ASSERT_EQ(out.open(tmp / "out.txt"), 0);
  auto on_disk = [&] { return fs::file_size(tmp / "out.txt"); };
  ASSERT_EQ(out.write(std::string(dos_file_buffer - 1, 'a')), 0);
  EXPECT_EQ(on_disk(), 0u);
  ASSERT_EQ(out.write("b"), 0);
  EXPECT_EQ(on_disk(), dos_file_buffer);
  // Then the large buffer gathers whole blocks.
  ASSERT_EQ(out.write(std::string(file_buffer_size - 1, 'c')), 0);
  EXPECT_EQ(on_disk(), dos_file_buffer);
  ASSERT_EQ(out.write("d"), 0);
  EXPECT_EQ(on_disk(), dos_file_buffer + file_buffer_size);
  EXPECT_EQ(out.close(), 0);
}

// ---- Where a failed write shows ----
//
// DOS wrote an output through a buffer of 4096 bytes: a full buffer went out with
// the write that filled it, the last partial one with the close. The model below
// does exactly that, a byte at a time, on a file that takes `room` bytes; the
// writer, which gathers blocks in a larger buffer, must report the same kind of
// failure, never before the model does, and no later than the model's close.

struct Outcome {
  enum Kind { none, write, close } kind = none;
  std::size_t call = 0;  // the write that failed; the number of writes for the close
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::string describe(const Outcome& o) {
  const char* kinds[] = {"none", "write", "close"};
  return std::string(kinds[o.kind]) + " at call " + std::to_string(o.call);
}

Outcome dos_buffer_model(const std::vector<std::size_t>& writes, std::uint64_t room) {
  std::uint64_t on_disk = 0;
  std::size_t buffered = 0;
  for (std::size_t call = 0; call < writes.size(); ++call) {
    for (std::size_t k = 0; k < writes[call]; ++k) {
      if (++buffered < dos_file_buffer) continue;
      if (on_disk + dos_file_buffer > room) return {Outcome::write, call};
      on_disk += dos_file_buffer;
      buffered = 0;
    }
  }
  if (buffered > 0 && on_disk + buffered > room) return {Outcome::close, writes.size()};
  return {};
}

enum class Sink { file, printer };

// Writes data in pieces of the given sizes to target (a file, or the printer's
// target) and tells where the writer reported a failure.
Outcome run_writer(Sink sink, const std::string& target, std::string_view data,
                   const std::vector<std::size_t>& writes) {
  TextWriter out;
  out.set_checked(false);
  if (sink == Sink::file) EXPECT_EQ(out.open(target), 0);
  else EXPECT_EQ(out.open_printer(target), 0);
  std::size_t at = 0;
  for (std::size_t call = 0; call < writes.size(); ++call) {
    if (out.write(data.substr(at, writes[call])) != 0) {
      EXPECT_TRUE(out.failed_writing());
      return {Outcome::write, call};
    }
    at += writes[call];
  }
  if (out.close() == 0) return {};
  return {out.failed_writing() ? Outcome::write : Outcome::close, writes.size()};
}

// Ways to hand over `total` bytes: whole, a byte at a time, in lines, in DOS's
// blocks, in pieces larger than the buffer, and at random.
std::vector<std::pair<std::string, std::vector<std::size_t>>> write_patterns(std::size_t total,
                                                                             unsigned seed) {
  auto pieces = [&](std::size_t size) {
    std::vector<std::size_t> w(total / size, size);
    if (total % size) w.push_back(total % size);
    return w;
  };
  std::mt19937 rng(seed);
  std::vector<std::size_t> random;
  for (std::size_t left = total; left > 0;) {
    std::size_t n = std::min(left, std::size_t(rng() % 3 == 0 ? rng() % 200000 : rng() % 300) + 1);
    random.push_back(n);
    left -= n;
  }
  // A byte at a time, far past the edges, only takes longer.
  return {{"whole", {total}},
          {"byte by byte", pieces(total <= 3 * dos_file_buffer ? 1 : 997)},
          {"lines of 80", pieces(80)},
          {"DOS blocks", pieces(dos_file_buffer)},
          {"larger than the buffer", pieces(file_buffer_size + 100)},
          {"random", random}};
}

// The sizes around every edge of the two buffers.
std::vector<std::size_t> around_edges() {
  const std::size_t b = dos_file_buffer, big = file_buffer_size;
  return {0,       1,           b - 1,       b,           b + 1,           2 * b - 1,
          2 * b,   2 * b + 1,   12000,       big - 1,     big,             big + 1,
          b + big - 1, b + big, b + big + 1, 2 * big + b + 1};
}

TEST(TextFileFailurePoint, FullDeviceFailsWhereDosBufferDid) {
  TempDir tmp;
  fs::create_symlink("/dev/full", tmp / "full.txt");
  for (Sink sink : {Sink::file, Sink::printer}) {
    for (std::size_t total : around_edges()) {
      if (total == 0) continue;
      std::string data(total, 'x');
      for (const auto& [name, writes] : write_patterns(total, unsigned(total))) {
        SCOPED_TRACE((sink == Sink::file ? "file, " : "printer, ") + std::to_string(total) +
                     " bytes " + name);
        Outcome model = dos_buffer_model(writes, 0);
        // Nothing goes in: the first block fails where it filled, for both.
        EXPECT_EQ(describe(run_writer(sink, tmp / "full.txt", data, writes)), describe(model));
      }
    }
  }
}

TEST(TextFileFailurePoint, FileThatFillsAgreesWithTheByteModel) {
  TempDir tmp;
  // A file size limit stands for a disk that fills: the write that passes it is cut
  // short, the next one fails.
  int mismatches = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    std::string all;
    for (std::size_t i = 0; i < around_edges().back(); ++i) all += char('a' + i % 23);
    int bad = 0;
    for (std::size_t room : around_edges()) {
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = room;  // the hard limit stays, so that the next room may be larger
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 250;
      for (std::size_t total : around_edges()) {
        // A room much larger than the output is the same as the largest.
        if (room > total + 2 * dos_file_buffer && room != around_edges().back()) continue;
        std::string_view data = std::string_view(all).substr(0, total);
        for (const auto& [name, writes] : write_patterns(total, unsigned(total * 7 + room))) {
          Outcome model = dos_buffer_model(writes, room);
          for (Sink sink : {Sink::file, Sink::printer}) {
            const std::string path = tmp / "out.txt";
            std::remove(path.c_str());
            Outcome got = run_writer(sink, path, data, writes);
            // The file itself gathers blocks (and reports later); the printer gets
            // each block at once, as DOS gave it.
            bool ok = got.kind == model.kind &&
                      (sink == Sink::printer || room < dos_file_buffer ? got.call == model.call
                                                                        : got.call >= model.call);
            std::string kept(fs::file_size(path), '\0');
            std::ifstream(path, std::ios::binary).read(kept.data(), std::streamsize(kept.size()));
            ok = ok && kept.size() <= room && data.compare(0, kept.size(), kept) == 0;
            if (model.kind == Outcome::none) ok = ok && kept == data;
            if (!ok) {
              std::fprintf(stderr, "%s, room %zu, %zu bytes %s: model %s, writer %s, %zu kept\n",
                           sink == Sink::file ? "file" : "printer", room, total, name.c_str(),
                           describe(model).c_str(), describe(got).c_str(), kept.size());
              ++bad;
            }
          }
        }
      }
    }
    return std::min(bad, 200);
  });
  EXPECT_EQ(mismatches, 0) << "see the lines above";
}

// ---- The output is never the input ----

TEST(TextFileWrite, OutputThatIsTheInputIsLeftAsItIs) {
  TempDir tmp;
  const std::string input = tmp / "in.txt", output = tmp / "out.txt";
  struct Case {
    std::string name;
    std::function<void()> before_open;  // at the moment of the open
    bool is_input;
  } cases[] = {
      {"a symbolic link made at the last moment",
       [&] { fs::create_symlink(input, output); }, true},
      {"an old output replaced by a link",
       [&] {
         fs::remove(output);
         fs::create_symlink(input, output);
       },
       true},
      {"a hard link", [&] { fs::create_hard_link(input, output); }, true},
      {"another file", [&] { write_file(output, "old and long"); }, false},
      {"a new file", [] {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(input, "the input's bytes");
    fs::remove(output);
    write_file(output, "an old output");
    if (c.name != "an old output replaced by a link") fs::remove(output);
    InputFile in;
    in.set_checked(false);
    ASSERT_EQ(in.open(input), 0);
    set_output_open_hook([&](const std::string& path) {
      EXPECT_EQ(path, output);
      c.before_open();
    });
    TextWriter out;
    out.set_checked(false);
    int code = out.open(output, &in);
    set_output_open_hook(nullptr);
    EXPECT_EQ(out.is_the_input(), c.is_input);
    EXPECT_EQ(code, c.is_input ? doserr::access_denied : 0);
    EXPECT_EQ(out.is_open(), !c.is_input);
    if (!c.is_input) {
      EXPECT_EQ(out.write("new"), 0);
      EXPECT_EQ(out.close(), 0);
      EXPECT_EQ(read_file(output), "new");
    }
    EXPECT_EQ(read_file(input), "the input's bytes");
  }
}

TEST(TextFileWrite, NothingIsCreatedInTheDeviceDirectory) {
  TempDir tmp;
  const std::string missing = "/dev/vorn-test-no-such-device";
  fs::create_symlink(missing, tmp / "dangling.txt");
  struct Case {
    std::string name, path;
    int code;
  } cases[] = {
      {"a missing name in /dev", missing, doserr::access_denied},
      {"a link to one", tmp / "dangling.txt", doserr::access_denied},
      {"a device there", "/dev/null", 0},
      {"a file elsewhere", tmp / "new.txt", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextWriter out;
    out.set_checked(false);
    EXPECT_EQ(out.open(c.path), c.code);
  }
  // As root the device directory takes any file: nothing may have been made there.
  std::error_code ignored;
  EXPECT_FALSE(fs::exists(missing));
  fs::remove(missing, ignored);
  EXPECT_TRUE(fs::exists(tmp / "new.txt"));
}

TEST(TextFileWrite, PrinterCommandThatFailsIsAFailedWrite) {
  TempDir tmp;
  struct Case {
    std::string name, target;
    int code;
    bool failed_writing;
  } cases[] = {
      {"a command that succeeds", "|cat > " + (tmp / "printed"), 0, false},
      {"a command that fails", "|false", 162, true},
      {"a command whose shell was ended by a signal", "|sh -c 'kill $$'", 162, true},
      {"a command ended by a signal", "|kill -9 $$", 162, true},
      {"a command that reads all and fails", "|cat > /dev/null; exit 3", 162, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextWriter out;
    out.set_checked(false);
    ASSERT_EQ(out.open_printer(c.target), 0);
    EXPECT_EQ(out.write_line("a small print"), 0);
    EXPECT_EQ(out.close(), c.code);
    EXPECT_EQ(out.failed_writing(), c.failed_writing);
  }
  EXPECT_EQ(read_file(tmp / "printed"), "a small print\r\n");
}

}  // namespace
}  // namespace conkit
