// The virtual printer: print streams laid out as each printer puts them on paper
// (positions, pitch, weight, sheet), its character sets, wrapping and cutting, sheet
// breaks and the sequences it skips; then the real programs end to end, read back
// with poppler's pdftotext and pdfinfo.
#include <cairo.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "conkit/cp437.h"
#include "conkit/printer_port.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "vprint/layout.h"
#include "vprint/render.h"

namespace testing_kit {
namespace {

namespace fs = std::filesystem;
using vprint::Model;
using vprint::Placed;
using vprint::Weight;
using namespace std::string_literals;

// Each model's initialisation, as VORNTYPE sends it.
const std::string brother_init = "\x1b\r\x1bx0\x1b" "2\x12\x14";
const std::string diconix_init = "\x1b@";
const std::string hp_init = "\x1b&k0S\x1b&l6D\x1b&d@\x1b(s0B\x1b(10U";
const std::string gabriele_init = "\r\x0f\x1b\x1f\r";
const std::string la50_init = "\r\x1b[0w\x1b[0z\x1b[0m";

// Letter paper: lines start half an inch from the left edge, at 36 points.
const vprint::Options letter{vprint::Paper::letter, std::nullopt};

double col(double n, double pitch = 10) { return 36 + n * 72 / pitch; }
double row(double n, double spacing = 12) { return 36 + n * spacing; }

// The defaults describe a plain character at 10 per inch on the first sheet.
Placed mark(char32_t glyph, double x, double y, double pitch = 10, Weight weight = Weight::normal,
            int sheet = 0) {
  return Placed{glyph, x, y, pitch, weight, sheet};
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The sizes are checked first with ASSERT, so the loop never reads past either vector. Positions
// and pitch are compared to a hundredth of a point.
void expect_marks(const std::vector<Placed>& got, const std::vector<Placed>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "mark " << i);
    EXPECT_EQ(got[i].glyph, want[i].glyph);
    EXPECT_NEAR(got[i].x, want[i].x, 0.01);
    EXPECT_NEAR(got[i].y, want[i].y, 0.01);
    EXPECT_NEAR(got[i].pitch, want[i].pitch, 0.01);
    EXPECT_EQ(got[i].weight, want[i].weight);
    EXPECT_EQ(got[i].sheet, want[i].sheet);
  }
}

// counts and sheets default to zero counts and one sheet. By the cases below, the first count is
// unknown sequences, the second skipped control bytes and the third characters cut off.
struct LayoutCase {
  const char* what;
  std::string bytes;
  std::vector<Placed> marks;
  vprint::Counts counts = {};
  int sheets = 1;
};

// Each case is laid out on Letter and must leave the given model chosen.
void check_cases(const std::vector<LayoutCase>& cases, Model model) {
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    vprint::Laid laid = vprint::lay_out(c.bytes, letter);
    EXPECT_EQ(laid.model, model);
    expect_marks(laid.chars, c.marks);
    EXPECT_EQ(laid.counts, c.counts);
    EXPECT_EQ(laid.sheets, c.sheets);
  }
}

TEST(VprintLayout, PlainPrinter) {
  // Letter is 792 points high, so the 720 points between the half inches hold 60 lines of 12. Row
  // 59, the 60th line at 744, is the last of a sheet, and the 61st line starts sheet 1.
  const double s = 12;
  std::vector<LayoutCase> cases = {
      {"CR returns, LF feeds", "AB\r\nC", {mark('A', col(0), row(0)), mark('B', col(1), row(0)), mark('C', col(0), row(1))}},
      {"LF alone does not return", "A\nB", {mark('A', col(0), row(0)), mark('B', col(1), row(1))}},
      {"blanks move without a mark", "A  B", {mark('A', col(0), row(0)), mark('B', col(3), row(0))}},
      {"a tab goes to the next multiple of 8", "A\tB", {mark('A', col(0), row(0)), mark('B', col(8), row(0))}},
      {"a tab from column 8", "ABCDEFGH\tI",
       {mark('A', col(0), 36), mark('B', col(1), 36), mark('C', col(2), 36), mark('D', col(3), 36),
        mark('E', col(4), 36), mark('F', col(5), 36), mark('G', col(6), 36), mark('H', col(7), 36),
        mark('I', col(16), 36)}},
      {"127 and control bytes print nothing", "A\x7f\x01\x1b" "B",
       {mark('A', col(0), 36), mark('B', col(1), 36)}, {0, 3, 0}},
      {"a formfeed starts a sheet at the top left", "AB\fC",
       {mark('A', col(0), 36), mark('B', col(1), 36), mark('C', col(0), 36, 10, Weight::normal, 1)}, {}, 2},
      {"code page 437 above 127", "\x84\x94\x86\xcd",
       {mark(U'ä', col(0), 36), mark(U'ö', col(1), 36), mark(U'å', col(2), 36), mark(U'═', col(3), 36)}},
      {"the 81st character wraps", repeat("x", 80) + "Y", {}},
      {"an empty stream is one blank sheet", "", {}},
      {"feeds at the end make no sheet", "A\f\f", {mark('A', col(0), 36)}},
      {"a blank sheet between two", "A\f\fB",
       {mark('A', col(0), 36), mark('B', col(0), 36, 10, Weight::normal, 2)}, {}, 3},
      {"line 61 on Letter starts the second sheet", repeat("\r\n", 59) + "A\r\nB",
       {mark('A', col(0), row(59, s)), mark('B', col(0), 36, 10, Weight::normal, 1)}, {}, 2},
  };
  // Indexes follow the list's order: cases[8] is the wrapping case, whose 80 x's fill the line and
  // whose Y starts the next row.
  for (int i = 0; i < 80; ++i) cases[8].marks.push_back(mark('x', col(i), 36));
  cases[8].marks.push_back(mark('Y', col(0), row(1)));
  check_cases(cases, Model::plain);
}

TEST(VprintLayout, SheetBreaksOnA4) {
  // A4 is 841.89 points high: 64 lines of 12 points fit between the half inches,
  // 85 of 9 points.
  for (auto [spacing_command, spacing, lines] :
       {std::tuple{"", 12.0, 64}, std::tuple{"\x1b" "0", 9.0, 85}}) {
    SCOPED_TRACE(lines);
    std::string bytes = diconix_init + spacing_command;
    // i runs up to lines inclusive, so exactly one line more than a sheet holds spills to sheet 1.
    for (int i = 0; i <= lines; ++i) bytes += "L\r\n";
    // Without options the layout uses A4.
    vprint::Laid laid = vprint::lay_out(bytes);
    ASSERT_EQ(int(laid.chars.size()), lines + 1);
    EXPECT_NEAR(laid.chars[std::size_t(lines - 1)].y, 36 + (lines - 1) * spacing, 0.01);
    EXPECT_EQ(laid.chars[std::size_t(lines - 1)].sheet, 0);
    EXPECT_NEAR(laid.chars.back().y, 36, 0.01);
    EXPECT_EQ(laid.chars.back().sheet, 1);
    EXPECT_EQ(laid.sheets, 2);
  }
  // On A4 the 8-inch line ends at the right edge: 80 characters at 10 per inch.
  vprint::Laid a4 = vprint::lay_out(repeat("x", 81));
  ASSERT_EQ(a4.chars.size(), 81u);
  // The 80th character's right edge meets 595.28 points. So on A4 the first column starts at
  // 595.28 − 80 × 7.2 = 19.28 points, not at the half inch used on Letter.
  EXPECT_NEAR(a4.chars[79].x + 7.2, 210 / 25.4 * 72, 0.01);
  // The 81st character wraps to the second row, 12 points below the first row's 36.
  EXPECT_NEAR(a4.chars[80].y, 48, 0.01);
}

TEST(VprintLayout, Brother) {
  const std::string b = brother_init;
  // A condensed character advances 72 / 17.1 ≈ 4.21 points, so after a condensed A the normal B
  // starts 4.21 points on, not at col(1). SO's pitch of 5 puts B at col(2), 14.4 points on.
  const double condensed = 17.1;
  std::vector<LayoutCase> cases = {
      {"the initialisation leaves 10 per inch, 6 lines per inch", b + "AB\r\nC",
       {mark('A', col(0), row(0)), mark('B', col(1), row(0)), mark('C', col(0), row(1))}},
      {"condensed: SI and ESC 0", b + "\x0f\x1b" "0AB\r\nC",
       {mark('A', col(0, condensed), row(0), condensed), mark('B', col(1, condensed), row(0), condensed),
        mark('C', col(0, condensed), row(1, 9), condensed)}},
      {"DC2 ends condensed", b + "\x0f" "A\x12" "B",
       {mark('A', col(0), 36, condensed), mark('B', col(0) + 72 / condensed, 36)}},
      {"NLQ: ESC x 1", b + "\x1bx1A\x1bx0B",
       {mark('A', col(0), 36, 10, Weight::nlq), mark('B', col(1), 36)}},
      {"emphasised", b + "\x1b" "EA\x1b" "FB",
       {mark('A', col(0), 36, 10, Weight::bold), mark('B', col(1), 36)}},
      {"SO double width to the end of the line", b + "\x0e" "AB\r\nC",
       {mark('A', col(0), 36, 5), mark('B', col(2), 36, 5), mark('C', col(0), row(1))}},
      {"a line that is full wraps", b + repeat("x", 81),
       {}},
      {"an unknown sequence with a parameter", b + "\x1bQ\x05" "A", {mark('A', col(0), 36)}, {1, 0, 0}},
      {"graphics are skipped with their data", b + "\x1bK\x03\x00" "abcD"s, {mark('D', col(0), 36)}, {1, 0, 0}},
      {"an unknown command letter", b + "\x1b" "7A", {mark('A', col(0), 36)}, {1, 0, 0}},
  };
  // cases[6] is the full line: 80 x's at 10 per inch, and the 81st on the next row.
  for (int i = 0; i < 80; ++i) cases[6].marks.push_back(mark('x', col(i), 36));
  cases[6].marks.push_back(mark('x', col(0), row(1)));
  check_cases(cases, Model::brother);
}

TEST(VprintLayout, Diconix) {
  const std::string d = diconix_init;
  // Wide condensed is half of 17.14, so each character advances 144 / 17.14 ≈ 8.40 points. 68 of
  // them take 571.3 points, within the 8-inch line of 576, while a 69th would pass it. ESC 3 with
  // 72 gives 72/216 inch, 24 points.
  const double condensed = 17.14;
  std::vector<LayoutCase> cases = {
      {"font 1: ESC ! 4 condensed, ESC 0", d + "\x1b!\x04\x1b" "0AB\r\nC",
       {mark('A', col(0, condensed), 36, condensed), mark('B', col(1, condensed), 36, condensed),
        mark('C', col(0, condensed), row(1, 9), condensed)}},
      {"font 2: condensed emphasised", d + "\x1b!\x0c" "A",
       {mark('A', col(0), 36, condensed, Weight::bold)}},
      {"font 3: elite", d + "\x1b!\x01\x1b" "2AB",
       {mark('A', col(0, 12), 36, 12), mark('B', col(1, 12), 36, 12)}},
      {"font 4: emphasised", d + "\x1b!\x08" "A", {mark('A', col(0), 36, 10, Weight::bold)}},
      {"font 5: wide condensed", d + "\x1b!\x24" "AB",
       {mark('A', col(0), 36, condensed / 2), mark('B', col(0) + 144 / condensed, 36, condensed / 2)}},
      {"font 6: wide condensed emphasised", d + "\x1b!\x2c" "A",
       {mark('A', col(0), 36, condensed / 2, Weight::bold)}},
      {"ESC 3 n: n/216 inch", d + "\x1b" "3\x48" "A\r\nB", {mark('A', col(0), 36), mark('B', col(0), row(1, 24))}},
      {"ESC @ puts the fonts back", d + "\x1b!\x2c" "A\x1b@B",
       {mark('A', col(0), 36, condensed / 2, Weight::bold), mark('B', col(0) + 144 / condensed, 36)}},
      {"a wide line wraps after 68 characters", d + "\x1b!\x24" + repeat("x", 69), {}},
      {"an unknown sequence", d + "\x1bt\x01" "A", {mark('A', col(0), 36)}, {1, 0, 0}},
  };
  // Fills cases[8] with 68 wide characters on the first row and the 69th at the start of the
  // second.
  for (int i = 0; i < 68; ++i) cases[8].marks.push_back(mark('x', col(0) + i * 144 / condensed, 36, condensed / 2));
  cases[8].marks.push_back(mark('x', col(0), row(1), condensed / 2));
  check_cases(cases, Model::diconix);
}

TEST(VprintLayout, HpPaintJet) {
  const std::string h = hp_init;
  // Without wrapping, the 81st and 82nd x are cut and counted, and Z still starts the next row.
  // The binary transfer's three data bytes are skipped though one of them is ESC. The combined
  // form is one unknown sequence and leaves the pitch at 10.
  std::vector<LayoutCase> cases = {
      {"font 1: dense, 8 lines per inch", h + "\x1b&k2S\x1b&l8D" "AB\r\nC",
       {mark('A', col(0, 16.67), 36, 16.67), mark('B', col(1, 16.67), 36, 16.67),
        mark('C', col(0, 16.67), row(1, 9), 16.67)}},
      {"font 2: 12 per inch", h + "\x1b&k4S\x1b&l6D" "AB", {mark('A', col(0, 12), 36, 12), mark('B', col(1, 12), 36, 12)}},
      {"stroke weight", h + "\x1b(s3B" "A\x1b(s0B" "B", {mark('A', col(0), 36, 10, Weight::bold), mark('B', col(1), 36)}},
      {"a long line is cut", h + repeat("x", 82) + "\r\nZ", {}, {0, 0, 2}},
      {"ESC &s0C turns wrapping on", h + "\x1b&s0C" + repeat("y", 81), {}},
      {"an unknown sequence", h + "\x1b&a5C" "A", {mark('A', col(0), 36)}, {1, 0, 0}},
      {"a binary transfer with its data", h + "\x1b*b3Wx\x1b" "zA", {mark('A', col(0), 36)}, {1, 0, 0}},
      {"combined parameters", h + "\x1b&l8d2S" "A", {mark('A', col(0), 36)}, {1, 0, 0}},
  };
  // cases[3] is the cut line and cases[4] the wrapped one.
  for (int i = 0; i < 80; ++i) cases[3].marks.push_back(mark('x', col(i), 36));
  cases[3].marks.push_back(mark('Z', col(0), row(1)));
  for (int i = 0; i < 80; ++i) cases[4].marks.push_back(mark('y', col(i), 36));
  cases[4].marks.push_back(mark('y', col(0), row(1)));
  check_cases(cases, Model::hp);
}

TEST(VprintLayout, Gabriele) {
  const std::string g = gabriele_init;
  // A dead ^ does not move on. The blank after it takes the next column, and a letter after it
  // lands in the ^'s own column. With bit 7 dropped, 0x9B becomes ESC and starts a sequence.
  std::vector<LayoutCase> cases = {
      {"ESC US 13 is 10 per inch", g + "AB", {mark('A', col(0), 36), mark('B', col(1), 36)}},
      {"ESC US 11 is 12 per inch", g + "\x1b\x1f\x0b" "AB", {mark('A', col(0, 12), 36, 12), mark('B', col(1, 12), 36, 12)}},
      {"ESC US 9 is 15 per inch, 9 no tab", g + "\x1b\x1f\x09" "AB", {mark('A', col(0, 15), 36, 15), mark('B', col(1, 15), 36, 15)}},
      {"a dead ^ and the blank after it", g + "^ a", {mark('^', col(0), 36), mark('a', col(1), 36)}},
      {"a dead ^ under the next character", g + "^e", {mark('^', col(0), 36), mark('e', col(0), 36)}},
      {"bit 7 is dropped", g + "\xc1\xfb", {mark('A', col(0), 36), mark(U'ä', col(1), 36)}},
      {"bit 7 dropped makes ESC", g + "\x9b\x1f\x0b" "A", {mark('A', col(0, 12), 36, 12)}},
      {"the national letters", g + "{|}[\\]~", {}},
      {"a long line is cut", g + repeat("x", 81), {}, {0, 0, 1}},
      {"another ESC sequence", g + "\x1b" "5A", {mark('A', col(0), 36)}, {1, 0, 0}},
  };
  std::u32string national = U"äöåÄÖÅü";
  // cases[7] expects the seven national codes as these letters, one per column.
  for (std::size_t i = 0; i < national.size(); ++i) cases[7].marks.push_back(mark(national[i], col(double(i)), 36));
  // The cut case has no mark on a second row: 80 x's are laid out and the 81st is counted as cut.
  for (int i = 0; i < 80; ++i) cases[8].marks.push_back(mark('x', col(i), 36));
  check_cases(cases, Model::gabriele);
}

TEST(VprintLayout, La50) {
  // L drops bit 7 as G does but has no dead ^, and a line that is too long is cut rather than
  // wrapped.
  const std::string l = la50_init;
  std::vector<LayoutCase> cases = {
      {"the density 10", l + "\x1b\x1b[0w\x1b[0z" "AB", {mark('A', col(0), 36), mark('B', col(1), 36)}},
      {"ESC ESC [2w is 12 per inch", l + "\x1b\x1b[2w\x1b[0z" "AB",
       {mark('A', col(0, 12), 36, 12), mark('B', col(1, 12), 36, 12)}},
      {"ESC [4w is 16.5 per inch, ESC [2z 8 lines per inch", l + "\x1b\x1b[4w\x1b[2z" "AB\r\nC",
       {mark('A', col(0, 16.5), 36, 16.5), mark('B', col(1, 16.5), 36, 16.5), mark('C', col(0, 16.5), row(1, 9), 16.5)}},
      {"bold and back", l + "\x1b[1mA\x1b[0mB", {mark('A', col(0), 36, 10, Weight::bold), mark('B', col(1), 36)}},
      {"an unknown CSI", l + "\x1b[5;3HA", {mark('A', col(0), 36)}, {1, 0, 0}},
      {"an unknown ESC sequence", l + "\x1b(BA", {mark('A', col(0), 36)}, {1, 0, 0}},
      {"bit 7 is dropped: 0x9B is ESC", l + "\x9b[2wA", {mark('A', col(0, 12), 36, 12)}},
      {"the national letters", l + "[\\]", {mark(U'Ä', col(0), 36), mark(U'Ö', col(1), 36), mark(U'Å', col(2), 36)}},
      {"a long line is cut", l + repeat("x", 81), {}, {0, 0, 1}},
  };
  for (int i = 0; i < 80; ++i) cases[8].marks.push_back(mark('x', col(i), 36));
  check_cases(cases, Model::la50);
}

// Every code 0-255 after each model's initialisation: the glyph it prints, or
// nothing for a control code.
TEST(VprintLayout, EveryCodeOfEachCharacterSet) {
  const std::u32string national = U"äöåÄÖÅü";
  const std::string national_codes = "{|}[\\]~";
  struct Set {
    Model model;
    std::string init;
    bool seven_bit;
  };
  for (const Set& set : {Set{Model::plain, "", false}, Set{Model::brother, brother_init, false},
                         Set{Model::diconix, diconix_init, false}, Set{Model::hp, hp_init, false},
                         Set{Model::gabriele, gabriele_init, true}, Set{Model::la50, la50_init, true}}) {
    // Each code is laid out alone after the model's initialisation.
    for (int code = 0; code < 256; ++code) {
      SCOPED_TRACE(testing::Message() << char(set.model) << " code " << code);
      // A control code is followed by a carriage return, which ends any sequence
      // it begins without a mark.
      vprint::Laid laid = vprint::lay_out(set.init + char(code) + "\r", letter);
      // Seven-bit models see only the low seven bits, so 0x9B counts as 0x1B and 0xC1 as 0x41.
      int seven = set.seven_bit ? code & 0x7f : code;
      bool printable = seven >= 32 && seven != 127;
      // Control codes, 127 and the blank leave no mark, and every other code leaves exactly one.
      if (!printable || seven == ' ') {
        EXPECT_TRUE(laid.chars.empty());
        continue;
      }
      ASSERT_EQ(laid.chars.size(), 1u);
      char32_t want = conkit::cp437::to_unicode(std::uint8_t(seven));
      // On seven-bit models the national codes give the national letters and the rest of ASCII
      // stands for itself, in place of the code page 437 glyph.
      if (set.seven_bit) {
        auto at = national_codes.find(char(seven));
        want = at == std::string::npos ? char32_t(seven) : national[at];
      }
      EXPECT_EQ(laid.chars[0].glyph, want);
      // printed_glyph must give the same glyph without a layout.
      EXPECT_EQ(laid.chars[0].glyph, *vprint::printed_glyph(set.model, std::uint8_t(seven)));
    }
  }
}

// The model follows each initialisation; another printer prints on a new sheet.
TEST(VprintLayout, ModelFromEachInitialisation) {
  struct Case {
    const char* what;
    std::string bytes;
    Model model;
    std::vector<Placed> marks;
    int sheets;
  };
  // The G and L initialisations both start with CR, so the ^ shows which one was recognised. A
  // change of printer starts a new sheet, while the same printer again goes on to the next row.
  // Text before any initialisation is laid out by the plain model.
  const Case cases[] = {
      {"the Gabriele's and the LA50's differ after CR", gabriele_init + "^a", Model::gabriele,
       {mark('^', col(0), 36), mark('a', col(0), 36)}, 1},
      {"the LA50", la50_init + "^a", Model::la50, {mark('^', col(0), 36), mark('a', col(1), 36)}, 1},
      {"Diconix then HP: a new sheet", diconix_init + "\x1b!\x08" "A\r\n" + hp_init + "B", Model::hp,
       {mark('A', col(0), 36, 10, Weight::bold), mark('B', col(0), 36, 10, Weight::normal, 1)}, 2},
      {"the same printer again: the same sheet", diconix_init + "A\r\n" + diconix_init + "B", Model::diconix,
       {mark('A', col(0), 36), mark('B', col(0), row(1))}, 1},
      {"plain text before the first initialisation", "P\r\n" + brother_init + "\x0f" "B", Model::brother,
       {mark('P', col(0), 36), mark('B', col(0), 36, 17.1, Weight::normal, 1)}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vprint::Laid laid = vprint::lay_out(c.bytes, letter);
    EXPECT_EQ(laid.model, c.model);
    expect_marks(laid.chars, c.marks);
    EXPECT_EQ(laid.sheets, c.sheets);
  }
  // A model named by the user holds: the Diconix's reset is an unknown sequence to
  // the LA50, and the HP's initialisation does not change it.
  vprint::Options named = letter;
  // With the model named, D's reset counts as an unknown sequence, and H's initialisation neither
  // changes the model nor starts a sheet.
  named.model = Model::la50;
  vprint::Laid laid = vprint::lay_out(diconix_init + "A" + hp_init + "B", named);
  EXPECT_EQ(laid.model, Model::la50);
  EXPECT_EQ(laid.sheets, 1);
  ASSERT_FALSE(laid.chars.empty());
  EXPECT_EQ(laid.chars[0].glyph, U'A');
  EXPECT_GE(laid.counts.unknown_sequences, 1);
}

// The stream comes in pieces: a sequence or an initialisation cut anywhere lays out
// as it does in one piece, and byte by byte.
TEST(VprintLayout, PiecesLayOutAsTheWhole) {
  // The stream holds every model's initialisation and sequences that carry data, so cuts fall
  // inside sequences, their data and initialisations.
  std::string stream = "plain\tX\r\n" + brother_init + "\x0fOne\x1bK\x02\x00zz\x1bx1N\r\n"s + diconix_init +
                       "\x1b!\x2c" "Two\x1b" "3\x48\r\n" + hp_init + "\x1b&k2S\x1b*b2Wqq\x1b(s3BThree\r\n\f" +
                       gabriele_init + "\x1b\x1f\x0b^ F\xfb\r\n" + la50_init + "\x1b\x1b[4w\x1b[2z\x1b[1mL\x1b[5;5H|\r\n";
  vprint::Laid whole = vprint::lay_out(stream, letter);
  ASSERT_GT(whole.chars.size(), 20u);
  // Feeds the pieces ending at each cut into one Layout. Each finished sheet reaches the sink,
  // finish hands over the last one, and the counts are read from the layout at the end.
  auto pieces = [&](const std::vector<std::size_t>& cuts) {
    vprint::Layout l(letter);
    vprint::Laid laid;
    auto sink = [&laid](const vprint::Sheet& s) {
      laid.chars.insert(laid.chars.end(), s.chars.begin(), s.chars.end());
      // Sheets arrive in order, so the last index plus one is their number.
      laid.sheets = s.index + 1;
    };
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
      vprint::feed(l, std::string_view(stream).substr(from, cut - from), sink);
      from = cut;
    }
    vprint::feed(l, std::string_view(stream).substr(from), sink);
    vprint::finish(l, sink);
    laid.counts = l.counts;
    return laid;
  };
  // Cuts run from 0 to the stream's size, so an empty first or last piece is fed as well.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(testing::Message() << "cut at " << cut);
    vprint::Laid laid = pieces({cut});
    expect_marks(laid.chars, whole.chars);
    EXPECT_EQ(laid.counts, whole.counts);
    EXPECT_EQ(laid.sheets, whole.sheets);
  }
  std::vector<std::size_t> every;
  // A cut at every inner position feeds the stream one byte at a time.
  for (std::size_t i = 1; i < stream.size(); ++i) every.push_back(i);
  vprint::Laid bytewise = pieces(every);
  expect_marks(bytewise.chars, whole.chars);
  EXPECT_EQ(bytewise.counts, whole.counts);
}

// ---- End to end: the real programs and poppler's tools ----

std::string program_path(const std::string& name) { return std::string(VORN_BIN_DIR) + "/" + name; }

// command -v succeeds only when the shell finds the tool, and its output is discarded.
bool have_tool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Reads the command's whole standard output, or returns an empty string when popen fails.
std::string run_tool(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// pdftotext's pages (it ends each with a formfeed), each as its lines without the
// blanks at their ends.
std::vector<std::vector<std::string>> pdf_pages(const std::string& pdf) {
  // -layout keeps each line's columns, and UTF-8 keeps the national letters comparable with the
  // expected strings.
  std::string text = run_tool("pdftotext -layout -enc UTF-8 '" + pdf + "' -");
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  for (char c : text) {
    if (c == '\f') {
      pages.emplace_back();
    } else if (c == '\n') {
      // An all-blank line gives npos, and npos + 1 wraps to 0, so the whole line is erased.
      line.erase(line.find_last_not_of(' ') + 1);
      pages.back().push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // The formfeed after the last page would otherwise leave an empty page at the end.
  if (pages.back().empty()) pages.pop_back();
  return pages;
}

std::string pdfinfo_field(const std::string& pdf, const std::string& field) {
  std::string info = run_tool("pdfinfo '" + pdf + "'");
  // Takes the text after "Field:" up to the line's end, without the blanks that align it.
  auto at = info.find(field + ":");
  if (at == std::string::npos) return {};
  auto end = info.find('\n', at);
  std::string value = info.substr(at + field.size() + 1, end - at - field.size() - 1);
  return value.substr(value.find_first_not_of(' '));
}

// True when every line of want is a line of the page, in this order.
bool lines_in_order(const std::vector<std::string>& page, const std::vector<std::string>& want) {
  // Matching is greedy: each wanted line takes the first equal page line after the previous match,
  // so other lines may come between.
  std::size_t i = 0;
  for (const std::string& line : page)
    if (i < want.size() && line == want[i]) ++i;
  return i == want.size();
}

// Skips the test instead of failing it where poppler's tools are not installed.
#define REQUIRE_POPPLER()                                                                \
  if (!have_tool("pdftotext") || !have_tool("pdfinfo"))                                  \
    GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are missing: make deps-test";

// The answers of a VORNTYPE pass that prints the file of the command line on each
// model with its default settings, then enough Returns for every rows question and
// the AGAIN question's default No.
struct ModelRun {
  char letter;
  std::string answers;
};
const ModelRun model_runs[] = {
    {'B', "\n\nb\n\n\n\n\n"},      // file, to printer, printer, font, margin, width, delay
    {'D', "\n\nd\n3\n\n\n\n\n"},   // ... font 3 (elite), default spacing
    {'H', "\n\nh\n\n\n\n\n\n"},    // ... font 3 (Courier), default spacing
    {'G', "\n\ng\n\n\n\n\n"},      // ... density 10
    {'L', "\n\nl\n\n\n\n\n\n"},    // ... density 10, busy control No
};

TEST(VprintEndToEnd, VorntypeOnEachModelReadsBack) {
  REQUIRE_POPPLER();
  TempDir dir;
  fs::copy_file(std::string(VORN_SOURCE_DIR) + "/samples/LETTERS.TXT", dir / "LETTERS.TXT");
  // Lines of the sample as they come back: each printer maps the Scandinavian
  // letters so that they arrive on paper as the letters.
  const std::vector<std::string> first_letter = {
      "KOKOUSKUTSU / MÖTESKALLELSE", "Helsinki 26.5.1993", "Hyvät yhdistyksen jäsenet,",
      "Kesäkahvilan yläkerrassa, Åland-kadulla. Käsiteltävät asiat:", "Tervetuloa! / Välkommen!"};
  const std::vector<std::string> second_letter = {"BREV TILL MEDLEMMARNA", "Göteborg den 27 maj 1993",
                                                  "Kära medlemmar,", "Övriga frågor: ring kvällstid.",
                                                  "Hälsningar"};
  for (const ModelRun& m : model_runs) {
    SCOPED_TRACE(m.letter);
    std::string pdf = dir / (std::string("out-") + m.letter + ".pdf");
    // With VORN_LPT1 set to pdf: and a path, what the program prints goes to that PDF, which is
    // then read back.
    PipedRun r = run_piped({program_path("VORNTYPE"), {"LETTERS.TXT"}, {"VORN_LPT1=pdf:" + pdf}, 80, 25, dir.path()},
                           m.answers + std::string(10, '\n'));
    EXPECT_EQ(r.status, ExitStatus::exited(0)) << r.out << r.err;
    ASSERT_TRUE(fs::exists(pdf)) << r.err;
    // Each model's output fits one A4 page.
    EXPECT_EQ(pdfinfo_field(pdf, "Pages"), "1");
    EXPECT_EQ(pdfinfo_field(pdf, "Page size"), "595.276 x 841.89 pts (A4)");
    auto pages = pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(lines_in_order(pages[0], first_letter)) << testing::PrintToString(pages[0]);
    EXPECT_TRUE(lines_in_order(pages[0], second_letter)) << testing::PrintToString(pages[0]);
  }
}

// Sheets: 130 numbered lines on A4 at 6 lines per inch are 64, 64 and 2 lines.
TEST(VprintEndToEnd, PagesAndPaperSizes) {
  REQUIRE_POPPLER();
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 130; ++i) text += "LINE " + std::to_string(1000 + i) + "\r\n";
  write_file(dir / "IN.TXT", text);
  // Here the output is captured to a plain file, which vornrender then lays out on each paper.
  std::string capture = dir / "lpt.prn";
  PipedRun r = run_piped({program_path("VORNTYPE"), {"IN.TXT"}, {"VORN_LPT1=" + capture}, 80, 25, dir.path()},
                         "\n\nd\n3\n\n\n\n\n" + std::string(10, '\n'));
  ASSERT_EQ(r.status, ExitStatus::exited(0)) << r.out;

  struct Case {
    std::vector<std::string> args;
    std::string size;
    std::vector<std::string> first_lines;  // of each page
    int width, height;                    // of a PNG
  };
  const Case cases[] = {
      {{}, "595.276 x 841.89 pts (A4)", {"LINE 1001", "LINE 1065", "LINE 1129"}, 827, 1169},
      {{"--paper", "letter"}, "612 x 792 pts (letter)", {"LINE 1001", "LINE 1061", "LINE 1121"}, 850, 1100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string pdf = dir / "out.pdf", png = dir / "png";
    fs::remove_all(png);
    std::vector<std::string> args = c.args;
    for (std::string a : {"--printer", "D", "--png", png.c_str(), "-o", pdf.c_str(), capture.c_str()}) args.push_back(a);
    PipedRun rendered = run_piped({program_path("vornrender"), args, {}}, "");
    ASSERT_EQ(rendered.status, ExitStatus::exited(0)) << rendered.err;
    EXPECT_EQ(pdfinfo_field(pdf, "Pages"), "3");
    EXPECT_EQ(pdfinfo_field(pdf, "Page size"), c.size);
    auto pages = pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t p = 0; p < 3; ++p) {
      ASSERT_FALSE(pages[p].empty());
      // An empty first line on a page is passed over before the first text line is compared.
      std::size_t first = pages[p].front().empty() ? 1 : 0;
      EXPECT_EQ(pages[p][first], c.first_lines[p]) << p;
    }
    for (int page = 1; page <= 3; ++page) {
      std::string name = png + "/page-000" + std::to_string(page) + ".png";
      cairo_surface_t* image = cairo_image_surface_create_from_png(name.c_str());
      ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << name;
      EXPECT_EQ(cairo_image_surface_get_width(image), c.width);
      EXPECT_EQ(cairo_image_surface_get_height(image), c.height);
      cairo_surface_destroy(image);
    }
    // No fourth PNG: exactly one image per sheet.
    EXPECT_FALSE(fs::exists(png + "/page-0004.png"));
    EXPECT_EQ(vprint::png_size(c.args.empty() ? vprint::Paper::a4 : vprint::Paper::letter).width, c.width);
  }
}

// Every end of a VORNTYPE run writes the PDF of what was printed: the closing line,
// a confirmed abort, the end of the keyboard input, a signal.
TEST(VprintEndToEnd, EveryEndWritesThePdf) {
  REQUIRE_POPPLER();
  TempDir dir;
  write_file(dir / "IN.TXT", "one\r\ntwo and more to print\r\n");
  // Nine Returns answer a pass's questions with their defaults, up to and including the rows
  // question.
  const std::string print = std::string(9, '\n');  // a Diconix pass, every default
  struct Case {
    const char* what;
    std::string input;
    int status;
  };
  // The third input ends before the AGAIN question, so the program exits with 1, yet the PDF is
  // still written.
  const Case cases[] = {
      {"the closing line", print + "\n", 0},
      {"a confirmed abort", print + "\x03\t", 0},
      {"the keyboard input ended", print, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string pdf = dir / "out.pdf";
    fs::remove(pdf);
    PipedRun r = run_piped({program_path("VORNTYPE"), {"IN.TXT"}, {"VORN_LPT1=pdf:out.pdf"}, 80, 25, dir.path()},
                           c.input);
    EXPECT_EQ(r.status, ExitStatus::exited(c.status)) << r.out;
    auto pages = pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(lines_in_order(pages[0], {"one", "two and more to print"})) << testing::PrintToString(pages[0]);
  }

  // SIGTERM while the second line is sent a character at a time: the first line is
  // on paper. The renderer keeps the program's output open until the PDF is
  // written, so the end of the output is the end of the PDF.
  std::string pdf = dir / "signalled.pdf";
  // Seven Returns, then 200 as the delay: each character waits 200 ms, so the second line is still
  // being sent when the signal arrives.
  PipedProgram p({program_path("VORNTYPE"), {"IN.TXT"}, {"VORN_LPT1=pdf:" + pdf}, 80, 25, dir.path()},
                 "\n\n\n\n\n\n\n200\n\n\n");
  ASSERT_TRUE(p.wait_for_output("two and more"));
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait_exit().status, ExitStatus::killed_by(SIGTERM));
  auto pages = pdf_pages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(lines_in_order(pages[0], {"one"}));
  // No file with ".pdf." in its name is left in the directory after the signal.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().string().find(".pdf."), std::string::npos) << entry.path();
}

// Work that is stopped (vornrender's signals) leaves no file behind, whole or not;
// work that ends writes the PDF and a PNG per sheet, and nothing else.
TEST(VprintRender, StoppedWorkLeavesNothing) {
  TempDir dir;
  write_file(dir / "in.prn", "one\fsecond\fthird\f");
  fs::create_directory(dir / "png");
  for (bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stopped after the first sheet" : "to the end");
    int fd = ::open((dir / "in.prn").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int sheets_asked = 0;
    vprint::Counts counts;
    // The callback counts the sheets it is asked about and returns stop. Returning true after the
    // first sheet ends the work with the error "stopped".
    std::string error = vprint::render_stream(
        fd, letter, {dir / "out.pdf", dir / "png", [&] { return ++sheets_asked, stop; }}, &counts);
    ::close(fd);
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
      names.push_back(fs::relative(entry.path(), dir.path()));
    std::sort(names.begin(), names.end());
    // Stopped work leaves only the input and the empty png directory. Finished work adds the PDF
    // and one PNG per sheet.
    if (stop) {
      EXPECT_EQ(error, "stopped");
      EXPECT_EQ(sheets_asked, 1);
      EXPECT_EQ(names, (std::vector<std::string>{"in.prn", "png"}));
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(sheets_asked, 3);
      EXPECT_EQ(names, (std::vector<std::string>{"in.prn", "out.pdf", "png", "png/page-0001.png",
                                                 "png/page-0002.png", "png/page-0003.png"}));
    }
  }
  vprint::release_font_caches();
}

// The port's virtual printer is always ready; one whose PDF cannot be written is a
// printer that cannot be opened.
TEST(VprintPort, StatusOfThePdfPrinter) {
  TempDir dir;
  conkit::PrinterPort port;
  port.open("pdf:" + (dir / "x.pdf"));
  // A writable PDF target reports 0x90, a ready status by the readiness rule, and closing with
  // nothing printed writes no file.
  EXPECT_EQ(port.status(), 0x90);
  EXPECT_EQ(port.close(), 0);
  EXPECT_FALSE(fs::exists(dir / "x.pdf"));  // nothing printed, nothing written
  // A missing directory, an empty path and a directory as the path each give status 0x08 and a
  // failing write.
  for (std::string target : {"pdf:" + (dir / "missing/x.pdf"), std::string("pdf:"), "pdf:" + dir.path()}) {
    SCOPED_TRACE(target);
    port.open(target);
    EXPECT_EQ(port.status(), 0x08);
    EXPECT_NE(port.write("x"), 0);
  }
}

TEST(VprintEndToEnd, VornrenderErrors) {
  TempDir dir;
  write_file(dir / "in.prn", "text\r\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string message;  // on standard error
  };
  const Case cases[] = {
      {"help", {"--help"}, 0, ""},
      {"an input that does not exist", {"missing.prn"}, 1, "vornrender: cannot read missing.prn: No such file or directory"},
      {"a directory as input", {"."}, 1, "vornrender: cannot read .: Is a directory"},
      {"an output whose directory is missing", {"-o", "no/such/out.pdf", "in.prn"}, 1, "vornrender: cannot write no/such/out.pdf: No such file or directory"},
      {"an unknown printer", {"--printer", "X", "in.prn"}, 1, "vornrender: unknown printer 'X'"},
      {"an unknown paper", {"--paper", "a3", "in.prn"}, 1, "vornrender: unknown paper 'a3'"},
      {"no input", {}, 1, "vornrender: no input file"},
      {"standard input without -o", {"-"}, 1, "vornrender: standard input needs -o FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PipedRun r = run_piped({program_path("vornrender"), c.args, {}, 80, 25, dir.path()}, "");
    EXPECT_EQ(r.status, ExitStatus::exited(c.status));
    // Each case's message must appear on standard error, and --help must print the usage, with the
    // printer letters, on standard output.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.status == 0) {
      EXPECT_NE(r.out.find("--printer B|D|H|G|L"), std::string::npos);
    }
  }
  // Nothing was left behind, half written or whole.
  std::vector<std::string> names;
  // None of the failing cases left an output file, whole or partial.
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"in.prn"});

  // The default output is beside the input; standard input with -o.
  PipedRun beside = run_piped({program_path("vornrender"), {"in.prn"}, {}, 80, 25, dir.path()}, "");
  EXPECT_EQ(beside.status, ExitStatus::exited(0)) << beside.err;
  EXPECT_TRUE(fs::exists(dir / "in.pdf"));
  PipedRun piped = run_piped({program_path("vornrender"), {"-o", "piped.pdf", "-"}, {}, 80, 25, dir.path()}, "text\r\n");
  EXPECT_EQ(piped.status, ExitStatus::exited(0)) << piped.err;
  EXPECT_TRUE(fs::exists(dir / "piped.pdf"));
}

}  // namespace
}  // namespace testing_kit
