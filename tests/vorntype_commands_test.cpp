// VORNTYPE's printer command sets, byte for byte as a scripted printer receives
// them: initialisations, fonts, spacings, densities, the menus and the samples.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>

#include "print/vorntype.h"
#include "support/fake_printer.h"
#include "support/script.h"

using namespace testing_kit;
using namespace vorntype;

namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(char(v));
  return s;
}

// The whole initialisation expected from model 'B'; font settings, menus and samples for 'B'
// expect it again because they initialise first.
const std::string brother_init = bytes({27, 13, 27, 120, 48, 27, 50, 18, 20});
// The initialisation expected from model 'H'; the fake printer receives it in two writes.
const std::string hp_init = "\x1b&k0S\x1b&l6D\x1b&d@\x1b(s0B\x1b(10U";

// A scripted console and printer for one case.
struct Bench {
  // Field order matters: type is built from s.con and lpt, so both must be declared, and so
  // constructed, before it.
  Session s;
  FakePrinter lpt;
  Type type{s.con, lpt};
  // Each case starts in text mode, so rows read back from a known screen.
  Bench() { s.text_mode(); }
  // Runs body as the program; its exit code.
  int run(const std::function<void()>& body) { return s.run(body); }
  // The rows of the working screen that show anything.
  std::string screen() const {
    // Joins rows 1 to 25, each followed by a newline; empty rows are skipped, so gaps between
    // shown rows vanish.
    std::string all;
    for (int y = 1; y <= 25; ++y)
      if (auto r = s.row(y); !r.empty()) all += r + "\n";
    return all;
  }
};

// Each model's initialisation succeeds: exact bytes, an exact number of writes, one status query
// and a 1000 ms wait.
TEST(VorntypeCommands, Initialisations) {
  struct Case {
    char model;
    std::string sent;
    // How many separate writes the fake printer counted, not how many bytes.
    std::size_t writes;
  } cases[] = {
      {'B', brother_init, 1},
      {'D', bytes({27, 64}), 1},
      {'H', hp_init, 2},
      {'G', bytes({13, 15, 27, 31, 13}), 3},
      {'L', "\r\x1b[0w\x1b[0z\x1b[0m", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    Bench b;
    // Preset to true so that the only model that clears it, 'H', shows up as a change.
    b.type.double_spacing = true;
    // alustus returns false on success and true on failure.
    EXPECT_FALSE(alustus(b.type, c.model));
    EXPECT_EQ(b.lpt.sent, c.sent);
    EXPECT_EQ(b.lpt.writes, c.writes);
    // The status is read once, before the first write, on every model.
    EXPECT_EQ(b.lpt.status_queries, 1);
    EXPECT_EQ(b.s.platform.slept_ms, 1000u);
    EXPECT_EQ(b.type.double_spacing, c.model != 'H');  // only the HP's clears it
  }
}

// Either the status read before writing stops the initialisation, or the first write fails; both
// return true and the program carries on.
TEST(VorntypeCommands, InitialisationThatFails) {
  struct Case {
    char model;
    // The status the fake printer reports; when it stops the initialisation, its decimal value
    // becomes the error number, e.g. 0x58 shows as "88".
    std::uint8_t status;
    // Zero means no write fails; otherwise the first write fails with this code, and the code
    // becomes the error number.
    int first_write_code;
    std::string title, number;
  } cases[] = {
      {'B', 0x18, 0, "Error prior initializing Brother, program module alustus_brother", "24"},
      {'D', 0x10, 0, "Error prior initializing Diconix, program module alustus_diconix", "16"},
      {'H', 0x08, 0, "Error prior initializing HP PaintJet, program module alustus_hp", "8"},
      {'G', 0x58, 0, "Error prior initializing Gabriele 8008, program module alustus_gabriele", "88"},
      {'L', 0x18, 0, "Error prior initializing LA50, program module alustus_la50", "24"},
      {'B', 0x90, 159, " I/O Brother initialization", "159"},
      {'D', 0x90, 160, " I/O Diconix initialization", "160"},
      {'H', 0x00, 162, " I/O HP PaintJet initialization", "162"},
      {'G', 0x20, 162, "Error during initializing Gabriele 8008, program module alustus_gabriele", "162"},
      {'L', 0x88, 160, "Error during initializing LA50, program module alustus_la50", "160"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Bench b;
    // With status 0x00 for 'H', or 0x20 for 'G', the status check passes and only the failing
    // write stops it.
    b.lpt.steady = c.status;
    // failing is keyed by write index, so 0 is the first write.
    if (c.first_write_code) b.lpt.failing[0] = c.first_write_code;
    b.type.double_spacing = true;
    EXPECT_TRUE(alustus(b.type, c.model));
    // A failed write records no bytes.
    EXPECT_EQ(b.lpt.sent, "");
    // One attempted write if the first write fails, none if the status check stopped things
    // earlier.
    EXPECT_EQ(b.lpt.writes, c.first_write_code ? 1u : 0u);  // nothing after a failure
    EXPECT_EQ(b.s.row(1), c.title);
    EXPECT_EQ(b.s.row(2), "Printer is not ready, Error number " + c.number);
    // The flag changes for 'H' even when its initialisation fails.
    EXPECT_EQ(b.type.double_spacing, c.model != 'H');
  }
}

// Unlike a failing first write, a failure on the third write ends the whole program, with the
// write's code as the exit code.
TEST(VorntypeCommands, LaterInitialisationWriteThatFailsStopsTheProgram) {
  Bench b;
  b.lpt.failing[2] = 162;  // the Gabriele's ESC US CR
  EXPECT_EQ(b.run([&] { (void)alustus(b.type, 'G'); }), 162);
  // The first two writes landed; the third did not.
  EXPECT_EQ(b.lpt.sent, bytes({13, 15}));
}

// Model 'B' always reinitialises first, hence its extra 1000 ms; an unknown number sends nothing
// for 'B' and a lone 27 for the other models.
TEST(VorntypeCommands, FontsDensitiesAndTheirWaits) {
  struct Case {
    char model;
    int number;  // a font, or a density for G and L
    std::string sent;
    std::uint64_t slept;  // ms: 500 after a setting, 1000 more for an initialisation
  } cases[] = {
      {'B', 1, brother_init + bytes({15, 27, 48}), 1500},
      {'B', 2, brother_init, 1500},
      {'B', 3, brother_init + bytes({27, 120, 49}), 1500},
      {'B', 9, brother_init, 1500},
      {'D', 1, bytes({27, 33, 4, 27, 48}), 500},
      {'D', 2, bytes({27, 33, 12, 27, 48}), 500},
      {'D', 3, bytes({27, 33, 1, 27, 50}), 500},
      {'D', 4, bytes({27, 33, 8, 27, 50}), 500},
      {'D', 5, bytes({27, 33, 36, 27, 50}), 500},
      {'D', 6, bytes({27, 33, 44, 27, 50}), 500},
      {'D', 0, bytes({27}), 500},
      {'H', 1, "\x1b&k2S\x1b&l8D", 500},
      {'H', 2, "\x1b&k4S\x1b&l6D", 500},
      {'H', 3, "\x1b&k0S\x1b&l6D", 500},
      {'H', 4, "\x1b", 500},
      {'G', 10, bytes({27, 31, 13}), 500},
      {'G', 12, bytes({27, 31, 11}), 500},
      {'G', 15, bytes({27, 31, 9}), 500},
      {'G', 11, bytes({27}), 500},
      {'L', 10, bytes({27, 27, 91, 48, 119, 27, 91, 48, 122}), 500},
      {'L', 12, "\x1b\x1b[2w\x1b[0z", 500},
      {'L', 15, "\x1b\x1b[4w\x1b[2z", 500},
      {'L', 16, "\x1b", 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << " " << c.number);
    Bench b;
    // Models 'G' and 'L' take densities rather than fonts.
    if (c.model == 'G' || c.model == 'L') aseta_tiheys(b.type, c.model, c.number);
    else aseta_font(b.type, c.model, c.number);
    EXPECT_EQ(b.lpt.sent, c.sent);
    EXPECT_EQ(b.s.platform.slept_ms, c.slept);
  }
}

// When a setting's first write fails, the program exits with 1, shows three lines, and puts the
// printer's timeouts back to the saved ones.
TEST(VorntypeCommands, SettingWhoseEscFailsStopsTheProgram) {
  struct Case {
    char model;
    int number;
    std::string title;
  } cases[] = {
      {'D', 3, "Error setting Diconix font, program module aseta_font_diconix"},
      {'H', 1, "Error setting HP PaintJet font, program module aseta_font_hp"},
      {'G', 12, "Error setting Gabriele density, program module aseta_tiheys_gabriele"},
      {'L', 15, "Error setting LA50 density, program module aseta_tiheys_la50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Bench b;
    b.lpt.failing[0] = 160;
    // Saved values differ from the printer's current 3s, so the restore is visible.
    b.type.saved_timeouts = {20, 20, 20, 20};
    b.lpt.timeouts = {3, 3, 3, 3};
    int code = b.run([&] {
      if (c.model == 'G' || c.model == 'L') aseta_tiheys(b.type, c.model, c.number);
      else aseta_font(b.type, c.model, c.number);
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(b.lpt.sent, "");
    EXPECT_EQ(b.s.row(1), c.title);
    EXPECT_EQ(b.s.row(2), "Printer is not ready, Error number 160");
    EXPECT_EQ(b.s.row(3), "Error decoding: Not Busy/Out of paper/");
    // The screen holds exactly the error title, the error number and the decoded status.
    EXPECT_EQ(b.s.row(4), "");  // no closing line
    EXPECT_EQ(b.lpt.timeouts, (std::array<std::uint8_t, 4>{20, 20, 20, 20}));
  }
}

// Through aseta_font, a failed initialisation check stops the program with 1, whereas alustus
// alone only returns true.
TEST(VorntypeCommands, BrotherFontStopsWhenItsInitialisationFails) {
  Bench b;
  b.lpt.steady = 0x10;
  EXPECT_EQ(b.run([&] { aseta_font(b.type, 'B', 3); }), 1);
  EXPECT_EQ(b.lpt.sent, "");
  EXPECT_EQ(b.s.row(1), "Error prior initializing Brother, program module alustus_brother");
}

// An empty answer to the first prompt keeps the default and sends nothing; "n" asks for a spacing,
// and each refused value rings the bell and asks again.
TEST(VorntypeCommands, SpacingMenus) {
  struct Case {
    const char* name;
    char model;
    std::string keys, sent;
    bool double_before, double_after;
    long bells;
  } cases[] = {
      {"default spacing sends nothing", 'D', "\r", "", false, false, 0},
      {"HP default keeps the flag", 'H', "\r", "", true, true, 0},
      {"Diconix 80", 'D', "n\r80\r", bytes({27, 51, 38}), false, false, 0},
      {"Diconix 90", 'D', "n\r90\r", bytes({27, 51, 43}), false, false, 0},
      {"Diconix 75 after two refusals", 'D', "n\r85\r0\r75\r", bytes({27, 48}), false, false, 2},
      {"Diconix 100 by default", 'D', "n\r\r", bytes({27, 50}), false, false, 0},
      {"Diconix 150", 'D', "n\r150\r", bytes({27, 51, 72}), false, false, 0},
      {"Diconix 200", 'D', "n\r200\r", bytes({27, 51, 96}), false, false, 0},
      {"HP 150 doubles", 'H', "n\r150\r", "\x1b&l8D", false, true, 0},
      {"HP 200 doubles", 'H', "n\r200\r", "\x1b&l6D", false, true, 0},
      {"HP 75 does not", 'H', "n\r75\r", "\x1b&l8D", true, false, 0},
      {"HP 100", 'H', "n\r100\r", "\x1b&l6D", true, false, 0},
      {"HP refuses 80", 'H', "n\r80\r100\r", "\x1b&l6D", true, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.s.keys(c.keys);
    b.type.double_spacing = c.double_before;
    EXPECT_EQ(b.run([&] { valikko_rivivali(b.type, c.model); }), 0);
    EXPECT_EQ(b.lpt.sent, c.sent);
    EXPECT_EQ(b.type.double_spacing, c.double_after);
    EXPECT_EQ(b.s.bells(), c.bells);
    // No spacing path waits, unlike fonts and densities.
    EXPECT_EQ(b.s.platform.slept_ms, 0u);  // spacings do not wait
  }
  // With only "n" scripted, the second prompt is shown with no answer typed.
  Bench b;
  b.s.keys("n\r");
  b.run([&] { valikko_rivivali(b.type, 'H'); });
  EXPECT_EQ(b.s.row(1), "USE DEFAULT LINE SPACING (n,Y)? n");
  EXPECT_EQ(b.s.row(2), "SPACING (100x) 75/100/150/200 (RETURN=100)?");
}

// Each font menu's rows, and what its default or typed choice sends; 'D' choice 5 sends what
// aseta_font sends for 'D' 5.
TEST(VorntypeCommands, FontMenus) {
  struct Case {
    char model;
    std::string keys, sent;
    std::vector<std::string> menu;
  } cases[] = {
      {'B', "\r", brother_init, {"FONTS:", " 1) Condensed", " 2) Normal", " 3) NLQ",
                                 " 4) Sample text to printer to demonstrate the fonts",
                                 "CHOOSE (RETURN=2)?"}},
      {'D', "\r", bytes({27, 33, 36, 27, 50}),
       {"FONTS:", " 1) Elite, Condensed", " 2) Elite, Condensend, Emphasized", " 3) Elite",
        " 4) Elite, Emphasized", " 5) Wide condensed", " 6) Wide condensed, Emphasized",
        " 7) Sample text to printer to demonstrate the fonts", "CHOOSE (RETURN=5)?"}},
      {'H', "1\r", "\x1b&k2S\x1b&l8D",
       {"FONTS:", " 1) Gothic, Dense", " 2) Gothic", " 3) Courier",
        " 4) Sample text to printer to demonstrate the fonts", "CHOOSE (RETURN=3)? 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    Bench b;
    b.s.keys(c.keys);
    EXPECT_EQ(b.run([&] { valikko_font(b.type, c.model); }), 0);
    EXPECT_EQ(b.lpt.sent, c.sent);
    // Only as many rows as the expected menu has are compared.
    EXPECT_EQ(b.s.rows(1, int(c.menu.size())), c.menu);
  }
}

// The lines of a sample as the printer got them, control bytes and all.
std::vector<std::string> printed_lines(const std::string& sent) {
  // Splits on each CR LF pair; a lone CR or LF stays inside the line, and text after the last CR
  // LF is dropped, e.g. "ab\r\nc" gives {"ab"}.
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent.compare(i, 2, "\r\n") == 0) {
      // This ++i together with the loop's own increment skips both bytes of the pair.
      lines.push_back(line), line.clear(), ++i;
    } else {
      line += sent[i];
    }
  }
  return lines;
}

// The first key picks the sample entry (4, 7 or 27), the second a setting; the sample is checked
// entry by entry, and the printer's last bytes show the state it is left in.
TEST(VorntypeCommands, SamplesPrintEveryEntryWithItsRulerAndRule) {
  struct Case {
    char model;
    std::string menu_keys;
    std::vector<std::size_t> ruler_widths;
    char rule;
    // For 'B', the sample ends with two initialisations back to back.
    std::string tail;  // what the printer got last: where the sample leaves it
  } cases[] = {
      {'B', "4\r2\r", {120, 68, 68}, '\xCD', brother_init + brother_init},
      {'D', "7\r3\r", {132, 132, 80, 80, 68, 68}, '\xCD', bytes({27, 64, 27, 33, 1, 27, 50})},
      {'H', "4\r3\r", {132, 80, 68}, '\xCD', "\x1b&k0S\x1b&l6D"},
      {'G', "27\r10\r", {100, 80, 68}, '=', bytes({27, 31, 13})},
      {'L', "27\r15\r", {100, 80, 68}, '=', "\x1b\x1b[4w\x1b[2z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    Bench b;
    b.s.keys(c.menu_keys);
    EXPECT_EQ(b.run([&] {
      if (c.model == 'G' || c.model == 'L') valikko_tiheys(b.type, c.model);
      else valikko_font(b.type, c.model);
    }), 0);
    auto lines = printed_lines(b.lpt.sent);
    std::vector<std::size_t> widths;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Each line holding a ruler starts one entry; the ruler's length is that entry's width.
      auto at = lines[i].find("....:....1");
      if (at == std::string::npos) continue;
      std::string ruler = lines[i].substr(at);
      widths.push_back(ruler.size());
      // Entries wider than 68 use the 80-column layout.
      bool wide = ruler.size() > 68;
      SCOPED_TRACE(ruler);
      // Title, three maker lines, the rule, an empty line.
      ASSERT_GT(lines.size(), i + 6);
      EXPECT_EQ(lines[i + 1], wide ? "VORN to TYPEwriter, Ver 1.11, VORN text tools, 27-May-93"
                                   : "VORN to TYPEwriter, Ver 1.11, VORN text tools");
      for (int l = 1; l <= 3; ++l) {
        const std::string& text = lines[i + 1 + std::size_t(l)];
        // Text lines fit the layout width and hold only printable ASCII, without the bracket,
        // backslash, brace, bar or tilde characters.
        EXPECT_LE(text.size(), wide ? 80u : 68u);
        EXPECT_EQ(text.find_first_of("[\\]{|}~"), std::string::npos) << text;
        for (char ch : text) EXPECT_TRUE(ch >= 32 && ch < 127) << text;
      }
      // A wide entry's third line carries its extra piece after 14 blanks.
      EXPECT_EQ(lines[i + 4].find(std::string(14, ' ')) != std::string::npos, wide);
      // The rule character differs by model: '=' for 'G' and 'L', a byte above 127 for the others.
      EXPECT_EQ(lines[i + 5], std::string(wide ? 80 : 68, c.rule));
      EXPECT_EQ(lines[i + 6], "");
    }
    // Widths are compared in printed order, e.g. six entries for 'D'.
    EXPECT_EQ(widths, c.ruler_widths);
    // Guards the substr below against a reply shorter than the expected tail.
    ASSERT_GE(b.lpt.sent.size(), c.tail.size());
    EXPECT_EQ(b.lpt.sent.substr(b.lpt.sent.size() - c.tail.size()), c.tail);
  }
}

// 11 is refused with one bell; the empty answer then takes density 10, sending what aseta_tiheys
// sends for 'G' 10, and row 1 still shows the refused answer.
TEST(VorntypeCommands, DensityMenuRefusesOtherAnswers) {
  Bench b;
  b.s.keys("11\r", "\r");
  EXPECT_EQ(b.run([&] { valikko_tiheys(b.type, 'G'); }), 0);
  EXPECT_EQ(b.s.bells(), 1);
  EXPECT_EQ(b.lpt.sent, bytes({27, 31, 13}));
  EXPECT_EQ(b.s.row(1), "DENSITY 10/12/15 (or 27, sample text) (RETURN=10)? 11");
}

}  // namespace
