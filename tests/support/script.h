// The test seam: a platform whose keys are a script and whose clock the test sets,
// and a session that runs a program or a kit routine on it in-process.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conkit/console.h"
#include "conkit/keys.h"
#include "conkit/platform.h"
#include "conkit/screen.h"

namespace testing_kit {

using conkit::Key;
inline constexpr Key Ret{13, 0}, Esc{27, 0}, CtrlC{3, 0}, Tab{9, 0}, Bs{8, 0};
inline constexpr Key Home = conkit::ext(71), Up = conkit::ext(72), Left = conkit::ext(75),
                     Right = conkit::ext(77), End = conkit::ext(79), Ins = conkit::ext(82),
                     Del = conkit::ext(83), F1 = conkit::ext(59);

class ScriptPlatform : public conkit::Platform {
 public:
  explicit ScriptPlatform(bool teletype = false) : teletype_(teletype) {}

  // Keys to come: text is typed character by character (code page 437 bytes).
  void type(std::string_view text) {
    for (unsigned char c : text) keys.push_back(Key{c, 0});
  }
  void press(Key k) { keys.push_back(k); }

  bool teletype() const override { return teletype_; }
  void begin_screen(const conkit::Screen&) override { ++screens_begun; }
  void end_screen(const conkit::Screen&) override { ++screens_ended; }
  void draw(const conkit::Screen& screen) override;
  void write_stdout(std::string_view s) override { out.append(s); }
  std::optional<Key> read_key() override;
  bool key_waiting() override { return waiting && !keys.empty(); }
  void flush_keyboard() override;
  conkit::LocalTime local_time() override { return clock; }
  std::uint64_t monotonic_ms() override { return ms; }
  void sleep_ms(int n) override;

  std::deque<Key> keys;
  // Keys the program may see as already typed; a flush drops them. Keys after the
  // first `typed_ahead` of the script are typed only when the program reads.
  bool waiting = false;
  std::size_t typed_ahead = 0;
  conkit::LocalTime clock{1993, 5, 29, 6, 14, 5, 9, 0};
  std::uint64_t ms = 0;
  std::uint64_t slept_ms = 0;
  std::string out;  // standard output
  int frames = 0, screens_begun = 0, screens_ended = 0;
  // The cursor as the last frame showed it (window column and row, shape).
  int cursor_x = 0, cursor_y = 0;
  conkit::CursorShape cursor_shape;
  std::vector<conkit::CursorShape> shapes;  // at every frame

 private:
  bool teletype_;
};

// Sets the clock to h:m:s.cc.
void set_time(conkit::LocalTime& t, int h, int m, int s, int cc);

struct Session {
  explicit Session(bool teletype = false) : platform(teletype), con(platform) {}

  // Adds keys: text (typed), Key values.
  template <typename... Ks>
  Session& keys(Ks&&... ks) {
    (add(ks), ...);
    return *this;
  }
  // Runs body as a program; the exit code.
  int run(const std::function<void()>& body) { return conkit::run_program(con, body); }
  // Puts the console in text mode with the whole screen as the window.
  void text_mode();

  std::string row(int y) const { return con.screen().row_text(y); }  // screen row, 1-based
  std::vector<std::string> rows(int from, int to) const;
  long bells() const { return con.screen().bells(); }

  ScriptPlatform platform;
  conkit::Console con;

 private:
  void add(std::string_view s) { platform.type(s); }
  void add(const char* s) { platform.type(s); }
  void add(Key k) { platform.press(k); }
};

}  // namespace testing_kit
