// The page-length report: the scan of the file, the table rows, the pause, the summary.
#include <cstdio>

#include "conkit/filenames.h"
#include "conkit/shell.h"
#include "conkit/textfile.h"
#include "pagelen/span.h"

namespace vornspan {

using namespace conkit;

namespace {

// Widths are of lines as read: at most 255 characters, so 255 may stand for more.
constexpr std::int64_t widest_line = 255;

Text or_more(std::int64_t width) { return width == widest_line ? " or more" : ""; }

// Closes the open page and keeps it if it is the longest or widest so far.
void close_page(Console& con, Counters& c, std::int64_t closing_line) {
  std::int64_t rows = report_page_row(con, c, closing_line);
  if (rows > c.longest_rows) c.longest_page = c.page_number, c.longest_rows = rows;
  if (c.page_width > c.widest_width) c.widest_page = c.page_number, c.widest_width = c.page_width;
  c.page_width = 0;
}

}  // namespace

bool is_page_marker(std::string_view line) {
  line = line.substr(0, max_text);
  if (line.find('\f') != std::string_view::npos) return true;
  for (std::size_t dot = line.find('.'); dot != std::string_view::npos; dot = line.find('.', dot + 1)) {
    std::string_view word = line.substr(dot + 1, 4);
    if (word.size() == 4 && (word[0] | 0x20) == 'p' && (word[1] | 0x20) == 'a' &&
        (word[2] | 0x20) == 'g' && (word[3] | 0x20) == 'e')
      return true;
  }
  return false;
}

void write_report_header(Console& con) {
  con.clear_window();
  con.writeln("PAGE NRO   NRO OF ROWS   CUMULATIVE   MAXIMUM WIDTH");
}

void pause_report(Console& con, int& screen_rows, bool& stop) {
  stop = false;
  if (++screen_rows <= 16) return;
  flush_keyboard(con);
  con.write("PRESS \xAE\xCD\xBC TO CONTINUE, ESC TO EXIT ");
  std::uint8_t k;
  for (;;) {
    k = con.read_key();
    if (k == 13 || k == 27) break;
    if (k == 0) con.read_key();  // an extended key's scan code is no answer either
  }
  con.writeln();
  if (k == 27) {
    stop = true;
    return;
  }
  screen_rows = 0;
  write_report_header(con);
}

std::int64_t report_page_row(Console& con, Counters& c, std::int64_t closing_line) {
  ++c.page_number;
  std::int64_t rows = closing_line - c.previous_marker - 1;
  c.cumulative_rows += rows;
  char row[96];
  std::snprintf(row, sizeof row, "%8lld%14lld%13lld%16lld", static_cast<long long>(c.page_number),
                static_cast<long long>(rows), static_cast<long long>(c.cumulative_rows),
                static_cast<long long>(c.page_width));
  con.writeln(cat({row, or_more(c.page_width)}));
  c.previous_marker = closing_line;
  pause_report(con, c.screen_rows, c.stop);
  return rows;
}

void page_length_report(Console& con, std::string_view name) {
  TextReader in;
  auto path = host_path(name);
  in.open(path ? *path : std::string(name));
  in.set_between_buffers([&con] { con.working(); });
  Counters c;
  write_report_header(con);
  // The count of lines and the width of the open page stay in locals of the loop
  // (held in registers); the counters get them when a page closes.
  std::int64_t line_count = 0, page_width = 0;
  in.scan_lines([&](std::string_view line, bool may_mark_page) {
    ++line_count;
    if (may_mark_page && is_page_marker(line)) {
      if (line_count > 1) {
        c.line_count = line_count;
        c.page_width = page_width;
        close_page(con, c, line_count);
        page_width = c.page_width;
        if (c.stop) return false;
      } else {
        c.previous_marker = 1;  // no empty page before a marker on the first line
      }
    } else if (std::int64_t(line.size()) > page_width) {
      page_width = std::int64_t(line.size());
    }
    return true;
  });
  c.line_count = line_count;
  c.page_width = page_width;
  // The end of the file closes the last page, which is reported even when empty.
  if (!c.stop) close_page(con, c, c.line_count + 1);

  ++c.screen_rows;
  pause_report(con, c.screen_rows, c.stop);
  con.writeln(cat({"Longest page ", decimal(c.longest_page), " contains ", decimal(c.longest_rows),
                   " lines"}));
  con.writeln(cat({"Widest page ", decimal(c.widest_page), " contains ", decimal(c.widest_width),
                   " colums", or_more(c.widest_width)}));
  in.close();
}

}  // namespace vornspan
