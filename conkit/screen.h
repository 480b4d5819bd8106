// The screen model: the PC text screen with its window, cursor, colours and writing
// rules, kept in a cell grid. It is the single truth of what the programs show;
// presenters draw it and tests read it.
//
// Coordinates: the window is given in 1-based screen columns and rows; the cursor
// and every position the programs use are 1-based and relative to the window.
//
// In teletype mode the model also keeps a transcript: what is written goes, in
// order, to an output text as UTF-8 glyphs with "\n" line ends (see Screen::write).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conkit/grid.h"

namespace conkit {

// Cursor shape in scan lines as the PC's video service keeps it; a start line with
// bit 5 set hides the cursor.
struct CursorShape {
  int start = 6;
  int end = 7;
  friend bool operator==(const CursorShape&, const CursorShape&) = default;
  bool hidden() const { return (start & 0x20) != 0; }
  bool block() const { return !hidden() && start <= 3; }  // the line editor's insert cursor
};

class Screen {
 public:
  Screen();

  // Window and cursor.
  void set_window(int x1, int y1, int x2, int y2);  // screen coordinates; cursor to top left
  void clear_window();                              // blanks in the current colours; cursor home
  void gotoxy(int x, int y);                        // window coordinates
  int where_x() const { return cx_; }
  int where_y() const { return cy_; }
  int window_width() const { return x2_ - x1_ + 1; }
  int window_height() const { return y2_ - y1_ + 1; }
  int window_top() const { return y1_; }
  int window_left() const { return x1_; }

  // Colours apply to everything written afterwards.
  void set_colors(int fg, int bg) { attr_ = make_attr(fg, bg); }
  void text_color(int fg) { attr_ = make_attr(fg, attr_bg(attr_)); }
  void text_background(int bg) { attr_ = make_attr(attr_fg(attr_), bg); }
  std::uint8_t attr() const { return attr_; }

  CursorShape cursor_shape() const { return shape_; }
  void set_cursor_shape(CursorShape s) { shape_ = s; }

  // Writes code page 437 bytes: 7 rings the bell, 13 goes to column 1, 10 one row
  // down (scrolling on the last row), 8 one column left; every other code is drawn,
  // and a character in the last column moves the cursor to the next row. Of a long
  // text only the lines that stay in the window are drawn (the others still ring
  // and go to the transcript).
  void write(std::string_view s);
  void put(std::uint8_t c) { write(std::string_view(reinterpret_cast<char*>(&c), 1)); }
  // The line end, CR LF, in one step.
  void line_end();

  // Bells rung so far.
  long bells() const { return bells_; }

  const Grid& grid() const { return grid_; }
  // Screen row y (1-based) as code page 437 text, trailing blanks removed.
  std::string row_text(int y) const;
  // The last screen row that shows anything, or that the cursor stands on past
  // column 1 (0 when the screen is blank).
  int last_used_row() const;

  // Transcript (teletype mode): appended to *out, or nothing when out is null.
  void set_transcript(std::string* out) { transcript_ = out; }
  // While held, writing leaves no trace in the transcript (the line editor redraws
  // its row many times; the transcript gets the row once, at the end).
  void hold_transcript();
  // Ends the hold and puts the first ncols columns of the cursor's row in the transcript.
  void release_transcript(int ncols);
  bool transcript_held() const { return held_; }
  // Ends a partly written transcript line.
  void end_transcript_line();

 private:
  std::size_t scrolled_out_part(std::string_view text) const;
  void write_codes(std::string_view text);
  void control(std::uint8_t c);
  void line_feed();
  void draw_run(const std::uint8_t* s, int n, bool ascii);
  void trace(std::string_view utf8);
  void trace_glyphs(const std::uint8_t* s, int n);
  bool tracing() const { return transcript_ != nullptr && !held_; }

  Grid grid_;
  int x1_ = 1, y1_ = 1, x2_ = screen_cols, y2_ = screen_rows;
  int cx_ = 1, cy_ = 1;
  std::uint8_t attr_ = make_attr(7, 0);
  CursorShape shape_;
  long bells_ = 0;
  std::string* transcript_ = nullptr;
  bool held_ = false;
  bool line_open_ = false;
  bool drawing_ = true;  // false while lines that scroll out are only traced
};

}  // namespace conkit
