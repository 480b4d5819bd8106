// VORNTYPE, the printing program: a text file printed on one of five printers
// (Brother, Diconix 150, HP PaintJet on the parallel port; Gabriele 8008 and LA50
// serial printers reached through LPT1), with pauses for changing paper, and its
// own handling of a printer that is not ready or fails while printing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conkit/console.h"
#include "conkit/printer_port.h"
#include "conkit/prompts.h"
#include "conkit/questions.h"
#include "conkit/text.h"

namespace vorntype {

// The program's state for the run.
struct Type {
  Type(conkit::Console& console, conkit::Printer& printer) : con(console), lpt(printer) {}

  conkit::Console& con;
  conkit::Printer& lpt;  // LPT1, open for the whole run
  double start_time = 0;
  std::array<std::uint8_t, 4> saved_timeouts{};
  // Set by the HP PaintJet's spacings 150 and 200: an empty row after every line.
  bool double_spacing = false;

  // The dialogue's, kept across passes.
  conkit::FileNames names;
  char default_letter = 'D';
  conkit::Text printer_letter;  // "", or B, D, G, H, L
  int minimum_width = 10;
};

// How the program's own questions ask: its own editor, edit width 79, no recall
// shared between integer questions.
conkit::IntegerAsk integer_question(const Type& type);
bool yes_no_question(Type& type, std::string_view prompt, char default_letter);

// ---- Printer status and recovery ----

// The status byte of LPT1, after the one-second wait that every query makes.
std::uint8_t printer_status(Type& type);

// Not ready: busy, and selected or with an I/O error.
bool printer_not_ready(std::uint8_t status);

// The three report lines: the title, the code, and the names of its bits.
void printer_report(conkit::Console& con, std::string_view title, int code);

// After a failed write while printing: the report, then Return to go on or ESC to
// stop the file (true).
bool printer_virhe(Type& type, std::string_view title);

// Ends the program when a printer setting could not be sent.
[[noreturn]] void printer_stop(Type& type);

// The BIOS time-out bytes: kept at start, shortened to 3 for the run, put back at
// every end.
void save_timeouts(Type& type);
void shorten_timeouts(Type& type);
void restore_timeouts(Type& type);

// ---- Printer command sets ----
// Models are named by their printer letters: B(rother), D(iconix 150), G(abriele
// 8008), H(P PaintJet), L(A50).

// Initialises the printer: true when it failed (not ready, or the first bytes could
// not be sent), after the report. The HP PaintJet's also ends double spacing.
bool alustus(Type& type, char model);

// Sets a font (B: 1 to 3, D: 1 to 6, H: 1 to 3); a failed setting stops the program.
void aseta_font(Type& type, char model, int font);
// Sets a density (G, L: 10, 12 or 15 characters per inch).
void aseta_tiheys(Type& type, char model, int density);

// The menus: fonts (B, D, H), line spacing (D, H), density (G, L).
void valikko_font(Type& type, char model);
void valikko_rivivali(Type& type, char model);
void valikko_tiheys(Type& type, char model);

// Prints a sample of every font or density of the model.
void sample(Type& type, char model);

// The initialisation and the menus of a model, in their order: true when the
// initialisation failed.
bool set_up_printer(Type& type, char model);

// ---- The print loop ----

// The options of one pass.
struct PassOptions {
  conkit::Text file_name;  // as the input prompt accepted it
  bool to_printer = false;
  conkit::Text printer_letter;  // "" when no printer has been chosen yet
  int text_width = 80;          // at least 1
  int left_margin = 0;
  int delay = 0;  // ms before each character sent
  bool busy_control = false;  // the LA50's software busy control
};

// Shows the file and, when the pass prints, prints it: lines wrapped at the text
// width behind the margin, pauses for paper every page and at page markers, Ctrl-Y
// to stop; then the printer initialised again and how the file ended.
void print_file(Type& type, const PassOptions& options);

// The rows question: rows per page, or -1 to stop printing.
int ask_rows_per_page(Type& type, bool to_printer);

// True (after its message) when the key waiting is Ctrl-Y; another key is dropped.
bool check_ctrl_y(conkit::Console& con);

// How a model's printer gets its text: parallel printers all 8-bit characters;
// serial ones 7-bit, the Scandinavian letters by the national 7-bit codes, and the
// Gabriele a blank after every "^" (its daisy wheel would put the next character
// on top of it).
enum class PrintRule { parallel, serial, serial_caret_blank };
PrintRule print_rule(std::string_view printer_letter);
conkit::Text printer_text(std::string_view segment, PrintRule rule);
std::uint8_t serial_letter_map(std::uint8_t c);

// Shows a segment and sends it with the rule: true when the user stopped the file
// at a failed write.
bool kirjoita(Type& type, bool to_printer, std::string_view segment, int delay, PrintRule rule);

// ---- The dialogue ----

// The program on this process's LPT1.
void main_block(conkit::Console& con, const std::vector<std::string>& args);
// The program on the printer lpt: start-up, passes, end.
void run_vorntype(conkit::Console& con, conkit::Printer& lpt, const std::vector<std::string>& args);

// The printer choice with the model's instructions, initialisation and menus: true
// when the initialisation failed.
bool choose_printer(Type& type);

// One pass: true when it got past its file prompt.
bool run_pass(Type& type);

}  // namespace vorntype
