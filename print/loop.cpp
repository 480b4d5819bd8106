// The print loop: lines read, wrapped into segments behind the margin, shown, and
// sent to the printer one flushed, tested write per character, with the pauses for
// changing paper. (Its choices are noted in main.cpp.)
#include <algorithm>

#include "conkit/filenames.h"
#include "conkit/questions.h"
#include "conkit/shell.h"
#include "conkit/textfile.h"
#include "print/vorntype.h"

namespace vorntype {

using namespace conkit;

namespace {

constexpr int light_cyan = 11;
constexpr int starting_rows = 29999;  // so that the first line brings the rows question

bool is_page_marker(std::string_view line) {
  return line.find('\f') != std::string_view::npos ||
         to_upper_ascii(line).find(".PAGE") != std::string::npos;
}

// The software busy control of the LA50: waits until the printer is not busy;
// false when the user stopped with Ctrl-Y meanwhile.
bool wait_while_busy(Type& type) {
  for (;;) {
    std::uint8_t status = printer_status(type);
    if (check_ctrl_y(type.con)) return false;
    if (status & 0x80) return true;
  }
}

}  // namespace

std::uint8_t serial_letter_map(std::uint8_t c) {
  switch (c) {
    case 132: return 123;  // ä {
    case 134: return 125;  // å }
    case 148: return 124;  // ö |
    case 142: return 91;   // Ä [ as in the Swedish and Finnish 7-bit sets
    case 143: return 93;   // Å ]
    case 153: return 92;   // Ö \ .
    case 154: return 126;  // Ü ~
    case 129: return 126;  // ü ~
    case 130: return 101;  // é e
    case 144: return 69;   // É E
    default: return '#';
  }
}

PrintRule print_rule(std::string_view printer_letter) {
  if (printer_letter == "G") return PrintRule::serial_caret_blank;
  if (printer_letter == "B" || printer_letter == "D" || printer_letter == "H")
    return PrintRule::parallel;
  return PrintRule::serial;
}

Text printer_text(std::string_view segment, PrintRule rule) {
  Text out;
  for (char ch : segment) {
    auto c = std::uint8_t(ch);
    if (c < 32) append(out, '#');
    else if (rule == PrintRule::parallel || c < 128) append(out, ch);
    else append(out, char(serial_letter_map(c)));
    if (c == '^' && rule == PrintRule::serial_caret_blank) append(out, ' ');
  }
  return out;
}

// The title of a failed write's report: the output routine that met it.
std::string_view error_origin(PrintRule rule) {
  return rule == PrintRule::parallel ? "Error origin: program module kirjoita_diconix"
                                     : "Error origin: program module kirjoita_gabriele";
}

bool kirjoita(Type& type, bool to_printer, std::string_view segment, int delay, PrintRule rule) {
  Console& con = type.con;
  // The screen shows the segment as it is, control characters as their glyphs.
  con.set_colors(normal_fg, normal_bg);
  con.writeln(segment);
  if (!to_printer) return false;

  std::string_view title = error_origin(rule);
  Text text = printer_text(segment, rule);
  // A character whose write failed is not sent again: Return goes on with the next.
  for (const char& ch : text) {
    if (delay > 0) con.delay(delay);
    if (type.lpt.write(std::string_view(&ch, 1)) != 0 && printer_virhe(type, title)) return true;
  }
  if (type.lpt.write("\r\n") != 0) return printer_virhe(type, title);
  return false;
}

int ask_rows_per_page(Type& type, bool to_printer) {
  Console& con = type.con;
  int limit = to_printer ? 60 : 18;
  for (;;) {
    flush_keyboard(con);
    int rows = 0;
    while (rows == 0) {
      con.set_colors(light_cyan, normal_bg);
      rows = ask_integer_in_range(con, integer_question(type), "MAXIMUM NUMBER OF ROWS PER PAGE (-1 EXITS)", -1,
                                  9999, limit);
      con.set_colors(normal_fg, normal_bg);
    }
    if (rows <= limit) return rows;
    flush_keyboard(con);
    if (yes_no_question(type, cat({"MORE THAN ", decimal(limit), " ROWS, CONFIRM"}), 'Y')) return rows;
  }
}

bool check_ctrl_y(Console& con) {
  if (!con.key_waiting()) return false;
  if (con.read_key() != 25) return false;
  beep(con);
  con.writeln("CONTROLLED USER ABORT: CTRL Y PRESSED");
  return true;
}

void print_file(Type& type, const PassOptions& o) {
  Console& con = type.con;
  const bool prints = o.to_printer;
  const std::string_view letter = o.printer_letter;
  // With no printer chosen yet the text is only shown.
  const PrintRule rule = print_rule(letter);
  const bool may_print = prints && !letter.empty();

  TextReader in;
  auto path = host_path(o.file_name);
  in.open(path ? *path : std::string(o.file_name));
  in.set_between_buffers([&con] { con.working(); });

  int rows_since_pause = starting_rows, rows_per_page = 0;
  bool exit = false, abort = false;
  const Text margin(std::size_t(o.left_margin), ' ');
  const auto width = std::size_t(std::max(o.text_width, 1));

  while (!exit && !abort && !in.at_end()) {
    if (rows_since_pause >= rows_per_page) {
      rows_per_page = ask_rows_per_page(type, prints);
      if (rows_per_page == -1) {
        exit = true;
        break;
      }
      rows_since_pause = 0;
    }
    if ((exit = check_ctrl_y(con))) break;

    Text line = in.read_line();
    if (prints && letter == "L" && o.busy_control && !wait_while_busy(type)) {
      exit = true;
      break;
    }
    // Every printer pauses at a page marker, the Brother too.
    if (!letter.empty() && is_page_marker(line)) {
      // A page marker is neither shown, printed nor counted: only a pause.
      con.set_colors(light_cyan, normal_bg);
      con.writeln("Encountered .page break or formfeed");
      rows_per_page = ask_rows_per_page(type, prints);
      if (rows_per_page == -1) {
        exit = true;
        break;
      }
      rows_since_pause = 0;
      continue;
    }

    if (line.empty()) line.push_back(' ');  // an empty line prints as one blank
    std::size_t segments = (line.size() - 1) / width + 1;
    rows_since_pause += int(segments);
    for (std::size_t i = 0; i < segments && !abort; ++i) {
      Text segment = margin;
      append(segment, std::string_view(line).substr(i * width, width));
      abort = kirjoita(type, may_print, segment, o.delay, rule);
    }
    if (!abort && may_print && letter == "H" && type.double_spacing)
      write_untested(type.lpt, "\r\n");
  }
  in.close();

  if (may_print) {
    char model = letter[0];
    // The serial printers are initialised whatever ended the pass; nothing follows.
    if (model == 'G' || model == 'L') {
      (void)alustus(type, model);
    } else if (!abort && !alustus(type, model)) {
      write_untested(type.lpt, "\r\n");
    }
    // A printer that is a command prints a file as one job: a command that fails
    // once it has all of it is a failed write like any other.
    if (type.lpt.end_job() != 0 && !abort) abort = printer_virhe(type, error_origin(rule));
  }
  con.set_colors(highlight_fg, highlight_bg);
  con.write(cat({exit || abort ? "EXITED FILE " : "END OF FILE ", o.file_name}));
  con.set_colors(normal_fg, normal_bg);
  con.writeln();
}

}  // namespace vorntype
