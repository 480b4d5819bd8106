// The screen model: window, cursor, colours, writing and the teletype transcript.
#include "conkit/screen.h"

#include <algorithm>

#include "conkit/cp437.h"

namespace conkit {

namespace {

// The codes that move the cursor or ring instead of being drawn.
constexpr bool is_control(std::uint8_t c) { return c == 7 || c == 8 || c == 10 || c == 13; }

}  // namespace

Screen::Screen() = default;

void Screen::set_window(int x1, int y1, int x2, int y2) {
  x1_ = std::clamp(x1, 1, screen_cols);
  y1_ = std::clamp(y1, 1, screen_rows);
  x2_ = std::clamp(x2, x1_, screen_cols);
  y2_ = std::clamp(y2, y1_, screen_rows);
  gotoxy(1, 1);
}

void Screen::clear_window() {
  grid_.fill(x1_ - 1, y1_ - 1, x2_ - 1, y2_ - 1, attr_);
  end_transcript_line();
  cx_ = cy_ = 1;
}

void Screen::gotoxy(int x, int y) {
  if (x < 1 || y < 1 || x > window_width() || y > window_height()) return;  // as the PC: ignored
  if (y != cy_) end_transcript_line();
  cx_ = x;
  cy_ = y;
}

void Screen::write(std::string_view text) {
  auto s = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t n = text.size(), i = 0;
  while (i < n) {
    if (is_control(s[i])) {
      control(s[i++]);
      continue;
    }
    // A run of drawn characters up to the window's right edge.
    std::size_t room = std::size_t(window_width() - cx_ + 1), j = i;
    while (j < n && j - i < room && !is_control(s[j])) ++j;
    draw_run(s + i, int(j - i));
    i = j;
  }
}

void Screen::draw_run(const std::uint8_t* s, int n) {
  auto& row = grid_.row(y1_ + cy_ - 2);
  for (int k = 0, x = x1_ + cx_ - 2; k < n; ++k, ++x) row[x] = Cell{s[k], attr_};
  if (tracing()) trace_glyphs(s, n);
  cx_ += n;
  if (cx_ > window_width()) {
    // The last column was written: the cursor moves to the start of the next row,
    // and the transcript line ends with it.
    cx_ = 1;
    if (tracing()) trace("\n");
    line_open_ = false;
    line_feed();
  }
}

void Screen::control(std::uint8_t c) {
  switch (c) {
    case 7:
      ++bells_;
      if (tracing()) trace("\a");
      break;
    case 8:
      if (cx_ > 1) --cx_;
      break;
    case 13:
      cx_ = 1;
      break;
    case 10:
      if (tracing()) trace("\n");
      line_open_ = false;
      line_feed();
      break;
  }
}

void Screen::line_feed() {
  if (cy_ < window_height())
    ++cy_;
  else
    grid_.scroll_up(x1_ - 1, y1_ - 1, x2_ - 1, y2_ - 1, attr_);
}

void Screen::trace(std::string_view utf8) { transcript_->append(utf8); }

void Screen::trace_glyphs(const std::uint8_t* s, int n) {
  if (n > 0) line_open_ = true;
  int k = 0;
  while (k < n) {
    int j = k;
    while (j < n && s[j] >= 32 && s[j] < 127) ++j;  // ASCII is its own UTF-8
    transcript_->append(reinterpret_cast<const char*>(s + k), std::size_t(j - k));
    for (k = j; k < n && !(s[k] >= 32 && s[k] < 127); ++k) transcript_->append(cp437::glyph_utf8(s[k]));
  }
}

void Screen::hold_transcript() {
  end_transcript_line();
  held_ = true;
}

void Screen::release_transcript(int ncols) {
  held_ = false;
  if (!transcript_) return;
  const auto& row = grid_.row(y1_ + cy_ - 2);
  std::uint8_t buf[screen_cols];
  int n = std::clamp(ncols, 0, window_width());
  for (int k = 0; k < n; ++k) buf[k] = row[x1_ - 1 + k].ch;
  trace_glyphs(buf, n);
}

void Screen::end_transcript_line() {
  if (line_open_ && tracing()) trace("\n");
  line_open_ = false;
}

std::string Screen::row_text(int y) const {
  std::string s;
  for (const Cell& c : grid_.row(y - 1)) s.push_back(char(c.ch));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

int Screen::last_used_row() const {
  int last = 0;
  for (int y = 1; y <= screen_rows; ++y)
    if (!row_text(y).empty()) last = y;
  if (cx_ > 1) last = std::max(last, y1_ + cy_ - 1);
  return last;
}

}  // namespace conkit
