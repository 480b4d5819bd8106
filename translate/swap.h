// VORNSWAP, the translation program: the Scandinavian letters of a text file turned
// between their 8-bit and 7-bit codes, other control and 8-bit codes shown as
// symbols, output to a file, the screen (CON) or the printer (PRN).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conkit/console.h"
#include "conkit/prompts.h"
#include "translate/rules.h"

namespace vornswap {

// The program's state for the run.
struct Swap {
  conkit::Console& con;
  double start_time = 0;
  conkit::FileNames names;
  conkit::Text integer_recall;  // shared by the integer questions
};

void main_block(conkit::Console& con, const std::vector<std::string>& args);

// One pass; true when it got past its file prompts.
bool run_pass(Swap& swap);

int ask_conversion_direction(Swap& swap);
TranslationOptions ask_translation_options(Swap& swap);

// Translates the input to the output (a file, "con" or "prn"); the character count.
std::int64_t translate_file(Swap& swap, std::string_view in_name, std::string_view out_name,
                            const TranslationOptions& options);

}  // namespace vornswap
