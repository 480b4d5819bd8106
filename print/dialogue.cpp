// VORNTYPE's dialogue: start-up, command line, help and usage, the printer choice
// with its instructions, the questions of a pass, and the end.
//
// The BIOS time-outs are put back at every end, a confirmed abort and a run-time
// error included: nothing is lost by it, and the next program finds them as they
// were.
#include "conkit/filenames.h"
#include "conkit/questions.h"
#include "conkit/shell.h"
#include "print/vorntype.h"

namespace vorntype {

using namespace conkit;

namespace {

// One identity serves the usage and help titles, the about header, the working window and the
// passes.
const Identity& id = identity::vorntype;

// Shown for a usage request after the window is cleared, with the title above it.
void write_usage(Console& con) {
  con.writeln();
  con.writeln(title_line(id));
  con.writeln();
  con.writeln("Usage: VORNTYPE [FileName]");
  con.writeln("  or");
  con.writeln("       VORNTYPE ?");
}

// Written after the window is cleared; the run then ends.
void write_help(Console& con) {
  con.writeln();
  con.writeln(title_line(id));
  for (std::string_view line : {
           "",
           "Prints text files. You have a choice of five printers: three parallel printers",
           "(Brother, Diconix, HP PaintJet), and two serial printers (Gabriele 8008, LA50).",
           "You will be presented with a list of choices by the program.",
           "",
           "The program can handle discontinuous paper. Before printing, you are asked for",
           "the number of lines you want to print at one go. Then there is a pause (which",
           "you can use for changing paper). A pause is also caused by a formfeed character",
           "<FF> or the text .PAGE on any line. (This is the same system as used by the",
           "author's VORNLEAF program.) The line with .PAGE or linefeed on it, is not",
           "printed out.  -  Printing can be aborted by pressing CTRL Y.",
           "",
           "The text sent to the printer will be echoed on the screen.",
           "",
           "The program has its own error handler to cover the most common printer offline",
           "situations. If the offline condition arises while the printing is taking place,",
           "it takes awhile (up to one minute) before the handler can take over.",
           "",
           "Before using a serial printer you must first have configured your system. See",
           "your MS-DOS and/or Owner's manual for details. (Zenith laptop owners should",
           "look at mode and configur commands.)",
       })
    con.writeln(line);
}

// What the user must have done before a model can print.
struct Instructions {
  // The upper-case letter that choose_printer compares with the first character of the answer.
  char model;
  std::vector<std::string_view> lines;
};
// choose_printer searches this table for the row whose letter matches the answer; the printer menu
// itself is written separately.
const Instructions instructions[] = {
    {'B',
     {"As Brother is considered a parallel printer,", "it must be attached to the printer port.",
      "This program uses Brother IBM-compatible Mode (II).",
      "Therefore, dip switch SW2-2 must be set OFF."}},
    {'D',
     {"As Diconix is a parallel printer, it must be attached to the printer port.",
      "This program uses Diconix 150 EPSON Mode.",
      "Therefore, emulation dip switch 6 must be set on."}},
    {'G',
     {"As Gabriele 8008 is a serial printer, it must be attached to the RS232C port.",
      "LPT must redirected to CON. If you have not done it, do it as follows in MsDos:",
      "  mode com1:4800,e,7,2", "  mode lpt1:=com1:", "and print something with the print command.",
      "Or use PRSETUP.BAT and PRINT PRSAMPLE.TXT, if you have them,", "and then try VORNTYPE again."}},
    {'H', {"As HP PaintJet is considered a parallel printer,", "it must be attached to the printer port."}},
    {'L',
     {"As Digital's LA50 is a serial printer, it must be attached to the RS232C port.",
      "LPT must redirected to CON.", "If you have not done it, do it e.g. as follows in MsDos:",
      "  mode com2:4800,n,8,1", "  mode lpt1:=com2:", "and then try VORNTYPE program again."}},
};

}  // namespace

// Every number question in VORNTYPE uses the run's start time, no recall text and the edreadln
// editor.
IntegerAsk integer_question(const Type& type) {
  return {type.start_time, nullptr, EditorName::edreadln};
}

// Yes/no questions use a 79-character field and the same editor.
bool yes_no_question(Type& type, std::string_view prompt, char default_letter) {
  return ask_yes_no(type.con, prompt, default_letter, 79, type.start_time, EditorName::edreadln);
}

bool choose_printer(Type& type) {
  Console& con = type.con;
  // After an unknown letter and a beep, the whole menu is written again.
  for (;;) {
    for (std::string_view line :
         {"PRINTERS:", " B(rother)", " D(iconix)", " G(abriele 8008)", " H(P PaintJet)", " L(A50)"})
      con.writeln(line);
    EditResult r;
    // An abort key leads to confirm_abort; when that returns, the same prompt is asked again.
    for (;;) {
      r = EDREADLN(con, cat({"SELECT (RETURN=", std::string(1, type.default_letter), ")? "}), "", 79,
                   EditorName::edreadln);
      if (!r.abort) break;
      confirm_abort(con, type.start_time);
    }
    // Because the answer is upper-cased and only its first character is compared, "h" or "hp" both
    // select the HP.
    Text answer = to_upper_ascii(r.answer);
    if (answer.empty()) answer.push_back(type.default_letter);
    // The first character is offered next time, a letter that is no printer too.
    type.default_letter = answer[0];
    for (const Instructions& m : instructions) {
      if (m.model != answer[0]) continue;
      type.printer_letter = Text(1, m.model);
      for (std::string_view line : m.lines) con.writeln(line);
      // set_up_printer returns true when the printer could not be initialised, and run_pass then
      // ends the program.
      return set_up_printer(type, m.model);
    }
    beep(con);
  }
}

bool run_pass(Type& type) {
  Console& con = type.con;
  // Returns false when no file was accepted, and the pass asks nothing more.
  Accepted in = ask_input_file(con, input_form, type.names, type.start_time);
  if (!in.ok) return false;

  PassOptions o;
  o.file_name = in.name;
  o.to_printer = yes_no_question(type, "TO PRINTER", 'Y');
  if (o.to_printer && choose_printer(type)) {
    // The printer cannot print: the passes end here.
    con.writeln();
    restore_timeouts(type);
    write_closing_line(con, type.start_time, false);
    end_program(Outcome::failed);
  }
  o.left_margin = ask_integer_in_range(con, integer_question(type), "LEFT MARGIN", 0, 20, 0);
  // The margin and at least one character of text fit in the width.
  if (o.left_margin >= type.minimum_width) type.minimum_width = o.left_margin + 1;
  int width = ask_integer_in_range(con, integer_question(type), "MAXIMUM WIDTH OF TEXT BEFORE WRAPPING",
                                   type.minimum_width, 132, 80);
  // The width asked includes the margin: 80 with a margin of 5 leaves 75 characters of text.
  o.text_width = width - o.left_margin;
  o.delay = ask_integer_in_range(con, integer_question(type), "DELAY BETWEEN CHARACTERS IN MILLISECONDS", 0, 1000, 0);
  // This is the letter chosen in this pass or an earlier one; a pass not sent to the printer keeps
  // the last letter.
  o.printer_letter = type.printer_letter;
  // Asked whenever the LA50 is the printer of the run, even for a pass that only shows.
  if (type.printer_letter == "L") o.busy_control = yes_no_question(type, "SOFTWARE BUSY CONTROL", 'N');
  print_file(type, o);
  return true;
}

void run_vorntype(Console& con, Printer& lpt, const std::vector<std::string>& args) {
  Type type(con, lpt);
  type.start_time = seconds_since_midnight(con);
  con.set_text_mode();
  con.set_colors(normal_fg, normal_bg);
  // Saved before the try block, so both restore paths below have values to put back.
  save_timeouts(type);
  try {
    CommandLine cl = read_command_line(args, ArgForm::single_name);
    // Help or usage clears the window, writes its text and ends through end_program, inside the
    // try block.
    if (cl.kind != CommandLine::names) {
      con.clear_window();
      if (cl.kind == CommandLine::help) write_help(con);
      else write_usage(con);
      end_program(Outcome::done);
    }
    type.names.input_default = cl.input;
    show_about_header(con, id);
    set_working_window(con, id);
    con.platform().break_off();
    // The time-outs are shortened only after the command line has asked for a real run.
    shorten_timeouts(type);

    run_passes(con, id, type.start_time, [&] { return run_pass(type); });
  } catch (const ProgramEnd&) {
    restore_timeouts(type);
    throw;
  }
  restore_timeouts(type);
}

void main_block(Console& con, const std::vector<std::string>& args) {
  // LPT1 is open for the whole run.
  PrinterPort lpt;
  // The port is opened once, before the dialogue, and stays open through every pass.
  lpt.open();
  run_vorntype(con, lpt, args);
}

}  // namespace vorntype
