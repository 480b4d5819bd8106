// The terminal presenter: draws the screen model on a terminal through ncursesw.
// This and curses_presenter.cpp are the only places that know about ncurses.
#pragma once

#include <memory>
#include <string>

namespace conkit {

class Screen;

// The one line that a terminal smaller than the screen shows.
inline constexpr const char* screen_size_line = "THE SCREEN MUST BE AT LEAST 80 COLUMNS BY 25 ROWS";

// The terminfo description to present with, for the type TERM names (null when
// TERM is unset): TERM's own, or "ansi" when TERM is unset, empty or unknown to
// terminfo. Empty when that description cannot place the cursor (such as "dumb"),
// so that no screen can be shown. fd is the terminal.
std::string terminal_description(const char* term, int fd);

class CursesPresenter {
 public:
  CursesPresenter();
  ~CursesPresenter();

  // Takes the terminal whose output is fd, described by the terminfo description
  // `description`: curses mode, colours.
  void start(int fd, const std::string& description);
  // One frame: cells, cursor and its shape, bells; only the size line while the
  // terminal is smaller than the screen.
  void draw(const Screen& screen);
  void stop(const Screen& screen);  // gives the terminal back, the final screen in view
  void resized() { resized_ = true; }
  bool resize_pending() const { return resized_; }
  // Whether the last frame was the size line alone.
  bool too_small() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  volatile bool resized_ = false;
};

}  // namespace conkit
