// VORNCROP, the trimming program: a range of columns from every line of a text file,
// behind a new left margin, the right end trimmed or padded; output to a file, a
// device or the screen (CON).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conkit/console.h"
#include "conkit/prompts.h"
#include "conkit/text.h"
#include "trim/line.h"

namespace vorncrop {

// The program's state for the run: the names of the command line serve the first
// pass; the prompts' recall texts and mask outlive the passes.
struct Crop {
  conkit::Console& con;
  double start_time = 0;
  conkit::FileNames names;
  conkit::Text in_name, out_name;
};

void main_block(conkit::Console& con, const std::vector<std::string>& args);

// The "INSTRUCTIONS" question and, on Yes, the instructions screen.
void show_instructions(Crop& crop);

TrimOptions ask_trim_options(Crop& crop);

// One pass; true when it got past its file prompts.
bool run_pass(Crop& crop);

// Copies in_name to out_name (a file, a device, or "con" for the screen) line by
// line; the rows read, counting a line that stopped the pass.
std::int64_t trim_file(Crop& crop, std::string_view in_name, std::string_view out_name,
                       const TrimOptions& options);

}  // namespace vorncrop
