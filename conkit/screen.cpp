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

// Text is scanned eight bytes at a time: most of what the programs write is plain
// ASCII, and a long file echoed to the screen is written a line at a time.
constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;

std::uint64_t load8(const std::uint8_t* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}
// Non-zero when a byte of x is below n (n at most 128).
constexpr std::uint64_t any_below(std::uint64_t x, std::uint64_t n) {
  return (x - ones * n) & ~x & highs;
}
// Non-zero when a byte of x is above n (n at most 127).
constexpr std::uint64_t any_above(std::uint64_t x, std::uint64_t n) {
  return ((x + ones * (127 - n)) | x) & highs;
}

// The length of the run of drawn characters at the start of s[0..n).
std::size_t drawn_run(const std::uint8_t* s, std::size_t n) {
  std::size_t j = 0;
  while (j + 8 <= n && !any_below(load8(s + j), 14)) j += 8;
  while (j < n && !is_control(s[j])) ++j;
  return j;
}

// The length of the run of printable ASCII (32 to 126) at the start of s[0..n).
std::size_t ascii_run(const std::uint8_t* s, std::size_t n) {
  std::size_t j = 0;
#ifdef __SSE2__
  const __m128i space_less = _mm_set1_epi8(31), del = _mm_set1_epi8(127);
  for (; j + 16 <= n; j += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j));
    __m128i ok = _mm_andnot_si128(_mm_cmpeq_epi8(x, del), _mm_cmpgt_epi8(x, space_less));
    if (_mm_movemask_epi8(ok) != 0xFFFF) break;
  }
  if (j + 16 > n && n >= 16 && j < n) {  // the last sixteen, overlapping what was seen
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16));
    __m128i ok = _mm_andnot_si128(_mm_cmpeq_epi8(x, del), _mm_cmpgt_epi8(x, space_less));
    if (_mm_movemask_epi8(ok) == 0xFFFF) return n;
  }
#endif
  while (j + 8 <= n) {
    std::uint64_t x = load8(s + j);
    if (any_below(x, 32) | any_above(x, 126)) break;
    j += 8;
  }
  while (j < n && s[j] >= 32 && s[j] < 127) ++j;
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

void Screen::write(std::string_view text) {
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
    // A run of drawn characters up to the window's right edge: plain ASCII, which the
    // transcript takes as it is, or any other.
    std::size_t room = std::min(std::size_t(window_width() - cx_ + 1), n - i);
    std::size_t len = ascii_run(s + i, room);
    if (len > 0) {
      draw_run(s + i, int(len), true);
    } else {
      len = drawn_run(s + i, room);
      draw_run(s + i, int(len), false);
    }
    i += len;
  }
}

void Screen::draw_run(const std::uint8_t* s, int n, bool ascii) {
  put_cells(&grid_.row(y1_ + cy_ - 2)[std::size_t(x1_ + cx_ - 2)], s, n, attr_);
  if (tracing()) {
    if (!ascii) {
      trace_glyphs(s, n);
    } else if (n > 0) {
      transcript_->append(reinterpret_cast<const char*>(s), std::size_t(n));
      line_open_ = true;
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
  else
    grid_.scroll_up(x1_ - 1, y1_ - 1, x2_ - 1, y2_ - 1, attr_);
}

void Screen::trace(std::string_view utf8) { transcript_->append(utf8); }

void Screen::trace_glyphs(const std::uint8_t* s, int n) {
  if (n > 0) line_open_ = true;
  int k = 0;
  while (k < n) {
    int j = k + int(ascii_run(s + k, std::size_t(n - k)));  // ASCII is its own UTF-8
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
