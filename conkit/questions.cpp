// Questions and the abort confirmation.
#include "conkit/questions.h"

#include "conkit/shell.h"

namespace conkit {

namespace {

// ASCII letters only; every other byte is returned unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

}  // namespace

bool ask_yes_no(Console& con, std::string_view prompt, char default_letter, int edit_width,
                double start_time, EditorName name) {
  char d = upper(default_letter);
  Text full = cat({prompt, d == 'Y' ? " (n,Y)? " : d == 'N' ? " (N,y)? " : " (n,y)? "});
  for (;;) {
    EditResult r = EDREADLN(con, full, {}, edit_width, name);
    if (r.abort) {
      confirm_abort(con, start_time);
      continue;
    }
    // An empty answer becomes the default letter. A default other than Y or N fails the test below
    // and beeps, so an answer must be typed.
    if (r.answer.empty()) r.answer = Text(1, default_letter);
    // Only the first letter is raised and the whole answer compared, so "y" is accepted and "yes"
    // is refused.
    r.answer[0] = upper(r.answer[0]);
    if (r.answer == "Y" || r.answer == "N") return r.answer == "Y";
    beep(con);
  }
}

void confirm_abort(Console& con, double start_time) {
  con.writeln();
  con.writeln("You requested program abort");
  con.writeln("Press TAB to confirm, any other key to cancel");
  flush_keyboard(con);
  std::uint8_t k = con.read_key();
  // Tab is key 9; any other key returns to the question that was aborted.
  if (k == 9) {
    write_closing_line(con, start_time, true);
    end_program(Outcome::done);
  }
  if (k == 0) con.read_key();  // the scan code of an extended key goes too
}

int ask_integer(Console& con, const IntegerAsk& how, std::string_view prompt, int default_value) {
  Text default_text = integer_to_text(default_value);
  Text full = cat({prompt, " (RETURN=", default_text, ")? "});
  for (;;) {
    EditResult r = EDREADLN(con, full, how.recall ? *how.recall : Text(), 79, how.name);
    if (r.abort) {
      confirm_abort(con, how.start_time);
      continue;
    }
    if (r.answer.empty()) r.answer = default_text;
    if (how.recall) *how.recall = r.answer;  // kept whether valid or not
    // An invalid text beeps and asks again, with that text recalled.
    if (auto v = parse_integer(r.answer)) return *v;
    beep(con);
    con.writeln("ERROR IN INTEGER VALUE");
  }
}

int ask_integer_in_range(Console& con, const IntegerAsk& how, std::string_view prompt,
                         int minimum, int maximum, int default_value) {
  for (;;) {
    // The default is not checked against the range: a default outside it only brings up the
    // MINIMUM/MAXIMUM message.
    int v = ask_integer(con, how, prompt, default_value);
    if (v >= minimum && v <= maximum) return v;
    beep(con);
    con.writeln(cat({"MINIMUM ", integer_to_text(minimum), " MAXIMUM ", integer_to_text(maximum)}));
  }
}

std::optional<int> parse_integer(std::string_view t) {
  if (t.empty()) return std::nullopt;
  // At most 38 characters, or 37 with a leading minus. A sign is allowed only first, and a sign
  // alone has no digit and is refused.
  if (t.size() > (t[0] == '-' ? 37u : 38u)) return std::nullopt;
  bool digit = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if ((c == '+' || c == '-') && i > 0) return std::nullopt;
    if (c != '+' && c != '-' && (c < '0' || c > '9')) return std::nullopt;
    digit = digit || (c >= '0' && c <= '9');
  }
  if (!digit) return std::nullopt;
  // In floating point, so that a long text cannot overflow.
  double v = 0;
  // Only digits count, so "+007" gives 7 and "-0" gives 0.
  for (char c : t)
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  if (t[0] == '-') v = -v;
  // For example, "32768" is refused and "-32768" gives -32768.
  if (v < -32768 || v > 32767) return std::nullopt;
  return int(v);
}

Text integer_to_text(int value) { return std::to_string(value); }

}  // namespace conkit
