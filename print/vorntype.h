// VORNTYPE, the printing program: a text file printed on one of five printers
// (Brother, Diconix 150, HP PaintJet on the parallel port; Gabriele 8008 and LA50
// serial printers reached through LPT1), with pauses for changing paper, and its
// own handling of a printer that is not ready or fails while printing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "conkit/console.h"
#include "conkit/printer_port.h"
#include "conkit/prompts.h"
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

}  // namespace vorntype
