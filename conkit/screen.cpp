// The screen model: window, cursor, colours, writing and the teletype transcript.
#include "conkit/screen.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "conkit/cp437.h"

namespace conkit {

namespace {

// The codes that move the cursor or ring instead of being drawn.
constexpr bool is_control(std::uint8_t c) { return c == 7 || c == 8 || c == 10 || c == 13; }

constexpr bool is_ascii(std::uint8_t c) { return c >= 32 && c < 127; }

// The length of the run of drawn characters at the start of s[0..n), and whether
// they are all printable ASCII, which the transcript takes as it is. Most of what
// the programs write is drawn, a long file echoed to the screen a line at a time,
// so the text is scanned sixteen bytes at a time.
std::size_t drawn_run(const std::uint8_t* s, std::size_t n, bool& ascii) {
  std::size_t j = 0;
  unsigned others = 0;  // bits for codes that are not printable ASCII
#ifdef __SSE2__
  // The control codes' bits, and the others' added to `others`, for s[0..16).
  auto scan = [](const std::uint8_t* p, unsigned& others) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Below 32 as signed bytes: the control codes and 128 to 255; and 127.
    unsigned o = unsigned(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(32)), _mm_cmpeq_epi8(x, _mm_set1_epi8(127)))));
    if (o == 0) return 0u;  // plain ASCII, no control code either
    __m128i c = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(7)), _mm_cmpeq_epi8(x, _mm_set1_epi8(8))),
                             _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(10)), _mm_cmpeq_epi8(x, _mm_set1_epi8(13))));
    unsigned m = unsigned(_mm_movemask_epi8(c));
    // Only the codes before the first control code belong to the run.
    others |= o & (m ? (m & -m) - 1 : 0xFFFFu);
    return m;
  };
  for (; j + 16 <= n; j += 16) {
    if (unsigned m = scan(s + j, others)) {
      ascii = others == 0;
      return j + std::size_t(__builtin_ctz(m));
    }
  }
  if (j < n && n >= 16) {  // the last sixteen, overlapping bytes already seen to be drawn
    unsigned m = scan(s + n - 16, others);
    ascii = others == 0;
    return m ? n - 16 + std::size_t(__builtin_ctz(m)) : n;
  }
#endif
  for (; j < n && !is_control(s[j]); ++j) others |= !is_ascii(s[j]);
  ascii = others == 0;
  return j;
}

// Cells for n characters in one colour: sixteen at a time, each byte paired with
// the attribute.
void put_cells(Cell* __restrict out, const std::uint8_t* __restrict s, int n, std::uint8_t attr) {
  int k = 0;
#ifdef __SSE2__
  static_assert(sizeof(Cell) == 2);
  const __m128i a = _mm_set1_epi8(char(attr));
  for (; k + 16 <= n; k += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(x, a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8), _mm_unpackhi_epi8(x, a));
  }
  if (k < n && n >= 16) {  // the last sixteen, overlapping cells already put
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16), _mm_unpacklo_epi8(x, a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 8), _mm_unpackhi_epi8(x, a));
    return;
  }
#endif
  for (; k < n; ++k) out[k] = Cell{s[k], attr};
}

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

// Where the lines that stay in the window start, in a text of many lines: after a
// window full of line ends before them, so that they leave the cursor on a blank
// last row, and with a window full of line ends among them, so that whatever came
// before scrolls out. 0 when the text is too short for that.
std::size_t Screen::scrolled_out_part(std::string_view text) const {
  const auto h = std::size_t(window_height());
  if (text.size() < 4 * h + 2) return 0;
  // The start of the last h lines: just after the line end before them.
  std::size_t from = text.size();
  for (std::size_t ends = 0; ends <= h;) {
    auto lf = static_cast<const char*>(::memrchr(text.data(), '\n', from));
    if (lf == nullptr) return 0;
    from = std::size_t(lf - text.data());
    if (from > 0 && text[from - 1] == '\r') ++ends, --from;
  }
  from += 2;
  std::size_t ends = 0;
  for (std::size_t at = 0; ends < h;) {
    auto lf = static_cast<const char*>(std::memchr(text.data() + at, '\n', from - at));
    if (lf == nullptr) return 0;
    at = std::size_t(lf - text.data()) + 1;
    ends += std::size_t(at >= 2 && text[at - 2] == '\r');
  }
  return from;
}

// Of a long text, the lines that scroll out of the window before it ends are not
// drawn: with no transcript they leave only their bells, and a long echo costs a look
// for line ends and bells; a transcript still gets every line.
void Screen::write(std::string_view text) {
  if (std::size_t from = scrolled_out_part(text); from > 0) {
    if (tracing()) {
      drawing_ = false;
      write_codes(text.substr(0, from));
      drawing_ = true;
    } else {
      const char* end = text.data() + from;
      for (const char* b = text.data();
           (b = static_cast<const char*>(std::memchr(b, '\a', std::size_t(end - b))));)
        ++bells_, ++b;
    }
    cx_ = 1;
    cy_ = window_height();
    line_open_ = false;
    grid_.fill(x1_ - 1, y2_ - 1, x2_ - 1, y2_ - 1, attr_);
    text.remove_prefix(from);
  }
  write_codes(text);
}

void Screen::write_codes(std::string_view text) {
  auto s = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t n = text.size(), i = 0;
  while (i < n) {
    if (s[i] == 13 && i + 1 < n && s[i + 1] == 10) {
      line_end();
      i += 2;
      continue;
    }
    if (is_control(s[i])) {
      control(s[i++]);
      continue;
    }
    // Everything up to the next control code or the window's right edge in one step:
    // cells take any code alike, and the transcript takes the run as a whole.
    std::size_t room = std::min(std::size_t(window_width() - cx_ + 1), n - i);
    bool ascii;
    std::size_t len = drawn_run(s + i, room, ascii);
    draw_run(s + i, int(len), ascii);
    i += len;
  }
}

void Screen::draw_run(const std::uint8_t* s, int n, bool ascii) {
  if (drawing_) put_cells(&grid_.row(y1_ + cy_ - 2)[std::size_t(x1_ + cx_ - 2)], s, n, attr_);
  if (tracing()) {
    if (ascii) {
      transcript_->append(reinterpret_cast<const char*>(s), std::size_t(n));
      line_open_ = true;
    } else {
      trace_glyphs(s, n);
    }
  }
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

void Screen::line_end() {
  cx_ = 1;
  if (tracing()) transcript_->push_back('\n');
  line_open_ = false;
  line_feed();
}

void Screen::line_feed() {
  if (cy_ < window_height())
    ++cy_;
  else if (drawing_)
    grid_.scroll_up(x1_ - 1, y1_ - 1, x2_ - 1, y2_ - 1, attr_);
}

void Screen::trace(std::string_view utf8) { transcript_->append(utf8); }

void Screen::trace_glyphs(const std::uint8_t* s, int n) {
  if (n <= 0) return;
  line_open_ = true;
  cp437::append_glyphs(*transcript_, std::string_view(reinterpret_cast<const char*>(s), std::size_t(n)));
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
