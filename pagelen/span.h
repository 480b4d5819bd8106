// VORNSPAN, the page-length program: rows, cumulative rows and width of every page
// of a text file, and its longest and widest page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conkit/console.h"

namespace vornspan {

// The program's main block (start-up, passes, end).
void main_block(conkit::Console& con, const std::vector<std::string>& args);

// One report's counters. DOS kept them in 32 bits; files beyond 4 GB need more.
struct Counters {
  std::int64_t line_count = 0;
  std::int64_t previous_marker = 0;  // line number of the last marker line
  std::int64_t page_number = 0;
  std::int64_t cumulative_rows = 0;
  std::int64_t page_width = 0;
  std::int64_t longest_page = 1, longest_rows = 0;
  std::int64_t widest_page = 1, widest_width = 0;
  int screen_rows = 0;
  bool stop = false;
};

// A line is a page marker when it holds a formfeed or ".page" in any case.
bool is_page_marker(std::string_view line);

void page_length_report(conkit::Console& con, std::string_view name);
// Closes the open page at closing_line: its table row and the pause. Returns its rows.
std::int64_t report_page_row(conkit::Console& con, Counters& c, std::int64_t closing_line);
void pause_report(conkit::Console& con, int& screen_rows, bool& stop);
void write_report_header(conkit::Console& con);

}  // namespace vornspan
