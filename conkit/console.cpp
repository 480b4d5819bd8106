// The console: writing, keys and frames over the platform, and the one end path.
#include "conkit/console.h"

#include <cstdio>
#include <new>
#include <utility>

#include "conkit/cp437.h"

namespace conkit {

namespace {

// Frames while writing: at most about 30 a second; the clock is looked at only
// every few thousand characters, so writing stays cheap.
constexpr std::uint64_t frame_ms = 33;
constexpr std::size_t check_every = 4096;
constexpr std::size_t flush_at = 64 * 1024;
// Work looks at the keyboard this often, well inside the 0.2 seconds that a user
// waits at most for a Ctrl-C to be seen.
constexpr std::uint64_t look_ms = 100;

}  // namespace

Console::Console(Platform& platform) : platform_(platform) {}

Console::~Console() {
  if (on_screen_ && !finished_) platform_.end_screen(screen_);
  flush_output();
}

void Console::set_text_mode() {
  screen_ = Screen();
  if (platform_.transcript()) screen_.set_transcript(&out_);
  if (!on_screen_) platform_.begin_screen(screen_);
  on_screen_ = true;
  present();
}

void Console::use_standard_output() {
  if (!on_screen_) return;
  screen_.end_transcript_line();
  present();
  platform_.end_screen(screen_);
  screen_.set_transcript(nullptr);
  on_screen_ = false;
}

void Console::write(std::string_view s) {
  if (on_screen_) {
    screen_.write(s);
    after_write(s.size());
    return;
  }
  // Plain standard output: glyphs as UTF-8, a line end as "\n".
  for (unsigned char c : s) {
    if (c == 13) continue;
    if (c == 10 || c == 7) out_.push_back(char(c));
    else out_.append(cp437::glyph_utf8(c));
    plain_line_open_ = c != 10;
  }
  if (out_.size() >= flush_at) flush_output();
}

void Console::writeln(std::string_view s) {
  if (!on_screen_) return write(s), write("\r\n");
  screen_.write(s);
  screen_.line_end();
  after_write(s.size() + 2);
}

void Console::put(std::uint8_t c) { write(std::string_view(reinterpret_cast<char*>(&c), 1)); }

void Console::after_write(std::size_t n) {
  if (out_.size() >= flush_at) flush_output();
  written_since_check_ += n;
  if (written_since_check_ < check_every) return;
  written_since_check_ = 0;
  if (!platform_.teletype() && platform_.monotonic_ms() - last_frame_ms_ >= frame_ms) present();
}

void Console::present() {
  flush_output();
  if (!on_screen_) return;
  platform_.draw(screen_);
  last_frame_ms_ = platform_.monotonic_ms();
}

void Console::working() {
  std::uint64_t now = platform_.monotonic_ms();
  if (now - last_look_ms_ < look_ms) return;
  last_look_ms_ = now;
  present();
  if (run_.on_break && platform_.break_typed()) run_.on_break();
}

void Console::flush_output() {
  if (out_.empty()) return;
  platform_.write_stdout(out_);
  out_.clear();
}

std::uint8_t Console::read_key() {
  if (pending_scan_) return *std::exchange(pending_scan_, std::nullopt);
  present();
  auto k = platform_.read_key();
  if (!k) end_of_keyboard_input();
  if (k->extended()) pending_scan_ = k->scan;
  return k->code;
}

bool Console::key_waiting() { return pending_scan_ || platform_.key_waiting(); }

void Console::flush_keyboard() {
  pending_scan_.reset();
  platform_.flush_keyboard();
}

void Console::read_line() {
  int typed = 0;
  for (;;) {
    std::uint8_t c = read_key();
    if (c == 13) break;
    if (c == 0) {
      read_key();
    } else if (c == 8) {
      if (typed > 0) --typed, write("\b \b");
    } else if (c >= 32) {
      ++typed, put(c);
    }
  }
  writeln();
}

void Console::delay(int ms) {
  present();
  platform_.sleep_ms(ms);
}

void Console::end_of_keyboard_input() {
  // The editor's row is kept whole even when its cursor stands in column 1.
  bool editor_row = screen_.transcript_held() && edit_extent_ > 0;
  if (screen_.transcript_held()) end_edit();
  if (editor_row || (on_screen_ ? where_x() > 1 : plain_line_open_)) writeln();
  writeln("END OF KEYBOARD INPUT");
  throw ProgramEnd{1, std::nullopt, Outcome::failed};
}

std::string address_text(ErrorAddress a) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X:%04X", unsigned(a.segment), unsigned(a.offset));
  return buf;
}

int Console::finish(const ProgramEnd& e) {
  if (finished_) return status_;
  run_.exit_code = e.exit_code;
  run_.error = e.error;
  if (screen_.transcript_held()) end_edit();
  // The exit-handler chain: each handler may install the one it replaced.
  while (auto handler = std::exchange(run_.exit_proc, nullptr)) {
    try {
      handler();
    } catch (const ProgramEnd&) {
      // An end inside an exit handler ends nothing more.
    }
  }
  if (run_.error) {
    if (on_screen_ ? where_x() > 1 : plain_line_open_) writeln();
    writeln("Runtime error " + std::to_string(run_.exit_code) + " at " + address_text(*run_.error) +
            ".");
  }
  screen_.end_transcript_line();  // the shell's prompt starts on a line of its own
  present();
  if (on_screen_) platform_.end_screen(screen_);
  finished_ = true;
  flush_output();
  status_ = exit_status(e);
  return status_;
}

int run_program(Console& con, const std::function<void()>& body) {
  ProgramEnd end;
  try {
    body();
  } catch (const ProgramEnd& e) {
    end = e;
  } catch (const std::bad_alloc&) {
    end = ProgramEnd{203, address_of(), Outcome::failed};  // heap overflow
  }
  return con.finish(end);
}

}  // namespace conkit
