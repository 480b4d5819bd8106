// VORNSWAP: the character rules for every code, and whole passes on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "conkit/interpreter.h"
#include "conkit/textfile.h"
#include "fuzz/translate_model.h"
#include "support/script.h"
#include "support/tempdir.h"
#include "translate/letters.h"
#include "translate/rules.h"
#include "translate/swap.h"
#include "translate/translator.h"

using namespace testing_kit;
using namespace vornswap;
namespace fs = std::filesystem;

namespace {

// ---- The character rules ----

std::string symbol(int c) { return "<#" + std::to_string(c) + ">"; }

TEST(TranslateChar, EveryCodeInEveryOptionCombination) {
  const std::string eight = "\x86\x84\x94\x8F\x8E\x99", seven = "}{|][\\";
  for (int direction : {0, 1, 2, 7})
    for (int flags = 0; flags < 8; ++flags)
      for (int blanks : {0, 3, 20}) {
        TranslationOptions o{direction, bool(flags & 1), bool(flags & 2), blanks, bool(flags & 4)};
        SCOPED_TRACE(testing::Message() << "direction " << direction << " flags " << flags
                                        << " blanks " << blanks);
        for (int c = 0; c < 256; ++c) {
          std::string expected;
          bool ends = false;
          auto e8 = eight.find(char(c)), e7 = seven.find(char(c));
          if (c == 9) expected = o.tabs_to_blanks ? std::string(std::size_t(blanks), ' ') : "\t";
          else if (c == 12) expected = o.formfeed_to_blank_lines ? "\r\n\r\n\r\n\r\n" : "\f";
          else if (c == 26) ends = !o.read_beyond_end_mark, expected = ends ? "" : symbol(26);
          else if (c == 10 || c == 13) expected = std::string(1, char(c));
          else if (e8 != std::string::npos) expected = std::string(1, direction == 1 ? seven[e8] : char(c));
          else if (e7 != std::string::npos) expected = std::string(1, direction == 2 ? eight[e7] : char(c));
          else if (c < 32 || c >= 128) expected = symbol(c);
          else expected = std::string(1, char(c));
          TranslatedChar t = translate_char(std::uint8_t(c), o);
          ASSERT_EQ(t.text(), expected) << "code " << c;
          ASSERT_EQ(t.ends, ends) << "code " << c;
        }
      }
}

TEST(TranslateChar, SymbolLengthsAndMap) {
  TranslationOptions o;
  EXPECT_EQ(translate_char(0, o).length, 4);
  EXPECT_EQ(translate_char(11, o).length, 5);
  EXPECT_EQ(translate_char(127, o).text(), "\x7f");
  EXPECT_EQ(translate_char(128, o).text(), "<#128>");
  EXPECT_EQ(translate_char(255, o).length, 6);
  EXPECT_EQ(scandinavian_map('}', to_eight_bit), 0x86);
  EXPECT_EQ(scandinavian_map(0x99, to_seven_bit), '\\');
  EXPECT_EQ(scandinavian_map(0x99, to_eight_bit), 0x99);
  EXPECT_EQ(scandinavian_map('a', to_seven_bit), 'a');
}

// ---- Codes of several characters at the edges of pieces ----

// Every code that becomes more (or fewer) characters than one, with the options
// that make it so.
struct LongCode {
  const char* name;
  char byte;
  TranslationOptions options;
};
const LongCode long_codes[] = {
    {"<#0>", '\0', {}},
    {"<#11>", '\x0b', {}},
    {"<#200>", '\xc8', {}},
    {"<#26> read beyond", '\x1a', {0, false, false, 1, true}},
    {"formfeed as four lines", '\x0c', {0, true, false, 1, false}},
    {"tab as 20 blanks", '\t', {1, false, true, 20, false}},
    {"tab as 2 blanks", '\t', {2, false, true, 2, false}},
    {"tab as nothing", '\t', {0, false, true, 0, false}},
};

// Single codes up to `at`, then `codes`, then single codes well past the edge.
std::string input_with_codes_at(std::size_t at, std::string_view codes) {
  return std::string(at, 'a') + std::string(codes) + std::string(300, '\x86');
}

// Where a code is put: each offset from 22 before an edge (so that the longest code
// ends before it, on it, or across it) to 2 after it.
std::vector<std::size_t> offsets_around(std::size_t edge) {
  std::vector<std::size_t> at;
  for (std::size_t k = edge - 22; k <= edge + 2; ++k) at.push_back(k);
  return at;
}

// The translator gives the same pieces (each exactly the buffer's size) and marks as
// the byte-at-a-time model, with the code alone or twice in a row at every offset
// around each output piece's and input chunk's edge. The input comes in chunks of
// the reader's buffer, and for the smaller pieces also in chunks that end between
// the pieces' edges (the translator takes chunks of any size alike).
TEST(TranslatorPieces, LongCodesAtEveryOffsetAroundEachEdge) {
  struct Output {
    const char* name;
    std::size_t piece;
    bool marks;
    std::size_t chunk;
    std::vector<std::size_t> edges;
    std::vector<int> times;
  };
  const std::size_t buffer = conkit::file_buffer_size;
  const Output outputs[] = {
      {"printer", 4096, true, 5000, {4096, 5000, 2 * 4096, 10000}, {1, 2}},
      {"screen", 4096, false, 5000, {4096, 5000, 2 * 4096, 10000}, {1, 2}},
      {"file", 128 * 1024, true, buffer, {buffer}, {1}},
  };
  for (const auto& out : outputs)
    for (const auto& code : long_codes)
      for (int times : out.times)
        for (std::size_t edge : out.edges)
          for (std::size_t at : offsets_around(edge)) {
            SCOPED_TRACE(testing::Message()
                         << out.name << ", " << code.name << " x" << times << " at " << at);
            std::string input = input_with_codes_at(at, std::string(std::size_t(times), code.byte));
            ASSERT_EQ(
                vornswap_model::translate_in_chunks(input, code.options, out.piece, out.marks,
                                                    {out.chunk}),
                vornswap_model::translate_by_bytes(input, code.options, out.piece, out.marks));
          }
}

// Pieces smaller than a code: one code fills several.
TEST(TranslatorPieces, PiecesShorterThanACode) {
  TranslationOptions o{0, true, true, 20, true};
  const std::string input("ab\t\x0c\0\x1a\xff\tc\t", 10);
  for (std::size_t piece : {1, 2, 3, 7, 19, 20, 21}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(vornswap_model::translate_in_chunks(input, o, piece, true, {1}),
              vornswap_model::translate_by_bytes(input, o, piece, true));
    EXPECT_EQ(vornswap_model::translate_in_chunks(input, o, piece, true, {}),
              vornswap_model::translate_by_bytes(input, o, piece, true));
  }
}

// ---- Whole passes ----

// A temporary directory that is the working directory while it lives.
struct TempCwd {
  TempDir dir;
  WorkingDirectory cwd{dir.path()};
  void write(const std::string& name, const std::string& bytes) const { write_file(dir / name, bytes); }
  std::string read(const std::string& name) const { return read_file(dir / name); }
  std::string dos(const std::string& name) const { return dir.dos_lower() + name; }  // as accepted
};

// The answers of one pass after the two names: direction, FF, tabs, ^Z, [blanks].
struct Pass {
  std::string direction = "", formfeed = "", tabs = "", beyond = "", blanks = "";
};

struct SwapRun {
  int code;
  std::string transcript;
  long bells;
  Session* session;
};

// Runs VORNSWAP in teletype mode with the given arguments and typed lines.
int run_swap(Session& s, std::vector<std::string> args, const std::vector<std::string>& lines) {
  for (const auto& l : lines) s.keys(l, Ret);
  return s.run([&] { vornswap::main_block(s.con, args); });
}

std::vector<std::string> pass_lines(const Pass& p) {
  std::vector<std::string> l{"", "", p.direction, p.formfeed, p.tabs, p.beyond};
  if (!p.blanks.empty()) l.push_back(p.blanks);
  l.push_back("n");  // AGAIN
  return l;
}

TEST(VornswapPass, DirectionsOnTheExampleBytes) {
  const std::string input("A\x86}\xc8\0", 5);
  struct Case {
    std::string direction, output;
    int count;
  };
  const Case cases[] = {{"1", "A}}<#200><#0>", 13},
                        {"2", "A\x86\x86<#200><#0>", 13},
                        {"0", "A\x86}<#200><#0>", 13},
                        {"", "A}}<#200><#0>", 13}};  // Return takes direction 1
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    TempCwd t;
    t.write("IN.TXT", input);
    Session s(true);
    EXPECT_EQ(run_swap(s, {"in.txt", "out.txt"}, pass_lines({c.direction})), 0);
    EXPECT_EQ(t.read("out.txt"), c.output);
    std::string out = s.platform.out;
    EXPECT_NE(out.find("Wait \nFILE " + t.dos("out.txt") + " READY \nCONTAINS " +
                       std::to_string(c.count) + " CHARACTERS\nAGAIN (from beginning) (N,y)? n\n"),
              std::string::npos)
        << out;
  }
}

TEST(VornswapPass, OptionsChangeTheOutput) {
  struct Case {
    const char* name;
    std::string input;
    Pass pass;
    std::string output;
  };
  const Case cases[] = {
      {"Ctrl-Z ends", "a\x1a" "b", {"0"}, "a"},
      {"read beyond Ctrl-Z", "a\x1a" "b", {"0", "", "", "y"}, "a<#26>b"},
      {"formfeed to blank lines", "a\x0c" "b", {"0", "y"}, "a\r\n\r\n\r\n\r\nb"},
      {"tabs to no blanks", "a\tb", {"0", "", "y", "", "0"}, "ab"},
      {"tabs to three blanks", "\t\r\n", {"0", "", "y", "", "3"}, "   \r\n"},
      {"tabs kept", "\t", {"0", "", "n", ""}, "\t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempCwd t;
    t.write("IN.TXT", c.input);
    Session s(true);
    EXPECT_EQ(run_swap(s, {"/q", "in.txt", "out.txt", "extra"}, pass_lines(c.pass)), 0);
    EXPECT_EQ(t.read("out.txt"), c.output);
    bool asked = s.platform.out.find("HOW MANY BLANKS PER TAB              (RETURN=1)? ") !=
                 std::string::npos;
    EXPECT_EQ(asked, c.pass.tabs == "y");
  }
}

TEST(VornswapPass, ProgressMarksEveryThousandCharactersRead) {
  TempCwd t;
  t.write("IN.TXT", std::string(2500, 'x') + std::string(600, '\x01'));
  Session s(true);
  run_swap(s, {"in.txt", "out.txt"}, pass_lines({"0"}));
  // Marks at the 1000th and 2000th byte read; the symbols (4 characters each) count
  // the characters they add: the 3rd mark comes 126 symbols into them, the 4th 249 later.
  EXPECT_NE(s.platform.out.find("Wait 1 2 3 4 \n"), std::string::npos) << s.platform.out;
  EXPECT_EQ(t.read("out.txt").size(), 2500u + 600 * 4);
}

// Random bytes through whole passes: the output is each byte's rule in turn and the
// marks come where reading one byte at a time puts them, whatever runs the
// translation takes together.
TEST(VornswapPass, RandomInputAgreesWithByteAtATime) {
  std::mt19937 random(3);
  const std::string common = "aZ 09}{|][\\\x86\x84\x94\x8f\x8e\x99\r\n\t\x0c.";
  for (int round = 0; round < 12; ++round) {
    TranslationOptions o{int(round % 3), round % 2 == 0, round % 4 < 2, round % 5, round % 3 == 1};
    SCOPED_TRACE(round);
    std::string input;
    std::size_t size = 1000 + random() % 150000;
    while (input.size() < size)
      input.push_back(random() % 40 == 0 ? char(random() % 256) : common[random() % common.size()]);

    std::string expected;
    int progress = 0, marks = 0;
    for (char b : input) {
      if (++progress > 999) ++marks, progress = 0;
      TranslatedChar t = translate_char(static_cast<unsigned char>(b), o);
      if (t.ends) break;
      expected += t.text();
      progress += t.length - 1;
    }

    TempCwd t;
    t.write("IN.TXT", input);
    Session s(true);
    EXPECT_EQ(s.run([&] {
      Swap swap{s.con, 0, {}, {}};
      EXPECT_EQ(translate_file(swap, t.dos("in.txt"), t.dos("out.txt"), o),
                std::int64_t(expected.size()));
    }), 0);
    ASSERT_EQ(t.read("out.txt"), expected);
    std::string wait = "Wait ";
    for (int m = 1; m <= marks; ++m) wait += std::to_string(m) + " ";
    EXPECT_NE(s.platform.out.find(wait + "\n"), std::string::npos);
  }
}

// Whole passes with each long code at every offset around the edges of the output's
// pieces (4096 characters to the printer and the screen, 128 KiB to a file, which is
// also the input's buffer): the output is the model's.
TEST(VornswapPass, LongCodesAtPieceEdgesOnEveryOutput) {
  struct Output {
    const char* name;
    std::vector<std::size_t> edges;
  };
  const Output outputs[] = {
      {"out.txt", {128 * 1024}}, {"PRN", {4096, 2 * 4096}}, {"CON", {4096, 2 * 4096}}};
  TempCwd t;
  for (const auto& out : outputs)
    for (const auto& code : long_codes)
      for (std::size_t edge : out.edges)
        for (std::size_t at : offsets_around(edge)) {
          SCOPED_TRACE(testing::Message() << out.name << ", " << code.name << " at " << at);
          std::string input = input_with_codes_at(at, std::string(1, code.byte));
          std::string expected;
          for (const auto& e :
               vornswap_model::translate_by_bytes(input, code.options, 1 << 30, false).events)
            expected += e.piece;
          t.write("IN.TXT", input);
          fs::remove(t.dir / "printed");
          setenv("VORN_LPT1", (t.dir / "printed").c_str(), 1);
          Session s(true);
          ASSERT_EQ(s.run([&] {
            Swap swap{s.con, 0, {}, {}};
            EXPECT_EQ(translate_file(swap, t.dos("in.txt"), out.name, code.options),
                      std::int64_t(expected.size()));
          }),
                    0);
          unsetenv("VORN_LPT1");
          if (std::string(out.name) == "CON") {
            // What the screen shows is what writing the model's text shows.
            Session model(true);
            model.run([&] { model.con.write(expected), model.con.writeln(); });
            ASSERT_EQ(s.platform.out, model.platform.out);
          } else {
            ASSERT_EQ(t.read(std::string(out.name) == "PRN" ? "printed" : out.name), expected);
          }
        }
}

TEST(VornswapPass, DirectionOutsideTheMenuBeepsAndAsksAgain) {
  TempCwd t;
  t.write("IN.TXT", "}");
  Session s(true);
  run_swap(s, {"in.txt", "out.txt"}, {"", "", "3", "2", "", "", "", "n"});
  EXPECT_EQ(t.read("out.txt"), "\x86");
  const std::string menu = "Scandinavian conversion alternatives\n";
  std::string out = s.platform.out;
  auto first = out.find(menu);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(out.find("CHOOSE DIRECTION (RETURN=1)? 3\n\a" + menu), std::string::npos);
}

TEST(VornswapPass, ConsoleOutputIsDrawnOnTheScreen) {
  TempCwd t;
  t.write("IN.TXT", "k\x84rl\r\nab\x01");
  Session s;
  EXPECT_EQ(run_swap(s, {"in.txt", "con"}, pass_lines({"1"})), 0);
  std::vector<std::string> rows = s.rows(6, 24);
  auto at = std::find(rows.begin(), rows.end(), "READ BEYOND ASCII 26                      (N,y)?");
  ASSERT_NE(at, rows.end());
  EXPECT_EQ(*(at + 1), "k{rl");
  EXPECT_EQ(*(at + 2), "ab<#1>");
  EXPECT_EQ(*(at + 3), "AGAIN (from beginning) (N,y)? n");  // no Wait, no report
}

TEST(VornswapPass, PrinterOutputHasMarksButNoReport) {
  TempCwd t;
  t.write("IN.TXT", "\x94");
  setenv("VORN_LPT1", (t.dir / "printed").c_str(), 1);
  Session s(true);
  run_swap(s, {"in.txt", "PRN"}, pass_lines({"1"}));
  unsetenv("VORN_LPT1");
  EXPECT_EQ(t.read("printed"), "|");
  EXPECT_NE(s.platform.out.find("Wait \nAGAIN"), std::string::npos);
}

TEST(VornswapPass, FailedWritesEndTheProgram) {
  TempCwd t;
  t.write("IN.TXT", std::string(200000, 'x'));
  fs::create_symlink("/dev/full", t.dir / "FULL.TXT");
  {
    SCOPED_TRACE("a device that is full");
    Session s(true);
    EXPECT_EQ(run_swap(s, {"in.txt", "full.txt"}, {"", "", "y", "", "", "", ""}), 1);
    std::string out = s.platform.out;
    EXPECT_NE(out.find("FILE " + t.dos("full.txt") + " ALREADY EXISTS\nOVERWRITE (N,y)? y\n"),
              std::string::npos);
    EXPECT_NE(out.find(" Device " + t.dos("full.txt") + " is not ready, bye\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("AGAIN"), std::string::npos);
    EXPECT_EQ(out.find(" READY "), std::string::npos);
  }
  {
    SCOPED_TRACE("a printer that is full");
    setenv("VORN_LPT1", "/dev/full", 1);
    Session s(true);
    EXPECT_EQ(run_swap(s, {"in.txt", "prn"}, pass_lines({""})), 1);
    unsetenv("VORN_LPT1");
    // The printer's first 4096 characters fail: four marks have come by then.
    EXPECT_NE(s.platform.out.find("Wait 1 2 3 4 Printer off line, bye\a\a\a\n"), std::string::npos)
        << s.platform.out;
  }
}

TEST(VornswapPass, SmallOutputToAFullDeviceFailsToClose) {
  TempCwd t;
  t.write("IN.TXT", "abc");
  fs::create_symlink("/dev/full", t.dir / "FULL.TXT");
  Session s(true);
  EXPECT_EQ(run_swap(s, {"in.txt", "full.txt"}, {"", "", "y", "", "", "", ""}), 1);
  EXPECT_NE(s.platform.out.find("Wait \nFAILED TO CLOSE " + t.dos("full.txt") +
                                " PROPERLY\nDISK FULL(?), FILE MAY BE TRUNCATED\n"),
            std::string::npos)
      << s.platform.out;
}

TEST(VornswapPass, OutputThatCannotBeCreated) {
  TempCwd t;
  t.write("IN.TXT", "abc");
  fs::create_directory(t.dir / "SUB");
  Session s(true);
  EXPECT_EQ(run_swap(s, {"in.txt", "sub"}, {"", "", "", "", "", ""}), 1);
  EXPECT_NE(s.platform.out.find("READ BEYOND ASCII 26                      (N,y)? \nFILE ACCESS TO " +
                                t.dos("sub") + " DENIED\nFILE IS READ-ONLY OR DISK IS FULL\n"),
            std::string::npos)
      << s.platform.out;
  EXPECT_EQ(s.platform.out.find("Wait"), std::string::npos);
}

TEST(VornswapPass, VanishedInputIsExplained) {
  TempCwd t;
  t.write("IN.TXT", "abc");
  Session s(true);
  s.keys(Ret);
  int code = s.run([&] {
    conkit::install_error_interpreter(s.con);
    Swap swap{s.con, 0, {}, {}};
    fs::remove(t.dir / "IN.TXT");
    translate_file(swap, t.dos("in.txt"), t.dos("out.txt"), {});
  });
  EXPECT_EQ(code, 2);  // explained, and still the error's number for the caller
  EXPECT_NE(s.platform.out.find("A runtime error number 2 has occurred\nInterpretation: File not found\n"),
            std::string::npos)
      << s.platform.out;
  EXPECT_FALSE(fs::exists(t.dir / "out.txt"));
}

TEST(VornswapPass, HelpIsWrittenWithoutTheScreen) {
  Session s(true);
  EXPECT_EQ(run_swap(s, {"/x", "?"}, {}), 0);
  std::string out = s.platform.out;
  EXPECT_EQ(s.platform.screens_begun, 0);
  EXPECT_EQ(out.rfind("\nVORN SWAPper, VORN text tools, (Ver. 2.3) 29-May-93\n", 0), 0u);
  EXPECT_NE(out.find("\nUsage: VORNSWAP [inputFile] [outputFile]\n   or: VORNSWAP ?\n\n"
                     "Converts Scandinavian characters of a text file.\n"
                     "The conversion is optionally from \xc3\xa5\xc3\xa4\xc3\xb6\xc3\x85\xc3\x84"
                     "\xc3\x96 to }{|][\\, vice versa, or none.\n"),
            std::string::npos);
  EXPECT_NE(out.find("\nOutput can be directed to the screen by giving CON as the output file.\n"),
            std::string::npos);
}

TEST(VornswapPass, InputIsNeverChanged) {
  TempCwd t;
  t.write("IN.TXT", "\x86\x84\x94");
  fs::create_symlink(t.dir / "IN.TXT", t.dir / "LINK.TXT");
  Session s(true);
  run_swap(s, {"in.txt", "link.txt"}, {"", "", ""});  // refused as the same file
  EXPECT_NE(s.platform.out.find("DUPLICATE NAME " + t.dos("link.txt")), std::string::npos);
  EXPECT_EQ(t.read("IN.TXT"), "\x86\x84\x94");
}

// ---- Where an output fails, printer commands, a late link, a FIFO ----

TEST(VornswapOutput, FullDeviceFailsAsDosBufferDid) {
  // Up to 4095 characters the whole output is the last, partial buffer: the close
  // fails. From 4096 on a full buffer goes out with a write, and that write fails
  // right after the progress mark that DOS showed before it (the fourth thousand).
  struct Case {
    std::size_t size;
    bool write_fails;
  } cases[] = {{100, false}, {4095, false}, {4096, true}, {4097, true}, {8192, true}, {12000, true},
               {300000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " characters");
    TempCwd t;
    t.write("IN.TXT", std::string(c.size, 'x'));
    fs::create_symlink("/dev/full", t.dir / "FULL.TXT");
    Session s(true);
    run_swap(s, {"in.txt", "full.txt"}, {"", "", "y", "", "", "", ""});
    const std::string& out = s.platform.out;
    bool not_ready = out.find(" Device " + t.dos("full.txt") + " is not ready, bye\n") != std::string::npos;
    bool not_closed = out.find("\nFAILED TO CLOSE " + t.dos("full.txt") +
                               " PROPERLY\nDISK FULL(?), FILE MAY BE TRUNCATED\n") != std::string::npos;
    EXPECT_EQ(not_ready, c.write_fails) << out;
    EXPECT_EQ(not_closed, !c.write_fails) << out;
    if (c.write_fails) {
      EXPECT_NE(out.find("Wait 1 2 3 4 Device "), std::string::npos) << out;
    }
    EXPECT_EQ(out.find("AGAIN"), std::string::npos);
  }
}

TEST(VornswapOutput, PrinterCommandThatFailsIsAPrinterOffLine) {
  struct Case {
    std::string name, command;
    bool fails;
  } cases[] = {
      {"exit code 1", "|false", true},
      {"the shell killed", "|sh -c 'kill $$'", true},
      {"printed", "|cat > printed", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempCwd t;
    t.write("IN.TXT", "a small print\r\n");
    setenv("VORN_LPT1", c.command.c_str(), 1);
    Session s(true);
    run_swap(s, {"in.txt", "prn"}, pass_lines({""}));
    unsetenv("VORN_LPT1");
    const std::string& out = s.platform.out;
    EXPECT_EQ(out.find("Wait Printer off line, bye\a\a\a\n") != std::string::npos, c.fails) << out;
    EXPECT_EQ(out.find("AGAIN") == std::string::npos, c.fails) << out;
    if (!c.fails) {
      EXPECT_EQ(t.read("printed"), "a small print\r\n");
    }
  }
}

TEST(VornswapOutput, MissingPrinterIsNeverCreated) {
  // A printer that cannot be opened fails every write: a full buffer as a printer
  // off line, a short print at the close.
  const std::string missing = "/dev/lp-vorn-test-missing";
  struct Case {
    std::size_t size;
    std::string shown;
  } cases[] = {{100, "Wait \nFAILED TO CLOSE prn PROPERLY\n"},
               {5000, "Wait 1 2 3 4 Printer off line, bye\a\a\a\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " characters");
    TempCwd t;
    t.write("IN.TXT", std::string(c.size, 'x'));
    setenv("VORN_LPT1", missing.c_str(), 1);
    Session s(true);
    run_swap(s, {"in.txt", "prn"}, pass_lines({""}));
    unsetenv("VORN_LPT1");
    EXPECT_NE(s.platform.out.find(c.shown), std::string::npos) << s.platform.out;
    bool made = fs::exists(missing);
    std::error_code ignored;
    fs::remove(missing, ignored);
    EXPECT_FALSE(made);
  }
}

TEST(VornswapOutput, OutputLinkedToTheInputAfterItsCheckIsRefused) {
  TempCwd t;
  t.write("IN.TXT", "\x86\x84\x94");
  // Between the output prompt and the creation, the output name becomes a link to
  // the input.
  conkit::set_output_open_hook([&](const std::string& path) {
    if (path == t.dir / "out.txt") fs::create_symlink(t.dir / "IN.TXT", path);
  });
  Session s(true);
  run_swap(s, {"in.txt", "out.txt"}, pass_lines({"1"}));
  conkit::set_output_open_hook(nullptr);
  EXPECT_NE(s.platform.out.find("READ BEYOND ASCII 26                      (N,y)? \nDUPLICATE NAME " +
                                t.dos("out.txt") + "\n"),
            std::string::npos)
      << s.platform.out;
  EXPECT_EQ(s.platform.out.find("Wait"), std::string::npos);
  EXPECT_EQ(t.read("IN.TXT"), "\x86\x84\x94");
}

TEST(VornswapOutput, FifoWithNoWriterIsAnEmptyInput) {
  TempCwd t;
  ASSERT_EQ(::mkfifo((t.dir / "PIPE").c_str(), 0600), 0);
  // In a child with an alarm, so that an open that waits cannot hang the run.
  int code = in_child([&] {
    ::alarm(20);
    Session s(true);
    run_swap(s, {"pipe", "out.txt"}, pass_lines({""}));
    bool empty = s.platform.out.find("FILE " + t.dos("out.txt") + " READY \nCONTAINS 0 CHARACTERS\n") !=
                 std::string::npos;
    return empty && t.read("out.txt").empty() ? 0 : 1;
  });
  EXPECT_EQ(code, 0) << "254: the pass waited for a writer";
}

}  // namespace
