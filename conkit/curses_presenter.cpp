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
// Last: its capability names are macros (set_window, bell ...).
#include <term.h>

namespace conkit {

namespace {

void write_all(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n <= 0) return;
    s.remove_prefix(std::size_t(n));
  }
}

// Whether terminfo knows the description, and whether it can place the cursor.
struct Described {
  bool known = false, places_cursor = false;
};
Described describe(const char* name, int fd) {
  int err = 0;
  if (setupterm(name, fd, &err) != OK) return {};
  char* cup = tigetstr("cup");
  Described d{true, cup != nullptr && cup != reinterpret_cast<char*>(-1)};
  del_curterm(cur_term);
  return d;
}

}  // namespace

std::string terminal_description(const char* term, int fd) {
  std::string name = term && *term ? term : "";
  Described d = name.empty() ? Described{} : describe(name.c_str(), fd);
  if (!d.known) name = "ansi", d = describe("ansi", fd);
  return d.places_cursor ? name : std::string();
}

struct CursesPresenter::Impl {
  SCREEN* term = nullptr;
  int fd = STDOUT_FILENO;   // the terminal's output
  std::FILE* out = stdout;  // the same, for ncurses
  bool too_small = false;   // the last frame was the size line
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

bool CursesPresenter::too_small() const { return impl_->too_small; }

void CursesPresenter::start(int fd, const std::string& description) {
  // Glyphs go out as UTF-8 whatever the user's locale says, as they do in
  // teletype mode; ncurses writes wide characters in the locale's encoding.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  cp437::glyph_utf8(0);  // builds the glyph table now, not in a signal handler later
  auto& im = *impl_;
  if (fd != im.fd) {
    // Standard output goes elsewhere (a pipe): the terminal gets a stream of its own.
    im.fd = fd;
    im.out = fdopen(fd, "w");
  }
  im.term = newterm(description.c_str(), im.out, stdin);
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
    if (ioctl(im.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) resizeterm(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
  }
  // A terminal made smaller than the screen shows only what it needs to be, so that
  // nothing is answered blind; the full frame comes back when it is large enough.
  im.too_small = LINES < screen_rows || COLS < screen_cols;
  if (im.too_small) {
    erase();
    mvaddnstr(0, 0, screen_size_line, COLS);
    curs_set(0);
    refresh();
    return;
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
    std::fflush(im.out);
    write_all(im.fd, want == 2 ? "\x1b[2 q" : "\x1b[4 q");
    im.shape = want;
  }
}

void CursesPresenter::stop(const Screen& screen) {
  auto& im = *impl_;
  if (!im.term) return;
  draw(screen);
  endwin();
  std::fflush(im.out);
  // The alternate screen, where the terminal may have shown us, is gone now: leave
  // the last screen in the normal one, with the shell's prompt below it.
  static char buf[render_ansi_max];
  std::size_t n = render_ansi(screen, screen.last_used_row(), buf, sizeof buf);
  write_all(im.fd, std::string_view(buf, n));
  write_all(im.fd, "\x1b[0 q\x1b[?25h");
  delscreen(im.term);
  im.term = nullptr;
}

}  // namespace conkit
