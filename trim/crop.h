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

namespace vorncrop {

// The options of one pass, asked anew every time.
struct TrimOptions {
  int left_margin = 0;   // 0 to 40
  int first_column = 1;  // 1 to 255
  int last_column = 74;  // first_column to 255
  bool pad_right = false;
};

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

// ---- The line transformation ----

// The position of the last character above 32 (unsigned) or a formfeed; 0 if none.
int visible_length(std::string_view line);

// The blank in files; on the screen a visible mark (character 127).
inline constexpr char file_pad_char = ' ', screen_pad_char = '\x7f';

// An output line is at most 255 characters; a caller's buffer has room for the line
// end after it.
inline constexpr std::size_t line_room = conkit::max_text + 2;

struct CroppedLine {
  std::size_t length = 0;  // characters put in the buffer
  int overflows = 0;       // columns past the 255th output position: one message each
  bool refused = false;    // too long to pad: the pass stops, nothing is written
};

// Transforms one input line (at most 255 characters) into out, which has room for
// max_text characters. The options must lie in their ranges.
CroppedLine crop_line(std::string_view line, const TrimOptions& options, char pad_char, char* out);

}  // namespace vorncrop
