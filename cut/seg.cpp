// VORNSEG's dialogue and pass: command line, instructions, options, the cutting
// and the cutfile reports.
//
// Counts of lines and rows are 64-bit: a wrapped cutfile may hold more rows than a
// 16-bit count could show.
#include "cut/seg.h"

#include <algorithm>

#include "conkit/editor.h"
#include "conkit/filenames.h"
#include "conkit/linebatch.h"
#include "conkit/questions.h"
#include "conkit/shell.h"
#include "cut/cutfile.h"

namespace vornseg {

using namespace conkit;

namespace {

void write_help(Console& con) {
  for (std::string_view line : {
           "",
           "VORNSEG (Ver 1.9)",
           "Divides a text file into a number of smaller text files with a constant number",
           "of rows in each of the new files.",
           "More (optional) instructions within the program.",
           "",
           "Usage: VORNSEG [inputFile]",
           "",
           "   or: VORNSEG ?",
       })
    con.writeln(line);
}

}  // namespace

void show_instructions(Seg& seg) {
  Console& con = seg.con;
  if (!ask_yes_no(con, "INSTRUCTIONS", 'N', 79, seg.start_time)) return;
  con.clear_window();
  for (std::string_view line : {
           "   Vornseg can be used to divide normal text files into several smaller parts",
           "(called cutfiles). Smaller cutfiles a more manageable e.g. in transferring",
           "data trough computer nets. Another use is managing text files which originally",
           "are too large for (some) editors.  The program also trims the files, i.e.",
           "drops trailing blanks and special characters from each line.",
           "   The program contains several options and asks for them. The new cutfiles",
           "are named after the original file by inserting a serial number of three digits",
           "as the extension. Thus e.g. test.txt divided in two would produce test.001 and",
           "test.002. The user is asked for the number of rows per each cutfile, and the",
           "program makes as many cutfiles as is needed to divide the whole original input",
           "file. Output is echoed to the screen.",
           "   Blank lines can be omitted or included. Any line containing only blank or",
           "special (ASCII<32) characters is considered blank.",
           "   The user is also asked for the maximum number of characters on any line",
           "(maximum width of cutfiles), and whether overflowing lines are to be wrapped",
           "(if not, they are truncated).",
       })
    con.writeln(line);
  con.gotoxy(1, 19);
  // The answer only waits for the user; the characters draw a Return key.
  if (EDREADLN(con, "TO CONTINUE: PRESS \xAE\xCD\xBC ", "", 79).abort)
    confirm_abort(con, seg.start_time);
  con.clear_window();
}

CutOptions cut_options(Seg& seg) {
  Console& con = seg.con;
  IntegerAsk ask{seg.start_time, &seg.integer_recall};
  CutOptions o;
  o.deletion_query = ask_yes_no(con, "DELETION QUERY ON OLD CUTFILES", 'N', 79, seg.start_time);
  o.omit_blank = ask_yes_no(con, "OMIT BLANK LINES", 'N', 79, seg.start_time);
  o.rows_per_cutfile = ask_integer_in_range(con, ask, "NUMBER OF ROWS PER CUTFILE", 1, 32767, 50);
  o.max_width = ask_integer_in_range(con, ask, "MAXIMUM WIDTH             ", 1, 255, 79);
  o.wrap = ask_yes_no(con, "WRAP", 'Y', 79, seg.start_time);
  return o;
}

std::size_t trimmed_length(std::string_view line) { return visible_end(line, false); }

void cut_file(Seg& seg, std::string_view in_name, TextReader& in, const CutOptions& options) {
  Console& con = seg.con;
  const cutfile::Form form;
  const auto width = std::size_t(options.max_width);
  // The rows are made in a batch that goes to the cutfile in whole blocks, and to the
  // screen in large pieces: the echo of a large file costs little that way.
  TextWriter file;
  LineBatch rows;  // after the file: on an abort it goes to the file first
  rows.set_show([&con](std::string_view text) { con.write(text); });
  // A row of up to `most` characters is copied as `most` characters wherever they
  // may be read, and only the row's part is kept: a copy of the same size for
  // every row has its branches always foreseen, where rows of lengths at random
  // would miss them half the time.
  const std::size_t most = std::min<std::size_t>(width, 128);
  LineBatch::Cursor at{};  // where the rows of a cutfile are made
  auto write_row = [&](std::string_view text, std::size_t readable) {
    bool fixed = text.size() <= most && readable >= most;
    copy_short(at.at, text.data(), fixed ? most : text.size());
    rows.end_line(at, text.size());
  };
  for (int serial = 1;; ++serial) {
    cutfile::OldCheck check = cutfile::check_old_cutfile(
        con, form, in_name, serial, options.deletion_query, in, seg.start_time);
    if (check.stop != cutfile::Stop::none) return;
    if (!cutfile::create_cutfile(con, form, file, check.name, serial, in)) return;

    rows.begin(file);
    at = rows.cursor();
    // Between buffers the screen gets the rows the batch has taken in (it takes them
    // when a block goes over).
    in.set_between_buffers([&] {
      rows.show();
      con.working();
    });
    std::int64_t line_count = 0, row_count = 0;
    bool full = false;  // the cutfile was filled; the input may hold more
    // Made part of the scan's loop: the compiler would leave it a call of its own (the
    // scan calls it from two places), and a call per line cost a sixth of the work.
    rows.make_lines(at, [&] {
      in.scan_lines([&](std::string_view line, bool) __attribute__((always_inline)) {
        std::size_t v = trimmed_length(line);
        if (!options.wrap) v = std::min(v, width);
        if (v == 0 && options.omit_blank) return true;
        // A wrapped line breaks after every max_width characters.
        std::size_t k = 0;
        for (; v - k > width; k += width) {
          write_row(line.substr(k, width), line_reach - k);
          ++row_count;
        }
        write_row(line.substr(k, v - k), line_reach - k);
        ++line_count;
        ++row_count;
        full = line_count >= options.rows_per_cutfile;
        return !full;
      });
    });
    in.set_between_buffers([&con] { con.working(); });

    cutfile::close_cutfile(con, file, check.name, &rows);
    report_file_ready(con, check.name, row_count, ReadyForm::cutfile);
    if (!full) return;
  }
}

bool run_pass(Seg& seg) {
  Accepted in = ask_input_file(seg.con, input_form, seg.names, seg.start_time);
  if (!in.ok) return false;
  CutOptions options = cut_options(seg);
  TextReader input;
  auto path = host_path(in.name);
  input.open(path ? *path : std::string(in.name));
  input.set_page_hints(false);
  input.set_between_buffers([&con = seg.con] { con.working(); });
  cut_file(seg, in.name, input, options);
  input.close();
  return true;
}

void main_block(Console& con, const std::vector<std::string>& args) {
  Seg seg{con, 0, {}, {}};
  seg.start_time = seconds_since_midnight(con);
  con.platform().break_off();
  CommandLine cl = read_command_line(args, ArgForm::skip_switches_input);
  if (cl.kind == CommandLine::help) {
    write_help(con);
    end_program(Outcome::done);
  }
  start_screen(con, identity::vornseg);
  show_instructions(seg);
  seg.names.input_default = cl.input;
  run_passes(con, identity::vornseg, seg.start_time, [&] { return run_pass(seg); });
}

}  // namespace vornseg
