// VORNSPAN's main block: command line, help and usage, start-up and the passes.
#include "conkit/prompts.h"
#include "conkit/shell.h"
#include "pagelen/span.h"

namespace vornspan {

using namespace conkit;

namespace {

// Shown alone for a usage request and also inside the help text, so it opens with its own blank
// line.
void write_usage(Console& con) {
  con.writeln();
  con.writeln("Usage: VORNSPAN [FileName]");
  con.writeln("         or");
  con.writeln("       VORNSPAN ?");
}

// The help goes to standard output, so it can be redirected.
[[noreturn]] void show_help(Console& con) {
  // The screen is put into text mode, normal colours and a clear window first; only then does
  // output move to standard output, where all the help lines go.
  con.set_text_mode();
  con.set_colors(normal_fg, normal_bg);
  con.clear_window();
  con.use_standard_output();
  con.writeln();
  con.writeln(title_line(identity::vornspan));
  write_usage(con);
  con.writeln();
  con.writeln("VORNSPAN is a companion program to VORNTYPE and VORNLEAF. VORNSPAN tells you");
  con.writeln("the number of rows, and the maximum width of each page of a text file, when");
  con.writeln("the page break is formfeed <FF> or the marker .PAGE");
  con.writeln();
  con.writeln("The marker (<FF> and .page) rows are not included in the page length.");
  end_program(Outcome::done);
}

}  // namespace

void main_block(Console& con, const std::vector<std::string>& args) {
  // Read before any other step and handed to the passes.
  double start_time = seconds_since_midnight(con);
  con.platform().break_off();
  CommandLine cl = read_command_line(args, ArgForm::single_name);
  if (cl.kind == CommandLine::help) show_help(con);
  if (cl.kind == CommandLine::usage) {
    write_usage(con);
    end_program(Outcome::done);
  }
  // Help and usage have already ended the program, so the screen is set up only for a real run.
  start_screen(con, identity::vornspan);

  FileNames names;
  names.input_default = cl.input;
  run_passes(con, identity::vornspan, start_time, [&] {
    Accepted in = ask_input_file(con, input_form, names, start_time);
    // A report is made only for an accepted file, and the lambda returns that same flag.
    if (in.ok) page_length_report(con, in.name);
    return in.ok;
  });
}

}  // namespace vornspan
