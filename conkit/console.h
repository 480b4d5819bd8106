// The console: the screen model, the platform that shows it and gives keys and the
// clock, and the state of the program's end. One Console is a program's run; every
// kit routine takes it, so a test can run a whole program in-process.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "conkit/ending.h"
#include "conkit/platform.h"
#include "conkit/screen.h"

namespace conkit {

// The run-time state that the exit handlers see.
struct RunState {
  int exit_code = 0;
  std::optional<ErrorAddress> error;  // absent: no run-time error
  std::function<void()> exit_proc;    // the current exit handler
  // What a Ctrl-C typed during work brings (the passes' abort confirmation); none
  // outside the passes.
  std::function<void()> on_break;
};

class Console {
 public:
  explicit Console(Platform& platform);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Platform& platform() { return platform_; }
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  RunState& run() { return run_; }

  // Screen set-up: 80 by 25 colour text mode, screen cleared; use_standard_output
  // ends the presentation and sends what follows to standard output as plain text.
  void set_text_mode();
  void use_standard_output();
  bool on_screen() const { return on_screen_; }

  // Writing (code page 437 bytes; a line end is CR LF).
  void write(std::string_view s);
  void writeln(std::string_view s = {});
  void put(std::uint8_t c);
  void gotoxy(int x, int y) { screen_.gotoxy(x, y); }
  int where_x() const { return screen_.where_x(); }
  int where_y() const { return screen_.where_y(); }
  void clear_window() { screen_.clear_window(); }
  void set_window(int x1, int y1, int x2, int y2) { screen_.set_window(x1, y1, x2, y2); }
  void set_colors(int fg, int bg) { screen_.set_colors(fg, bg); }
  void set_cursor_shape(CursorShape s) { screen_.set_cursor_shape(s); }
  CursorShape cursor_shape() const { return screen_.cursor_shape(); }

  // Keys: one code per call; an extended key gives 0, then its scan code.
  // When input has ended the program ends (end_of_keyboard_input).
  std::uint8_t read_key();
  bool key_waiting();
  bool second_code_waiting() const { return pending_scan_.has_value(); }
  void flush_keyboard();

  // The console's plain line input: keys echoed until Return; the line is dropped.
  void read_line();

  void delay(int ms);
  LocalTime now() { return platform_.local_time(); }

  // The line editor's row: while it edits, the transcript is held, and the row's
  // extent (prompt and answer) is kept for the end of keyboard input.
  void begin_edit() { screen_.hold_transcript(), edit_extent_ = 0; }
  void set_edit_extent(int ncols) { edit_extent_ = ncols; }
  void end_edit() { screen_.release_transcript(edit_extent_); }

  // Shows the model now (and flushes pending output).
  void present();

  // Called while the program works rather than waits (between buffers of its
  // input): at most every few tenths of a second by the clock, shows the screen and
  // looks at the keyboard, where a Ctrl-C brings on_break at once. Cheap otherwise.
  void working();

  // Ends the program because standard input has ended: the row being asked,
  // "END OF KEYBOARD INPUT", exit code 1.
  [[noreturn]] void end_of_keyboard_input();

  // Runs the exit-handler chain for the end e and ends the presentation. Returns
  // the process's exit status (exit_status); writes the run-time library's report
  // when the error is still set.
  int finish(const ProgramEnd& e);

 private:
  void flush_output();
  void after_write(std::size_t n);

  Platform& platform_;
  Screen screen_;
  RunState run_;
  std::string out_;  // bytes for standard output not yet written
  bool on_screen_ = false;
  bool finished_ = false;
  int status_ = 0;  // the exit status, once finished
  bool plain_line_open_ = false;
  std::optional<std::uint8_t> pending_scan_;
  std::size_t written_since_check_ = 0;
  std::uint64_t last_frame_ms_ = 0;
  std::uint64_t last_look_ms_ = 0;
  int edit_extent_ = 0;
};

// Runs body as a program on con: returns the exit status whatever way it ended.
int run_program(Console& con, const std::function<void()>& body);

// Hex text of the address, SSSS:OOOO.
std::string address_text(ErrorAddress a);

}  // namespace conkit
