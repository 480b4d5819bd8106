// VORNSEG, the cutting program: a text file divided into cutfiles NAME.001,
// NAME.002 ... of a fixed number of rows, every line trimmed, blank lines left out
// on request, lines wider than a maximum wrapped or truncated, everything written
// echoed to the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conkit/console.h"
#include "conkit/prompts.h"
#include "conkit/textfile.h"

namespace vornseg {

// The program's state for the run.
struct Seg {
  conkit::Console& con;
  double start_time = 0;
  conkit::FileNames names;
  conkit::Text integer_recall;  // shared by the integer questions
};

// The options of one pass.
struct CutOptions {
  bool deletion_query = false;
  bool omit_blank = false;
  int rows_per_cutfile = 50;
  int max_width = 79;
  bool wrap = true;
};

void main_block(conkit::Console& con, const std::vector<std::string>& args);

void show_instructions(Seg& seg);
CutOptions cut_options(Seg& seg);

// The position of the line's last character above code 32 (codes 128 to 255 are
// visible); 0 when there is none.
std::size_t trimmed_length(std::string_view line);

// Cuts the open input into cutfiles named after in_name.
void cut_file(Seg& seg, std::string_view in_name, conkit::TextReader& in,
              const CutOptions& options);

// One pass; true when it got past its file prompt.
bool run_pass(Seg& seg);

}  // namespace vornseg
