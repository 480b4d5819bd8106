// The terminal presenter: draws the screen model on a terminal through ncursesw.
// This and curses_presenter.cpp are the only places that know about ncurses.
#pragma once

#include <memory>

namespace conkit {

class Screen;

class CursesPresenter {
 public:
  CursesPresenter();
  ~CursesPresenter();

  void start();                    // takes the terminal: curses mode, colours
  void draw(const Screen& screen); // one frame: cells, cursor and its shape, bells
  void stop(const Screen& screen); // gives the terminal back, the final screen in view
  void resized() { resized_ = true; }
  bool resize_pending() const { return resized_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  volatile bool resized_ = false;
};

}  // namespace conkit
