// The program shell: start-up, the about header, the working window, the passes
// with their AGAIN question, the closing line, and the clock texts it shows.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conkit/console.h"
#include "conkit/text.h"

namespace conkit {

// Colour pairs: normal yellow on black; highlight black on green.
inline constexpr int normal_fg = 14, normal_bg = 0;
inline constexpr int highlight_fg = 0, highlight_bg = 2;

// What the passes do to the working window before the next pass.
enum class ClearRule {
  never,            // continue below the last output
  after_good_pass,  // clear when the pass got past its file prompt
  always,
};

// A program's identity: the texts of its about header and its pass loop.
struct Identity {
  std::string_view title, version, date, again;
  int maker_lines = 3;                     // rows of maker lines under the title row
  int window_top = 6;                      // first row of the working window
  bool closing_line_end = false;           // whether the closing line ends its line
  ClearRule clear_rule = ClearRule::never;
  std::string_view last_header_row = {};   // 80 characters; empty for the double line
};

// The six programs of the suite.
namespace identity {
extern const Identity vorntype, vornswap, vorncrop, vornseg, vornleaf, vornspan;
}

// The maker's texts: the maker text of the title row, the maker lines, and where
// faults are reported (a build setting).
std::string_view maker_text();
std::vector<Text> maker_lines(int count);
std::string_view contact();

// Command-line rules of the suite.
enum class ArgForm {
  single_name,                 // "?" gives help, else the input name; more gives usage
  input_and_output,            // "?" gives help; one or two names; more gives usage
  skip_switches_input,         // "/" switches skipped; the first other is the input
  skip_switches_input_output,  // the same, the second other is the output
};
struct CommandLine {
  enum Kind { names, help, usage } kind = names;
  Text input, output;
};
// args are the arguments after the program's name, as the system gives them.
CommandLine read_command_line(const std::vector<std::string>& args, ArgForm form);

// The clock.
double seconds_since_midnight(Console& con);
Text date_text(Console& con);
Text time_text(Console& con);
void show_date_time(Console& con);
void show_elapsed(Console& con, double start_time);
void write_closing_line(Console& con, double start_time, bool end_line);

// Start-up: text mode, normal colours, about header, working window.
void start_screen(Console& con, const Identity& id);
void show_about_header(Console& con, const Identity& id);
void set_working_window(Console& con, const Identity& id);
void write_help_heading(Console& con, const Identity& id);
// The title line of a help text, and the answer to --version: "VORN page SPAN (Ver 1.8)".
Text title_line(const Identity& id);

// Runs passes until the AGAIN question is answered No; then the closing line.
// A pass returns whether it got past its file prompts.
void run_passes(Console& con, const Identity& id, double start_time,
                const std::function<bool()>& pass);

void beep(Console& con);
void flush_keyboard(Console& con);

// A program's main block, run on this process's terminal or teletype.
using MainBlock = std::function<void(Console&, const std::vector<std::string>& args)>;
int run_main(int argc, char** argv, const MainBlock& main_block);

}  // namespace conkit
