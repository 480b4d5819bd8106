// The screen model: writing rules, window, scrolling, and the teletype transcript.
#include <gtest/gtest.h>

#include "conkit/cp437.h"
#include "conkit/screen.h"

#include <memory>
#include <random>
#include <vector>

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

namespace {

// The codes that take other paths than plain ASCII: the four that act, control
// codes and 127 drawn as pictures, code 0 drawn as a blank, and codes above 127.
constexpr unsigned char special_codes[] = {7, 8, 10, 13, 0, 1, 9, 12, 27, 31, 127, 128, 132, 205, 255};

// Texts with each special code (and the line end CR LF) at every offset, in plain
// ASCII or in a run of codes above 127: of every length up to three sixteen-byte
// pieces and more, or (fewer, for the slower screen) of the lengths around the
// pieces' edges.
std::vector<std::string> texts_with_every_special_at_every_offset(bool every_length) {
  std::vector<std::string> texts;
  for (std::size_t n = 0; n <= 50; ++n) {
    bool specials = every_length || n == 5 || n == 15 || n == 16 || n == 17 || n == 31 || n == 33 ||
                    n == 47 || n == 48 || n == 50;
    for (char base : {'\0', char(0x84)}) {
      std::string text(n, base);
      if (base == '\0')
        for (std::size_t i = 0; i < n; ++i) text[i] = char('a' + i % 26);
      texts.push_back(text);
      for (std::size_t at = 0; specials && at < n; ++at) {
        for (unsigned char c : special_codes) {
          std::string t = text;
          t[at] = char(c);
          texts.push_back(t);
        }
        if (at + 1 < n) {
          std::string t = text;
          t.replace(at, 2, "\r\n");
          texts.push_back(t);
        }
      }
    }
  }
  return texts;
}

// A copy of text in a buffer of its exact size, so that reading past it shows under ASan.
std::unique_ptr<char[]> exact_copy(const std::string& text) {
  std::unique_ptr<char[]> copy(new char[text.size()]);
  std::copy(text.begin(), text.end(), copy.get());
  return copy;
}

// The glyphs of a whole text are the glyphs of its codes one after another; long
// texts of the longest glyphs too, whatever room the conversion takes for them.
TEST(Glyphs, WholeTextsConvertAsCodeByCode) {
  auto texts = texts_with_every_special_at_every_offset(true);
  for (std::size_t n = 240; n <= 530; n += n < 272 || n > 500 ? 1 : 97)
    for (char c : {'\x01', '\xcd'}) texts.push_back(std::string(n, c));
  for (const std::string& text : texts) {
    std::string expected = "before";
    for (unsigned char c : text) expected += cp437::glyph_utf8(c);
    auto exact = exact_copy(text);
    std::string out = "before";
    cp437::append_glyphs(out, std::string_view(exact.get(), text.size()));
    ASSERT_EQ(out, expected) << ::testing::PrintToString(text);
  }
}

// Writing a text in one call leaves the screen, the cursor, the bells and the
// transcript as writing it one code at a time does, wherever the window's edges and
// the last row fall in it.
TEST(Screen, WritingAWholeTextIsWritingItCodeByCode) {
  struct Place {
    int x1, x2;  // the window's columns (its rows are 3 to 5)
    int x, y;    // where writing starts in the window
  };
  const Place places[] = {{1, 80, 1, 1}, {1, 80, 40, 3}, {1, 80, 77, 3}, {11, 30, 1, 3},
                          {11, 30, 5, 2}, {11, 30, 20, 3}, {5, 5, 1, 3}};
  const auto texts = texts_with_every_special_at_every_offset(false);
  for (const Place& p : places) {
    SCOPED_TRACE(::testing::Message() << "window columns " << p.x1 << "-" << p.x2 << ", start " << p.x
                                      << "," << p.y);
    Screen start;
    start.write(std::string(80 * 6, '#'));  // the rows around the window show what moves
    start.set_window(p.x1, 3, p.x2, 5);
    start.set_colors(14, 1);
    start.gotoxy(p.x, p.y);
    for (const std::string& text : texts) {
      std::string out, model_out;
      Screen s = start, model = start;
      s.set_transcript(&out);
      model.set_transcript(&model_out);
      auto exact = exact_copy(text);
      s.write(std::string_view(exact.get(), text.size()));
      for (unsigned char c : text) model.put(c);
      ASSERT_EQ(out, model_out) << ::testing::PrintToString(text);
      ASSERT_EQ(s.where_x(), model.where_x()) << ::testing::PrintToString(text);
      ASSERT_EQ(s.where_y(), model.where_y()) << ::testing::PrintToString(text);
      ASSERT_EQ(s.bells(), model.bells()) << ::testing::PrintToString(text);
      for (int y = 0; y < conkit::screen_rows; ++y)
        ASSERT_TRUE(s.grid().row(y) == model.grid().row(y)) << ::testing::PrintToString(text) << " row " << y + 1;
    }
  }
}


// A long text of many lines, written at once with no transcript, draws only the lines
// that stay in the window; the screen, the cursor and the bells must still be those
// of writing it code by code. The lines around the last window full (where the
// drawing starts) get the special codes, lines of the window's width and twice it,
// and lines that end without CR LF.
TEST(Screen, LongTextsEndAsWrittenCodeByCode) {
  struct Window {
    int x1, y1, x2, y2;
  };
  const Window windows[] = {{1, 1, 80, 25}, {1, 6, 80, 24}, {11, 3, 30, 5}, {1, 10, 80, 10}};
  const unsigned char specials[] = {7, 8, 10, 13, 0, 255};
  std::mt19937 random(11);
  for (const Window& w : windows) {
    const int h = w.y2 - w.y1 + 1, width = w.x2 - w.x1 + 1;
    for (int round = 0; round < 150; ++round) {
      SCOPED_TRACE(::testing::Message() << "window " << w.x1 << "," << w.y1 << "-" << w.x2 << ","
                                        << w.y2 << ", round " << round);
      const int count = 2 * h - 2 + int(random() % 8) + (round % 3 == 0 ? h : 0);
      const int near = count - h;  // about where the drawing starts
      std::string text;
      for (int i = 0; i < count; ++i) {
        std::size_t length = random() % 5 == 0 ? std::size_t(width) * (1 + random() % 2)
                                                 : random() % 120;
        std::string line;
        for (std::size_t k = 0; k < length; ++k) line.push_back(char('A' + (i + int(k)) % 26));
        if (std::abs(i - near) <= 2 && !line.empty())
          for (int s = 0; s < 2; ++s)
            line[random() % line.size()] = char(specials[random() % std::size(specials)]);
        text += line;
        if (random() % 9 != 0 || i == count - 1) text += "\r\n";
      }
      Screen start;
      start.write(std::string(80 * 25 - 1, '#'));
      start.set_window(w.x1, w.y1, w.x2, w.y2);
      start.set_colors(int(random() % 16), int(random() % 8));
      start.gotoxy(1 + int(random() % unsigned(width)), 1 + int(random() % unsigned(h)));
      for (bool transcript : {false, true}) {
        Screen s = start, model = start;
        std::string out, model_out;
        if (transcript) s.set_transcript(&out), model.set_transcript(&model_out);
        auto exact = exact_copy(text);
        s.write(std::string_view(exact.get(), text.size()));
        for (unsigned char c : text) model.put(c);
        ASSERT_EQ(out, model_out);
        ASSERT_EQ(s.where_x(), model.where_x());
        ASSERT_EQ(s.where_y(), model.where_y());
        ASSERT_EQ(s.bells(), model.bells());
        for (int y = 0; y < conkit::screen_rows; ++y)
          ASSERT_TRUE(s.grid().row(y) == model.grid().row(y)) << "row " << y + 1 << ", transcript " << transcript;
      }
    }
  }
}

}  // namespace
