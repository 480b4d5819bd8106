// The program shell and clock: identities, command lines, header, passes, closing line.
#include "conkit/shell.h"

#include <cmath>
#include <cstdio>

#include "conkit/cmdline.h"
#include "conkit/cp437.h"
#include "conkit/questions.h"

#ifndef VORN_CONTACT
#define VORN_CONTACT "vorn-suite issue tracker"
#endif

namespace conkit {

namespace identity {

const Identity vorntype{"VORN to TYPEwriter", "1.11", "27-May-93", "AGAIN (from file selection)",
                        2, 5, false, ClearRule::after_good_pass};
const Identity vornswap{"VORN SWAPper", "2.3", "29-May-93", "AGAIN (from beginning)"};
// VORNCROP's last header row is a column ruler over the working window, so that
// the columns of output lines shown on the screen can be read off.
const Identity vorncrop{"VORN CROPper", "2.0", "Sat 29-May-93", "AGAIN (from beginning)", 3, 6,
                        true, ClearRule::never,
                        "....:....1....:....2....:....3....:....4"
                        "....:....5....:....6....:....7....:....8"};
const Identity vornseg{"VORNSEG", "1.9", "Wed 26-May-93", "AGAIN (from beginning)", 3, 6, true};
const Identity vornleaf{"VORN LEAFmaker", "1.12", "Wed 26-May-93", "AGAIN (from beginning)", 3, 6,
                        true, ClearRule::always};
const Identity vornspan{"VORN page SPAN", "1.8", "26-May-93", "AGAIN (from beginning)"};

}  // namespace identity

std::string_view maker_text() { return "VORN text tools"; }
std::string_view contact() { return VORN_CONTACT; }

std::vector<Text> maker_lines(int count) {
  // The last line is the address, 20 blanks and the contact line.
  std::vector<Text> lines = {
      "Utilities for DOS text files: code page 437, CR LF lines, formfeed pages.",
      "Free software of the VORN suite, given as it is, without warranty.",
  };
  lines.resize(std::size_t(std::max(count - 1, 0)));
  lines.push_back(cat({"VORN suite sources", std::string(20, ' '), "Faults: ", contact()}));
  return lines;
}

namespace {

// Arguments arrive as UTF-8; the programs work in code page 437. A name the code
// page cannot hold is kept byte for byte, so it is refused or not found later
// rather than turned into another name.
Text argument_text(const std::string& arg) {
  if (auto t = cp437::from_utf8(arg)) return clip(*t);
  return clip(arg);
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& args, ArgForm form) {
  CommandLine cl;
  std::vector<Text> names;
  bool skip = form == ArgForm::skip_switches_input || form == ArgForm::skip_switches_input_output;
  for (const auto& a : args)
    if (!(skip && !a.empty() && a[0] == '/')) names.push_back(argument_text(a));

  std::size_t most = form == ArgForm::single_name ? 1 : 2;
  if (!skip && names.size() > most) return {CommandLine::usage, {}, {}};
  // VORNCROP's two names are names whatever they are; "?" alone asks for help.
  bool help_allowed = form != ArgForm::input_and_output || names.size() == 1;
  if (!names.empty() && names[0] == "?" && help_allowed) return {CommandLine::help, {}, {}};
  if (!names.empty()) cl.input = names[0];
  if (names.size() > 1 && form != ArgForm::skip_switches_input) cl.output = names[1];
  return cl;
}

double seconds_since_midnight(Console& con) {
  LocalTime t = con.now();
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
}

Text date_text(Console& con) {
  static constexpr std::string_view days = "SunMonTueWedThuFriSat";
  static constexpr std::string_view months[] = {"January", "February", "March",     "April",
                                                "May",     "June",     "July",      "August",
                                                "September", "October", "November", "December"};
  LocalTime t = con.now();
  return cat({days.substr(std::size_t(3 * t.weekday), 3), "-", std::to_string(t.day), "-",
              months[t.month - 1], "-", std::to_string(t.year)});
}

namespace {

Text two_digits(long v) {
  return Text{char('0' + (v / 10) % 10), char('0' + v % 10)};
}

}  // namespace

Text time_text(Console& con) {
  LocalTime t = con.now();
  return cat({two_digits(t.hour), ":", two_digits(t.minute), ":", two_digits(t.second)});
}

void show_date_time(Console& con) {
  con.write("DATE: " + date_text(con) + " " + time_text(con));
}

void show_elapsed(Console& con, double start_time) {
  double e = seconds_since_midnight(con) - start_time;
  if (e < 0) e += 86400;  // the run passed midnight
  // The clock gives whole hundredths: count in them, so no rounding leaves 100.
  long total = std::lround(e * 100);
  long w = total / 100, hs = total % 100;
  long h = w / 3600, r = w - 3600 * h, m = r / 60, s = r - 60 * m;
  con.write(cat({"ELAPSED: ", two_digits(h), ":", two_digits(m), ":", two_digits(s), ".",
                 two_digits(hs)}));
}

void write_closing_line(Console& con, double start_time, bool end_line) {
  con.write(" ");
  show_date_time(con);
  con.write("   ");
  show_elapsed(con, start_time);
  if (end_line) con.writeln();
}

void show_about_header(Console& con, const Identity& id) {
  con.set_window(1, 1, screen_cols, screen_rows);
  con.clear_window();
  con.writeln(cat({id.title, ", Ver ", id.version, ", ", maker_text(), ", ", id.date}));
  for (const Text& line : maker_lines(id.maker_lines)) con.writeln(line);
  con.write(id.last_header_row.empty() ? std::string(screen_cols, '\xCD')
                                       : std::string(id.last_header_row));
}

void set_working_window(Console& con, const Identity& id) {
  con.set_window(1, id.window_top, screen_cols, screen_rows - 1);
}

void start_screen(Console& con, const Identity& id) {
  con.set_text_mode();
  con.set_colors(normal_fg, normal_bg);
  show_about_header(con, id);
  set_working_window(con, id);
}

void write_help_heading(Console& con, const Identity& id) {
  con.writeln(cat({id.title, ", ", maker_text(), ", (Ver. ", id.version, ") ", id.date}));
  con.writeln(maker_lines(2).front());
}

Text title_line(const Identity& id) { return cat({id.title, " (Ver ", id.version, ")"}); }

void run_passes(Console& con, const Identity& id, double start_time,
                const std::function<bool()>& pass) {
  // A Ctrl-C typed while a pass works asks for the abort as one typed in an answer.
  con.run().on_break = [&con, start_time] { confirm_abort(con, start_time); };
  for (;;) {
    bool good = pass();
    if (!ask_yes_no(con, id.again, good ? 'N' : 'Y', 79, start_time)) break;
    if (id.clear_rule == ClearRule::always || (id.clear_rule == ClearRule::after_good_pass && good))
      con.clear_window();
  }
  con.run().on_break = nullptr;
  write_closing_line(con, start_time, id.closing_line_end);
}

void beep(Console& con) { con.put(7); }
void flush_keyboard(Console& con) { con.flush_keyboard(); }

int run_main(int argc, char** argv, const MainBlock& main_block) {
  std::vector<std::string> args;
  if (auto done = take_command_line(argc, argv, args)) return *done;
  auto platform = make_linux_platform();
  if (std::string why = platform->cannot_show_screen(); !why.empty()) {
    std::fputs((why + "\n").c_str(), stderr);
    return 1;
  }
  Console con(*platform);
  return run_program(con, [&] { main_block(con, args); });
}

}  // namespace conkit
