// The screen model: writing rules, window, scrolling, and the teletype transcript.
#include <gtest/gtest.h>

#include "conkit/cp437.h"
#include "conkit/screen.h"

#include <random>

using conkit::Screen;
namespace cp437 = conkit::cp437;

namespace {

TEST(Screen, ControlCodesMoveAndOthersAreDrawn) {
  Screen s;
  s.write("ab\x07" "c\rX\n\x08Y");
  EXPECT_EQ(s.row_text(1), "Xbc");
  EXPECT_EQ(s.row_text(2), "Y");  // LF kept column 2, BS moved back to 1
  EXPECT_EQ(s.bells(), 1);
  s.gotoxy(1, 3);
  s.write("\x09\x0c\x7f\xcd\x08\x08\x08\x08\x08Z");  // 9, 12, 127, 205 are glyphs; BS stops at 1
  EXPECT_EQ(s.row_text(3), "Z\x0c\x7f\xcd");
}

TEST(Screen, LastColumnMovesToNextRowAndLastRowScrolls) {
  Screen s;
  s.set_window(1, 6, 80, 24);  // the working window
  s.write(std::string(80, '='));
  EXPECT_EQ(s.where_x(), 1);
  EXPECT_EQ(s.where_y(), 2);
  s.gotoxy(1, 19);
  s.write("last");
  s.write("\r\n");
  EXPECT_EQ(s.where_y(), 19);
  EXPECT_EQ(s.row_text(23), "last");  // scrolled up by one
  EXPECT_EQ(s.row_text(24), "");
  EXPECT_EQ(s.row_text(6), "");  // the === row left the window
  EXPECT_EQ(s.row_text(5), "");  // rows above the window never move
}

TEST(Screen, NarrowWindowScrollsOnlyItsColumns) {
  Screen s;
  s.write(std::string(80, '#'));
  s.set_window(11, 1, 20, 2);
  s.write("abcdefghij");  // fills the window row exactly
  s.write("klm\r\nno");    // the third line scrolls the window
  EXPECT_EQ(s.row_text(1), std::string(10, '#') + "klm       " + std::string(60, '#'));
  EXPECT_EQ(s.row_text(2), std::string(10, ' ') + "no");
}

TEST(Screen, ClearUsesCurrentColours) {
  Screen s;
  s.set_window(1, 6, 80, 24);
  s.set_colors(14, 1);
  s.clear_window();
  EXPECT_EQ(s.grid().at(0, 5).attr, conkit::make_attr(14, 1));
  EXPECT_EQ(s.grid().at(0, 4).attr, conkit::make_attr(7, 0));
  EXPECT_EQ(s.grid().at(79, 23).attr, conkit::make_attr(14, 1));
  EXPECT_EQ(s.grid().at(0, 24).attr, conkit::make_attr(7, 0));  // row 25 is outside
}

TEST(Screen, TranscriptFollowsWritingOrder) {
  std::string out;
  Screen s;
  s.set_transcript(&out);
  s.write("Wait \x07");
  s.write("1 2");
  s.gotoxy(1, 5);  // another row: the partial line ends first
  s.write("\x84\xcd\r\n");
  s.write(std::string(80, 'x'));  // the last column ends the line
  s.write("\r\n");
  EXPECT_EQ(out, "Wait \a1 2\n\xc3\xa4\xe2\x95\x90\n" + std::string(80, 'x') + "\n\n");
}

TEST(Screen, HeldTranscriptGetsTheRowOnce) {
  std::string out;
  Screen s;
  s.set_transcript(&out);
  s.hold_transcript();
  s.write("NAME? abc");
  s.gotoxy(1, 1);
  s.write("NAME? ab \x07");
  s.gotoxy(7, 1);
  s.release_transcript(9);
  s.write("\r\n");
  EXPECT_EQ(out, "NAME? ab \n");
}

}  // namespace

namespace {

// Writing in pieces of every length, plain ASCII or not, puts each character in its
// cell and in the transcript in order, whatever path the writing takes.
TEST(Screen, PiecesOfEveryLengthLandInOrder) {
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::string text;
    std::size_t n = random() % 79 + 1;
    for (std::size_t i = 0; i < n; ++i)
      text.push_back(random() % 10 == 0 ? char(0x80 + random() % 128) : char(' ' + random() % 95));
    std::string out;
    Screen s;
    s.set_transcript(&out);
    s.set_colors(int(random() % 16), int(random() % 8));
    s.gotoxy(int(random() % (81 - n)) + 1, 3);
    int x = s.where_x();
    s.write(text);
    for (std::size_t i = 0; i < n; ++i) {
      const conkit::Cell& c = s.grid().at(x - 1 + int(i), 2);
      ASSERT_EQ(c.ch, static_cast<unsigned char>(text[i])) << i;
      ASSERT_EQ(c.attr, s.attr()) << i;
    }
    EXPECT_EQ(s.grid().at(x - 2 < 0 ? 79 : x - 2, x - 2 < 0 ? 1 : 2).ch, ' ');  // left alone
    std::string glyphs;
    for (unsigned char c : text) glyphs += cp437::glyph_utf8(c);
    EXPECT_EQ(out.substr(0, glyphs.size()), glyphs);
  }
}

}  // namespace
