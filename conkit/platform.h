// The platform behind the console kit: how the screen model is shown, where keys
// come from, the clock. Linux provides two (a terminal through ncursesw, and a
// teletype for pipes and files); tests provide a scripted one.
//
// Grouped by lifecycle (start and end of the screen's presentation), I/O (frames,
// plain output, keys) and queries (the clock).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "conkit/keys.h"

namespace conkit {

class Screen;

// The local date and time as DOS gives them.
struct LocalTime {
  int year = 1993, month = 1, day = 1, weekday = 5;  // weekday 0 is Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // True when the keys come from a pipe or a file (teletype mode).
  virtual bool teletype() const = 0;
  // True when standard output gets the transcript of the screen: in teletype mode,
  // and in terminal mode when standard output is not the terminal.
  virtual bool transcript() const { return teletype(); }
  // The line for standard error when this terminal cannot show the screen (too
  // small, or a type that cannot place the cursor); empty when it can.
  virtual std::string cannot_show_screen() { return {}; }

  // Lifecycle: the screen's presentation starts with the text mode and ends at the
  // program's end or with plain standard output; the final screen stays in view.
  virtual void begin_screen(const Screen& screen) = 0;
  virtual void end_screen(const Screen& screen) = 0;

  // Output: a frame of the model (terminal); plain UTF-8 text on standard output.
  virtual void draw(const Screen& screen) = 0;
  virtual void write_stdout(std::string_view utf8) = 0;

  // Keys: the next key, waiting for it; nothing when input has ended.
  virtual std::optional<Key> read_key() = 0;
  virtual bool key_waiting() = 0;
  virtual void flush_keyboard() = 0;
  // Whether a Ctrl-C is among the keys typed and not yet read (never in teletype
  // mode). The keys stay for the program, as type-ahead.
  virtual bool break_typed() { return false; }

  // Clock.
  virtual LocalTime local_time() = 0;
  virtual std::uint64_t monotonic_ms() = 0;
  virtual void sleep_ms(int ms) = 0;

  // Break key (Ctrl-Break, Ctrl-C as a signal) off.
  virtual void break_off() {}
};

// The Linux platform for this process: terminal mode, on the terminal of standard
// input, when standard input is a terminal; teletype mode otherwise.
std::unique_ptr<Platform> make_linux_platform();

}  // namespace conkit
