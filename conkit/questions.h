// Questions: yes/no with a default, whole numbers with a default or in a range, and
// the abort confirmation that follows Ctrl-C in any answer.
#pragma once

#include <optional>
#include <string_view>

#include "conkit/console.h"
#include "conkit/editor.h"
#include "conkit/text.h"

namespace conkit {

// True for Yes. The default letter ('Y', 'N', or another for none) is shown as
// " (n,Y)? ", " (N,y)? " or " (n,y)? ".
bool ask_yes_no(Console& con, std::string_view prompt, char default_letter, int edit_width,
                double start_time, EditorName name = EditorName::edreabln);

// Returns when the user cancels; Tab ends the program with the closing line.
void confirm_abort(Console& con, double start_time);

// Integer questions. recall is the program's shared integer recall text (VORNSWAP
// and VORNSEG keep one; the others pass none).
struct IntegerAsk {
  double start_time = 0;
  Text* recall = nullptr;
  EditorName name = EditorName::edreabln;
};
int ask_integer(Console& con, const IntegerAsk& how, std::string_view prompt, int default_value);
int ask_integer_in_range(Console& con, const IntegerAsk& how, std::string_view prompt,
                         int minimum, int maximum, int default_value);

// A signed 16-bit decimal: digits with an optional leading sign, no blanks.
std::optional<int> parse_integer(std::string_view text);
Text integer_to_text(int value);

}  // namespace conkit
