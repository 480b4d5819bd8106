// The screen model rendered as ANSI text for the terminal's normal screen.
#include "conkit/render.h"

#include <cstring>
#include <string_view>

#include "conkit/cp437.h"
#include "conkit/screen.h"

namespace conkit {

namespace {

struct Out {
  char* buf;
  std::size_t cap, n = 0;
  void add(std::string_view s) {
    if (n + s.size() > cap) return;
    std::memcpy(buf + n, s.data(), s.size());
    n += s.size();
  }
  void add_number(int v) {
    char d[4];
    int k = 0;
    do d[k++] = char('0' + v % 10), v /= 10;
    while (v > 0 && k < 4);
    while (k > 0) add(std::string_view(&d[--k], 1));
  }
};

void add_colours(Out& o, std::uint8_t attr) {
  int fg = attr_fg(attr), bg = attr_bg(attr);
  o.add("\x1b[0;");
  o.add_number((fg >= 8 ? 90 : 30) + ansi_colour(fg & 7));
  o.add(";");
  o.add_number(40 + ansi_colour(bg));
  o.add("m");
}

}  // namespace

std::size_t render_ansi(const Screen& screen, int last_row, char* buf, std::size_t cap) {
  Out o{buf, cap};
  o.add("\x1b[0m\x1b[H\x1b[2J");
  const Grid& g = screen.grid();
  for (int y = 0; y < last_row && y < screen_rows; ++y) {
    const auto& row = g.row(y);
    // Blanks on black at the end of a row need not be drawn.
    int end = screen_cols;
    while (end > 0 && row[end - 1].ch == ' ' && attr_bg(row[end - 1].attr) == 0) --end;
    int attr = -1;
    for (int x = 0; x < end; ++x) {
      if (row[x].attr != attr) add_colours(o, row[x].attr), attr = row[x].attr;
      o.add(cp437::glyph_utf8(row[x].ch));
    }
    o.add("\x1b[0m\r\n");
  }
  return o.n;
}

}  // namespace conkit
