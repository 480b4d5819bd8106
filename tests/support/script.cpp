// The scripted platform: keys from a list, a clock that moves only when told.
#include "support/script.h"

namespace testing_kit {

// Takes keys in script order, nothing once the script is empty; each key read lowers typed_ahead,
// so the keys counted as typed ahead are always the next ones in the script.
std::optional<Key> ScriptPlatform::read_key() {
  if (keys.empty()) return std::nullopt;
  Key k = keys.front();
  keys.pop_front();
  if (typed_ahead > 0) --typed_ahead;
  return k;
}

// Drops only keys counted as typed ahead: with typed_ahead 2 and five keys, the first two go and
// three stay.
void ScriptPlatform::flush_keyboard() {
  if (teletype_) return;
  while (typed_ahead > 0 && !keys.empty()) keys.pop_front(), --typed_ahead;
}

// Every frame records the cursor and appends its shape, so shapes holds one entry per frame
// counted.
void ScriptPlatform::draw(const conkit::Screen& screen) {
  ++frames;
  cursor_x = screen.where_x();
  cursor_y = screen.where_y();
  cursor_shape = screen.cursor_shape();
  shapes.push_back(cursor_shape);
}

// Sleeping moves the monotonic clock as well as the sleep total; the local time in clock stays as
// set.
void ScriptPlatform::sleep_ms(int n) {
  slept_ms += std::uint64_t(n);
  ms += std::uint64_t(n);
}

void set_time(conkit::LocalTime& t, int h, int m, int s, int cc) {
  t.hour = h, t.minute = m, t.second = s, t.hundredths = cc;
}

void Session::text_mode() {
  con.set_text_mode();
  con.set_colors(14, 0);
}

std::vector<std::string> Session::rows(int from, int to) const {
  std::vector<std::string> r;
  // Both ends count; from above to gives no rows.
  for (int y = from; y <= to; ++y) r.push_back(row(y));
  return r;
}

}  // namespace testing_kit
