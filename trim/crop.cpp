// VORNCROP's dialogue and pass: command line, help, the instructions screen, the
// options, the copy of the file line by line with its messages, and the ends of a
// pass that cannot open or close its output.
#include <cstdio>
#include <cstring>

#include "conkit/dosfs.h"
#include "conkit/filenames.h"
#include "conkit/interpreter.h"
#include "conkit/linebatch.h"
#include "conkit/printer_port.h"
#include "conkit/questions.h"
#include "conkit/shell.h"
#include "conkit/textfile.h"
#include "trim/crop.h"

namespace vorncrop {

using namespace conkit;

namespace {

void write_usage(Console& con) {
  con.writeln();
  con.writeln("Usage: VORNCROP [InputFileName] [OutputFileName]");
  con.writeln("   or: VORNCROP ?");
}

void write_help(Console& con) {
  con.writeln();
  con.writeln(title_line(identity::vorncrop));
  write_usage(con);
  con.writeln();
  con.writeln("Extracts columns, adds margins, pads or trims a text file.");
  con.writeln("More (optional) instructions within the program.");
}

// Written for every line that runs past 255 characters, also when the output is a
// file: the line's number tells where.
void write_overflow(Console& con, std::int64_t row) {
  char text[64];
  std::snprintf(text, sizeof text, "MAX ROW LENTGH %3d EXCEEDED ON LINE %lld", int(max_text),
                static_cast<long long>(row));
  con.writeln(text);
}

// Where the lines go: the screen, the printer port (PRN, LPT1), another device, or
// a file. Lines for a file are made in place in a batch (see conkit/linebatch.h).
class Output {
 public:
  Output(Console& con, std::string_view name) : con_(con), name_(name), kind_(kind_of(name)) {}

  bool screen() const { return kind_ == Kind::screen; }

  // Opens the output; a failure ends the program after its report, the input closed.
  void open(TextReader& input) {
    if (kind_ == Kind::screen) return;
    file_.set_checked(false);
    auto path = host_path(name_);
    int code = kind_ == Kind::printer ? file_.open_printer(printer_target())
               : !path                ? doserr::path_not_found
               : kind_ == Kind::device ? file_.open_device(*path)
                                       : file_.open(*path, &input);
    if (code == 0) {
      file_.set_checked(true);  // a failed write is a run-time error
      batch_.begin(file_);
      return;
    }
    if (file_.is_the_input()) {
      // The name has become the input since it was checked (a link made meanwhile):
      // the input is left as it is.
      con_.writeln(cat({"DUPLICATE NAME ", name_}));
      beep(con_);
    } else {
      report_access_denied(con_, name_);
    }
    input.close();
    end_program(Outcome::failed);
  }

  // Where the lines are made (see LineBatch::Cursor); a line for the screen is made
  // there as well, and goes from there.
  LineBatch& lines() { return batch_; }

  // Closes a written output: a block that could not be written is a failed write
  // (a run-time error); only the last partial block lost is a failed close.
  void close() {
    if (screen()) return;
    int code = batch_.close();
    if (code == 0) return;
    if (file_.failed_writing()) raise_runtime_error(code);
    report_close_failure(con_, name_);
  }

 private:
  enum class Kind { screen, printer, device, file };
  static Kind kind_of(std::string_view name) {
    Text low = to_lower_ascii(name);
    return is_console_name(name)           ? Kind::screen
           : low == "prn" || low == "lpt1" ? Kind::printer
           : is_device_name(name)          ? Kind::device
                                           : Kind::file;
  }
  Console& con_;
  Text name_;
  Kind kind_;
  TextWriter file_;
  LineBatch batch_{kind_ == Kind::printer};  // after the writer: it goes first
};

}  // namespace

void show_instructions(Crop& crop) {
  Console& con = crop.con;
  if (!ask_yes_no(con, "INSTRUCTIONS", 'N', 79, crop.start_time)) return;
  con.clear_window();
  for (std::string_view line : {
           "  VORN CROPper can be used 1) to extract a range of columns from a TEXT-file,",
           "2) to add a left margin to a file, and 3) either trim or pad the right end of",
           "each row of the input file.",
           "  The output can be directed to a file or to the screen by replying con when",
           "the program inquires the output file name.",
           "  You can experiment with vorncrop quite safely, because the input file remains",
           "unchanged.",
           "  If output is directed to the screen, and the padding option has been chosen,",
       })
    con.writeln(line);
  con.writeln("then \x7f is used to represent the padding blanks.");
  con.gotoxy(1, 19);
  con.write("TO CONTINUE: PRESS RETURN ");
  con.read_line();
  con.clear_window();
}

TrimOptions ask_trim_options(Crop& crop) {
  Console& con = crop.con;
  IntegerAsk how{crop.start_time, nullptr};  // no recall: Up only rings the bell
  TrimOptions o;
  o.left_margin = ask_integer_in_range(con, how, "WIDTH OF NEW LEFT MARGIN", 0, 40, 0);
  o.first_column = ask_integer_in_range(con, how, "OLD FIRST COLUMN", 1, 255, 1);
  o.last_column = ask_integer_in_range(con, how, "OLD LAST COLUMN ", o.first_column, 255, 74);
  o.pad_right = !ask_yes_no(con, "TRIM (ELSE PAD) RIGHT MARGIN", 'Y', 79, crop.start_time);
  return o;
}

std::int64_t trim_file(Crop& crop, std::string_view in_name, std::string_view out_name,
                       const TrimOptions& options) {
  Console& con = crop.con;
  TextReader in;
  auto in_path = host_path(in_name);
  in.open(in_path ? *in_path : std::string(in_name));
  in.set_page_hints(false);
  in.set_between_buffers([&con] { con.working(); });

  Output out(con, out_name);
  out.open(in);
  const bool screen = out.screen();
  const char pad = screen ? screen_pad_char : file_pad_char;

  std::int64_t rows = 0;
  bool stopped = false;
  LineBatch& lines = out.lines();
  LineBatch::Cursor at = lines.cursor();
  // The loop is made part of the scan (the compiler would leave it a call of its own).
  lines.make_lines(at, [&] {
    in.scan_lines([&](std::string_view line, bool) __attribute__((always_inline)) {
      ++rows;
      CroppedLine c = crop_line(line, options, pad, at.at, line_reach);
      if (c.refused) {
        write_overflow(con, rows);
        beep(con);
        stopped = true;
        return false;
      }
      for (int k = 0; k < c.overflows; ++k) write_overflow(con, rows);
      if (screen)
        con.writeln(std::string_view(at.at, c.length));
      else
        lines.end_line(at, c.length);
      return true;
    });
  });
  if (!stopped && screen) con.writeln();

  in.close();
  out.close();
  return rows;
}

bool run_pass(Crop& crop) {
  Console& con = crop.con;
  Accepted in = ask_input_file(con, input_form_crop, crop.names, crop.start_time, crop.in_name);
  crop.in_name = in.name;
  if (!in.ok) return false;  // a name from the command line for the output stays
  Accepted out =
      ask_output_file(con, OutputForm::crop, crop.names, crop.in_name, crop.start_time, crop.out_name);
  crop.out_name = out.name;
  if (!out.ok) return false;  // both names are empty now

  TrimOptions options = ask_trim_options(crop);
  bool screen = is_console_name(out.name);
  if (!screen) con.writeln("Wait ...");
  std::int64_t rows = trim_file(crop, crop.in_name, crop.out_name, options);
  if (!screen) report_file_ready(con, crop.out_name, rows, ReadyForm::rows);
  crop.in_name.clear();
  crop.out_name.clear();
  return true;
}

void main_block(Console& con, const std::vector<std::string>& args) {
  install_error_interpreter(con);
  Crop crop{con, 0, {}, {}, {}};
  crop.start_time = seconds_since_midnight(con);
  con.platform().break_off();
  CommandLine cl = read_command_line(args, ArgForm::input_and_output);
  if (cl.kind == CommandLine::help) {
    write_help(con);
    end_program(Outcome::done);
  }
  if (cl.kind == CommandLine::usage) {
    write_usage(con);
    end_program(Outcome::done);
  }
  crop.in_name = cl.input;
  crop.out_name = cl.output;
  start_screen(con, identity::vorncrop);
  if (crop.in_name.empty()) show_instructions(crop);
  run_passes(con, identity::vorncrop, crop.start_time, [&] { return run_pass(crop); });
}

}  // namespace vorncrop
