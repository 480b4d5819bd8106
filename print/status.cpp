// What VORNTYPE does with the printer's status byte and with failed writes: the
// readiness rule, the report, the handler during printing, the stop, and the BIOS
// time-outs.
#include <utility>

#include "conkit/shell.h"
#include "print/vorntype.h"

namespace vorntype {

using namespace conkit;

namespace {

// The named bits of the status byte, in the order the report gives them.
struct StatusBit {
  std::uint8_t mask;
  std::string_view label;
};
constexpr StatusBit status_bits[] = {
    {0x80, "Not Busy/"}, {0x40, "Acknowledge/"}, {0x20, "Out of paper/"},
    {0x10, "Selected/"}, {0x08, "IO error/"},    {0x01, "TimeOut/"},
};

// A report line: highlighted, closed by a highlighted blank, then the normal pair.
void report_line(Console& con, std::string_view text) {
  con.set_colors(highlight_fg, highlight_bg);
  con.write(text);
  con.write(" ");
  con.set_colors(normal_fg, normal_bg);
  con.writeln();
}

constexpr std::uint8_t shortened_timeout = 3;

}  // namespace

std::uint8_t printer_status(Type& type) {
  type.con.delay(1000);
  return type.lpt.status();
}

bool printer_not_ready(std::uint8_t status) {
  return (status & 0x80) == 0 && (status & (0x10 | 0x08)) != 0;
}

void printer_report(Console& con, std::string_view title, int code) {
  // Only the low byte of a code is shown and decoded, as a status byte is.
  auto byte = std::uint8_t(code);
  con.set_colors(highlight_fg, highlight_bg);
  beep(con);
  report_line(con, title);
  report_line(con, cat({"Printer is not ready, Error number ", decimal(byte)}));
  Text decoding = "Error decoding: ";
  for (const StatusBit& bit : status_bits)
    if (byte & bit.mask) append(decoding, bit.label);
  report_line(con, decoding);
}

bool printer_virhe(Type& type, std::string_view title) {
  Console& con = type.con;
  std::uint8_t status = printer_status(type);
  con.set_colors(highlight_fg, highlight_bg);
  con.write(title);
  con.set_colors(normal_fg, normal_bg);
  con.writeln();
  printer_report(con, "Error during printing, program module printer_virhe", status);

  // Only a key pressed after the prompt counts.
  flush_keyboard(con);
  con.write("PRESS RETURN TO CONTINUE, ESC TO ABORT ");
  std::uint8_t key;
  for (;;) {
    key = con.read_key();
    if (key == 13 || key == 27) break;
    if (key == 0) (void)con.read_key();  // the scan code of an extended key
  }
  con.writeln();
  return key == 27;
}

void printer_stop(Type& type) {
  restore_timeouts(type);
  end_program(Outcome::failed);
}

void save_timeouts(Type& type) { type.saved_timeouts = type.lpt.timeouts; }

void shorten_timeouts(Type& type) { type.lpt.timeouts.fill(shortened_timeout); }

void restore_timeouts(Type& type) { type.lpt.timeouts = type.saved_timeouts; }

}  // namespace vorntype
