// A small program on the console kit for the end-to-end tests: the about header,
// a name, a yes/no question, an integer in a range, the AGAIN loop; "?" gives help,
// "/crash" a run-time error, "/wide" a screen of colours and glyphs.
#include <cstdlib>

#include "conkit/editor.h"
#include "conkit/ending.h"
#include "conkit/interpreter.h"
#include "conkit/questions.h"
#include "conkit/shell.h"

using namespace conkit;

namespace {

const Identity demo{"KIT demo", "0.1", "12-Dec-26", "AGAIN (from beginning)"};

void main_block(Console& con, const std::vector<std::string>& args) {
  bool interpreter = std::getenv("KITDEMO_INTERPRETER") != nullptr;
  if (interpreter) install_error_interpreter(con);
  double start_time = seconds_since_midnight(con);
  con.platform().break_off();
  CommandLine cl = read_command_line(args, ArgForm::skip_switches_input);
  if (cl.kind == CommandLine::help) {
    con.writeln();
    write_help_heading(con, demo);
    con.writeln("Usage: KITDEMO [name]");
    end_program(Outcome::done);
  }
  start_screen(con, demo);
  for (const auto& a : args)
    if (a == "/crash") raise_runtime_error(101);
  Text name_recall, initial = cl.input;
  run_passes(con, demo, start_time, [&] {
    EditResult r;
    do {
      r = EDREADLN_WITH_DEFAULT(con, "NAME? ", name_recall, initial, 79);
      initial.clear();
      if (r.abort) confirm_abort(con, start_time);
    } while (r.abort);
    if (!r.answer.empty()) name_recall = r.answer;
    bool colours = ask_yes_no(con, "COLOURS", 'N', 79, start_time);
    if (colours) {
      for (int bg = 0; bg < 8; ++bg) {
        con.set_colors(bg == 0 ? 15 : 0, bg);
        con.write("\xB0\xCD\x7F ");
      }
      con.set_colors(normal_fg, normal_bg);
      con.writeln();
    }
    int n = ask_integer_in_range(con, {start_time}, "LINES", 0, 1000, 3);
    for (int i = 1; i <= n; ++i) con.writeln("line " + integer_to_text(i) + " of " + r.answer);
    return !r.answer.empty();
  });
}

}  // namespace

int main(int argc, char** argv) { return run_main(argc, argv, main_block); }
