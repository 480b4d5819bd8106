// The terminal presenter: the screen model drawn with ncursesw.
//
// Layer: reads the model (screen coordinates 1-based there, 0-based here) and
// writes to the terminal. Glyphs go out as their Unicode characters; PC colours map
// to ANSI colours with the blue and red bits swapped; the cursor shape is set with
// DECSCUSR (4 underline, 2 block), which ncurses does not know about.
#include "conkit/presenter.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "conkit/cp437.h"
#include "conkit/render.h"
#include "conkit/screen.h"

namespace conkit {

namespace {

void write_all(std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
    if (n <= 0) return;
    s.remove_prefix(std::size_t(n));
  }
}

}  // namespace

struct CursesPresenter::Impl {
  SCREEN* term = nullptr;
  bool wide_pairs = true;  // 16 text colours by 8 backgrounds, else 8 by 8 with bold
  int shape = -1;          // last DECSCUSR sent
  long bells = 0;

  short pair_of(std::uint8_t attr) const {
    int fg = attr_fg(attr), bg = attr_bg(attr);
    return short(wide_pairs ? 1 + bg * 16 + fg : bg * 8 + (fg & 7));
  }

  void init_colours() {
    start_color();
    wide_pairs = COLOR_PAIRS > 128;
    if (!wide_pairs) assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < (wide_pairs ? 16 : 8); ++fg) {
        short p = pair_of(make_attr(fg, bg));
        if (p == 0) continue;
        int f = ansi_colour(fg & 7) + (fg >= 8 && COLORS >= 16 ? 8 : 0);
        init_pair(p, short(f), short(ansi_colour(bg)));
      }
  }
};

CursesPresenter::CursesPresenter() : impl_(std::make_unique<Impl>()) {}
CursesPresenter::~CursesPresenter() = default;

void CursesPresenter::start() {
  // Glyphs go out as UTF-8 whatever the user's locale says, as they do in
  // teletype mode; ncurses writes wide characters in the locale's encoding.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  cp437::glyph_utf8(0);  // builds the glyph table now, not in a signal handler later
  impl_->term = newterm(nullptr, stdout, stdin);
  set_term(impl_->term);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  if (has_colors()) impl_->init_colours();
  erase();
}

void CursesPresenter::draw(const Screen& screen) {
  auto& im = *impl_;
  if (resized_) {
    resized_ = false;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) resizeterm(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
  }
  const Grid& g = screen.grid();
  int rows = std::min(LINES, screen_rows), cols = std::min(COLS, screen_cols);
  for (int y = 0; y < rows; ++y) {
    const auto& row = g.row(y);
    for (int x = 0; x < cols; ++x) {
      std::uint8_t a = row[x].attr;
      wchar_t wc[2] = {wchar_t(cp437::to_unicode(row[x].ch)), 0};
      attr_t attrs = (!im.wide_pairs && attr_fg(a) >= 8) ? A_BOLD : A_NORMAL;
      cchar_t cc;
      setcchar(&cc, wc, attrs, has_colors() ? im.pair_of(a) : 0, nullptr);
      mvadd_wch(y, x, &cc);
    }
  }
  CursorShape shape = screen.cursor_shape();
  int cy = screen.window_top() + screen.where_y() - 2;
  int cx = screen.window_left() + screen.where_x() - 2;
  if (cy < LINES && cx < COLS) move(cy, cx);
  curs_set(shape.hidden() ? 0 : 1);
  if (screen.bells() != im.bells) {
    im.bells = screen.bells();
    beep();
  }
  refresh();
  int want = shape.block() ? 2 : 4;
  if (want != im.shape) {
    std::fflush(stdout);
    write_all(want == 2 ? "\x1b[2 q" : "\x1b[4 q");
    im.shape = want;
  }
}

void CursesPresenter::stop(const Screen& screen) {
  if (!impl_->term) return;
  draw(screen);
  endwin();
  std::fflush(stdout);
  // The alternate screen, where the terminal may have shown us, is gone now: leave
  // the last screen in the normal one, with the shell's prompt below it.
  static char buf[render_ansi_max];
  std::size_t n = render_ansi(screen, screen.last_used_row(), buf, sizeof buf);
  write_all(std::string_view(buf, n));
  write_all("\x1b[0 q\x1b[?25h");
  delscreen(impl_->term);
  impl_->term = nullptr;
}

}  // namespace conkit
