// VORNSWAP's dialogue and pass: command line, help, options, the translation with
// its progress marks, and the write failures that end the program.
//
// The input is read a buffer at a time and translated by translate/translator.h,
// which puts the progress marks and the output's pieces where a byte-at-a-time
// reading puts them.
#include "translate/swap.h"

#include <charconv>

#include "conkit/filenames.h"
#include "conkit/interpreter.h"
#include "conkit/printer_port.h"
#include "conkit/questions.h"
#include "conkit/shell.h"
#include "conkit/textfile.h"
#include "translate/letters.h"
#include "translate/translator.h"

namespace vornswap {

using namespace conkit;

namespace {

// Translated text goes out in the pieces of DOS's own 4096-byte buffer, so that the
// first failed write of a file or a printer shows right after the progress mark where
// it showed on DOS; the file writer gathers them into larger writes.
constexpr std::size_t out_piece = 4096;

void write_help(Console& con) {
  con.writeln();
  write_help_heading(con, identity::vornswap);
  con.writeln(cat({"Faults: ", contact()}));
  con.writeln();
  con.writeln("Usage: VORNSWAP [inputFile] [outputFile]");
  con.writeln("   or: VORNSWAP ?");
  con.writeln();
  con.writeln("Converts Scandinavian characters of a text file.");
  con.writeln(cat({"The conversion is optionally from ", eight_bit_letters, " to ",
                   seven_bit_letters, ", vice versa, or none."}));
  for (std::string_view line : {
           "",
           "Formfeed <FF> can be replaced by four blank lines. Tabs can be replaced by",
           "blanks.",
           "",
           "Carriage return <CR> and linefeed <LF> are not translated, but the other",
           "control characters (except <TAB> <LF> <FF> <CR>), and the other, except the",
           "Scandinavian 8-bit characters, are replaced by symbols indicating their ascii",
           "code, e.g. <#0>.",
           "",
           "Ordinarily text files are terminated by ascii 26, but the user is given an",
           "option to bypass.",
           "",
           "Output can be directed to the screen by giving CON as the output file.",
       })
    con.writeln(line);
}

// Where the translated text goes, and what a failed write does: it ends the program.
class Output {
 public:
  Output(Console& con, std::string_view name) : con_(con), name_(name) {
    Text low = to_lower_ascii(name);
    kind_ = is_console_name(name) ? Kind::screen : low == "prn" ? Kind::printer : Kind::file;
  }
  bool screen() const { return kind_ == Kind::screen; }
  bool file() const { return kind_ == Kind::file; }

  // False (after the access report) when a file cannot be created.
  bool open(const InputFile& input) {
    if (kind_ == Kind::printer) {
      file_.set_checked(false);
      return file_.open_printer(printer_target()) == 0;
    }
    return kind_ != Kind::file || !open_output_file(con_, file_, name_, &input);
  }

  void write(std::string_view text) {
    if (text.empty()) return;
    if (kind_ == Kind::screen) return con_.write(text);
    if (file_.write(text) != 0) write_failed();
  }

  // 0, or the code of a failed close. What the writer counts as a failed write
  // (a full buffer that could not be written) ends the program as one.
  int close() {
    if (kind_ == Kind::screen) return 0;
    int code = file_.close();
    if (code != 0 && file_.failed_writing()) write_failed();
    return code;
  }

 private:
  [[noreturn]] void write_failed() {
    if (kind_ == Kind::printer) con_.write("Printer off line, bye\a\a\a");
    else con_.write(cat({"Device ", name_, " is not ready, bye"}));
    con_.writeln();
    end_program(Outcome::failed);
  }

  enum class Kind { screen, printer, file };
  Console& con_;
  Text name_;
  Kind kind_;
  TextWriter file_;
};

// A progress mark: its number and a blank. One comes every thousand characters,
// so it is written without building a text.
void write_mark(Console& con, int mark) {
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits - 1, mark).ptr;
  *end++ = ' ';
  con.write(std::string_view(digits, std::size_t(end - digits)));
}

}  // namespace

int ask_conversion_direction(Swap& swap) {
  Console& con = swap.con;
  for (;;) {
    con.writeln("Scandinavian conversion alternatives");
    con.writeln("  0 = No conversion");
    con.writeln(cat({"  1 = ", eight_bit_letters, " --> ", seven_bit_letters}));
    con.writeln(cat({"  2 = ", seven_bit_letters, " --> ", eight_bit_letters}));
    int d = ask_integer(con, {swap.start_time, &swap.integer_recall}, "CHOOSE DIRECTION", 1);
    if (d >= 0 && d <= 2) return d;
    beep(con);
  }
}

TranslationOptions ask_translation_options(Swap& swap) {
  Console& con = swap.con;
  TranslationOptions o;
  o.direction = ask_conversion_direction(swap);
  o.formfeed_to_blank_lines =
      ask_yes_no(con, "REPLACE FORMFEED <FF> BY FOUR BLANK LINES", 'N', 79, swap.start_time);
  o.tabs_to_blanks =
      ask_yes_no(con, "REPLACE TABS WITH BLANKS                 ", 'N', 79, swap.start_time);
  o.read_beyond_end_mark =
      ask_yes_no(con, "READ BEYOND ASCII 26                     ", 'N', 79, swap.start_time);
  if (o.tabs_to_blanks)
    o.blanks_per_tab = ask_integer_in_range(con, {swap.start_time, &swap.integer_recall},
                                            "HOW MANY BLANKS PER TAB             ", 0, 20, 1);
  return o;
}

std::int64_t translate_file(Swap& swap, std::string_view in_name, std::string_view out_name,
                            const TranslationOptions& options) {
  Console& con = swap.con;
  ByteReader in;
  auto in_path = host_path(in_name);
  in.open(in_path ? *in_path : std::string(in_name));
  in.set_between_buffers([&con] { con.working(); });

  Output out(con, out_name);
  if (!out.open(in)) {
    in.close();
    end_program(Outcome::failed);
  }
  bool marks = !out.screen();
  if (marks) con.write("Wait ");

  Translator translator(options, out_piece, marks);
  struct ToOutput : TranslationSink {
    Console& con;
    Output& out;
    ToOutput(Console& c, Output& o) : con(c), out(o) {}
    void write(std::string_view piece) override { out.write(piece); }
    void mark(int mark) override { write_mark(con, mark); }
  } sink(con, out);
  for (auto bytes = in.read_some(); !bytes.empty() && translator.feed(bytes, sink);
       bytes = in.read_some()) {
  }
  translator.finish(sink);

  if (out.screen()) con.writeln();
  in.close();
  if (!out.screen()) {
    int code = out.close();
    con.writeln();
    if (code != 0) report_close_failure(con, out_name);
  }
  return translator.count();
}

bool run_pass(Swap& swap) {
  Accepted in = ask_input_file(swap.con, input_form_swap, swap.names, swap.start_time);
  if (!in.ok) return false;
  Accepted out = ask_output_file(swap.con, OutputForm::swap, swap.names, in.name, swap.start_time);
  if (!out.ok) return false;
  TranslationOptions options = ask_translation_options(swap);
  std::int64_t count = translate_file(swap, in.name, out.name, options);
  if (!is_console_name(out.name) && to_lower_ascii(out.name) != "prn")
    report_file_ready(swap.con, out.name, count, ReadyForm::characters);
  return true;
}

void main_block(Console& con, const std::vector<std::string>& args) {
  install_error_interpreter(con);
  Swap swap{con, 0, {}, {}};
  swap.start_time = seconds_since_midnight(con);
  con.platform().break_off();
  CommandLine cl = read_command_line(args, ArgForm::skip_switches_input_output);
  if (cl.kind == CommandLine::help) {
    write_help(con);
    end_program(Outcome::done);
  }
  start_screen(con, identity::vornswap);
  swap.names.input_default = cl.input;
  swap.names.output_default = cl.output;
  run_passes(con, identity::vornswap, swap.start_time, [&] { return run_pass(swap); });
}

}  // namespace vornswap
