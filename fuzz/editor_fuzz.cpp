// libFuzzer target: the line editor and the yes/no and integer questions, driven by
// key scripts through the scripted platform, against a plain model of the editor's
// key table and of the questions' loops. The answer, the bells and the editor's row
// agree with the model; the cursor stays on the 80 by 25 screen at every frame; a
// transcript line holds at most a screen row; a script that runs out ends the
// program as the end of keyboard input does.
//
// The first bytes choose the routine, the mode, the prompt, recall and initial
// texts, the edit width, the default and the range; the rest is keys: a byte is a
// key's code, 0 followed by a byte an extended key, and the bytes from 240 on the
// editing keys (Home, Up, Left, Right, End, Ins, Del ...).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "conkit/editor.h"
#include "conkit/questions.h"
#include "fuzz/integer_model.h"
#include "support/script.h"

namespace {

using conkit::Key;
namespace scan = conkit::scan;

// The scripted platform, checking the cursor at every frame.
struct CheckedPlatform : testing_kit::ScriptPlatform {
  explicit CheckedPlatform(bool teletype) : ScriptPlatform(teletype) {}
  void draw(const conkit::Screen& screen) override {
    ScriptPlatform::draw(screen);
    int x = screen.window_left() + screen.where_x() - 1, y = screen.window_top() + screen.where_y() - 1;
    if (x < 1 || x > 80 || y < 1 || y > 25) std::abort();
    shapes.clear();  // the frames' shapes are not needed; they would only grow
  }
};

// What the scripted keys do, step by step, as the editor's key table says.
// The first `ahead` keys count as typed before they were asked for (terminal mode):
// a flush of the keyboard drops those not yet read.
struct Keys {
  std::deque<Key> keys;
  std::size_t ahead = 0;
  std::optional<Key> next() {
    if (keys.empty()) return std::nullopt;
    Key k = keys.front();
    keys.pop_front();
    if (ahead > 0) --ahead;
    return k;
  }
  void flush() {
    for (; ahead > 0 && !keys.empty(); --ahead) keys.pop_front();
  }
};

enum class End { answer, abort, out_of_keys };

struct EditModel {
  std::string answer;
  End end = End::out_of_keys;
  long bells = 0;
};

EditModel model_edit(Keys& in, int prompt_length, std::string recall, std::string initial,
                     int width) {
  const int room = width - prompt_length;  // the most the answer holds
  EditModel m;
  std::string& a = m.answer;
  a = initial;
  std::string snapshot;
  std::size_t pos = 0;  // the cursor's place in the answer
  bool insert = true;
  while (auto k = in.next()) {
    if (k->extended()) {
      switch (k->scan) {
        case scan::home: pos = 0; break;
        case scan::up:
          if (recall.empty()) ++m.bells;
          else a = recall.substr(0, std::size_t(room)), pos = a.size();
          break;
        case scan::left: if (pos > 0) --pos; break;
        case scan::right:
          if (prompt_length + 1 + int(pos) < width && pos < a.size()) ++pos;
          break;
        case scan::end: pos = a.size(); break;
        case scan::ins: insert = !insert; break;
        case scan::del:
          if (pos < a.size()) a.erase(pos, 1);
          snapshot = a;
          break;
        default: ++m.bells;
      }
      continue;
    }
    std::uint8_t c = k->code;
    if (c == 13) return m.end = End::answer, m;
    if (c == 3) return a.clear(), m.end = End::abort, m;
    if (c == 8) {
      if (pos > 0) a.erase(--pos, 1);
      snapshot = a;
    } else if (c == 27) {
      if (!snapshot.empty()) recall = a;
      a.clear(), pos = 0;
    } else if (c >= 32 && c <= 254) {
      if (int(a.size()) >= room) {
        ++m.bells;
        continue;
      }
      if (insert || pos >= a.size()) a.insert(pos, 1, char(c));
      else a[pos] = char(c);
      ++pos;
      snapshot = a;
    } else {
      ++m.bells;
    }
  }
  return m;
}

// The outcome of a question in the model: a value, an end of the program (a confirmed
// abort, 0; the keys ran out or the prompt was too long, 1), and the bells.
struct AskModel {
  std::optional<int> value;
  int exit_code = 0;
  long bells = 0;
};

// The abort confirmation: false when Tab confirmed or the keys ran out (exit_code set).
bool model_confirm(Keys& in, AskModel& m, bool teletype) {
  if (!teletype) in.flush();
  auto k = in.next();
  if (!k) return m.exit_code = 1, false;
  if (*k == Key{9, 0}) return m.exit_code = 0, false;
  return true;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

AskModel model_yes_no(Keys& in, const std::string& prompt, char default_letter, int width,
                      bool teletype) {
  char d = upper(std::string(1, default_letter))[0];
  std::string full = prompt + (d == 'Y' ? " (n,Y)? " : d == 'N' ? " (N,y)? " : " (n,y)? ");
  AskModel m;
  if (int(full.size()) + 1 > width) return m.exit_code = 1, m.bells = 1, m;
  for (;;) {
    EditModel e = model_edit(in, int(full.size()), {}, {}, width);
    m.bells += e.bells;
    if (e.end == End::out_of_keys) return m.exit_code = 1, m;
    if (e.end == End::abort) {
      if (!model_confirm(in, m, teletype)) return m;
      continue;
    }
    if (e.answer.empty()) e.answer = std::string(1, default_letter);
    e.answer[0] = upper(e.answer.substr(0, 1))[0];
    if (e.answer == "Y" || e.answer == "N") return m.value = e.answer == "Y", m;
    ++m.bells;
  }
}

AskModel model_integer(Keys& in, const std::string& prompt, int default_value,
                       std::string& recall, int minimum, int maximum, bool teletype) {
  std::string default_text = std::to_string(default_value);
  std::string full = prompt + " (RETURN=" + default_text + ")? ";
  AskModel m;
  for (;;) {
    if (int(full.size()) + 1 > 79) return m.exit_code = 1, m.bells += 1, m;
    EditModel e = model_edit(in, int(full.size()), recall, {}, 79);
    m.bells += e.bells;
    if (e.end == End::out_of_keys) return m.exit_code = 1, m;
    if (e.end == End::abort) {
      if (!model_confirm(in, m, teletype)) return m;
      continue;
    }
    if (e.answer.empty()) e.answer = default_text;
    recall = e.answer;
    auto v = integer_model::parse(e.answer);
    ++m.bells;
    if (!v || *v < minimum || *v > maximum) continue;
    --m.bells;
    return m.value = *v, m;
  }
}

// Text for a prompt, recall or initial answer: characters that draw as themselves.
std::string text_of(const std::uint8_t*& at, const std::uint8_t* end, std::size_t length) {
  std::string t;
  for (; t.size() < length && at < end; ++at) {
    auto c = *at;
    t.push_back(char(c >= 32 && c != 255 ? c : 'a' + c % 26));
  }
  return t;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const std::uint8_t* at = data + 8;
  const std::uint8_t* end = data + size;
  const int routine = data[0] % 5;  // 0 EDREADLN, 1 with a default, 2 yes/no, 3 integer, 4 range
  const bool teletype = data[0] & 0x80;
  const int row = 1 + data[1] % 24;
  const int width = routine <= 1 ? 1 + data[2] % 79 : 79;
  // Mostly a prompt that leaves room for an answer, at times one too long.
  std::string prompt = text_of(at, end, data[3] & 0x80 ? data[3] % 90 : data[3] % width);
  std::string recall = text_of(at, end, data[4] % 90);
  std::string initial = routine == 1 ? text_of(at, end, data[5] % 80) : std::string();
  const char default_letter = "YNyn x"[data[5] % 6];
  const int default_value = std::int16_t(data[5] | data[6] << 8);
  const int minimum = std::int16_t(data[6] | data[7] << 8);
  const int maximum = std::max(minimum, int(std::int16_t(data[7] | data[5] << 8)));

  CheckedPlatform platform(teletype);
  conkit::Console con(platform);
  Keys script;
  // The editing keys have bytes of their own, so that short scripts reach them.
  constexpr std::uint8_t editing[16] = {scan::home, scan::up,   scan::left,  scan::right,
                                        scan::end,  scan::ins,  scan::del,   scan::right,
                                        scan::left, scan::down, scan::pgup,  scan::f1,
                                        scan::other, scan::shift_tab, scan::f12, scan::del};
  for (; at < end; ++at) {
    if (*at == 0 && at + 1 < end) script.keys.push_back(conkit::ext(*++at));
    else if (*at >= 0xF0) script.keys.push_back(conkit::ext(editing[*at - 0xF0]));
    else script.keys.push_back(Key{*at, 0});
  }
  // Some of the keys typed before they are asked for, in terminal mode.
  script.ahead = teletype ? 0 : data[1] / 24 % 4 * 3;
  platform.keys = script.keys;
  platform.typed_ahead = script.ahead;

  conkit::Text kept_recall = recall;
  conkit::IntegerAsk how{0, &kept_recall, conkit::EditorName::edreabln};
  std::optional<int> value;
  conkit::EditResult edited;
  bool returned = false;
  conkit::CursorShape entry;
  int exit_code = conkit::run_program(con, [&] {
    con.set_text_mode();
    con.gotoxy(1, row);
    entry = con.cursor_shape();
    switch (routine) {
      case 0: edited = conkit::EDREADLN(con, prompt, recall, width); break;
      case 1: edited = conkit::EDREADLN_WITH_DEFAULT(con, prompt, recall, initial, width); break;
      case 2: value = conkit::ask_yes_no(con, prompt, default_letter, 79, 0); break;
      case 3: value = conkit::ask_integer(con, how, prompt, default_value); break;
      default: value = conkit::ask_integer_in_range(con, how, prompt, minimum, maximum, default_value);
    }
    returned = true;
  });
  const long bells = con.screen().bells();
  // A transcript line never holds more than a screen row (UTF-8 glyphs; bells apart).
  if (teletype) {
    int glyphs = 0;
    for (char c : platform.out) {
      if (c == '\n') glyphs = 0;
      else if (c != 7 && (c & 0xC0) != 0x80 && ++glyphs > 80) std::abort();
    }
  }

  if (routine <= 1) {
    bool too_long = int(prompt.size() + initial.size()) + 1 > width;
    if (too_long) {
      if (returned || exit_code != 1 || bells != 1) std::abort();
      return 0;
    }
    EditModel m = model_edit(script, int(prompt.size()), recall, initial, width);
    if (m.end == End::out_of_keys) {
      if (returned || exit_code != 1) std::abort();
      return 0;
    }
    if (!returned || exit_code != 0 || script.keys.size() != platform.keys.size()) std::abort();
    if (edited.abort != (m.end == End::abort) || edited.answer != m.answer || bells != m.bells)
      std::abort();
    if (int(edited.answer.size()) > width - int(prompt.size())) std::abort();
    if (con.cursor_shape() != entry) std::abort();
    if (!edited.abort && con.screen().row_text(row) != trimmed(prompt + m.answer)) std::abort();
    return 0;
  }

  AskModel m =
      routine == 2 ? model_yes_no(script, prompt, default_letter, 79, teletype)
      : routine == 3
          ? model_integer(script, prompt, default_value, recall, -32768, 32767, teletype)
          : model_integer(script, prompt, default_value, recall, minimum, maximum, teletype);
  if (returned != m.value.has_value() || bells != m.bells) std::abort();
  if (!returned) {
    if (exit_code != m.exit_code) std::abort();
    return 0;
  }
  if (exit_code != 0 || *value != *m.value) std::abort();
  if (routine == 4 && (*value < minimum || *value > maximum)) std::abort();
  if (routine >= 3 && kept_recall != recall) std::abort();
  return 0;
}
