// The line editor through which every answer is typed: a prompt at the left of the
// current row, the answer edited to its right, Up for the earlier answer.
#pragma once

#include <string_view>

#include "conkit/console.h"
#include "conkit/text.h"

namespace conkit {

// The editor's name in its "prompt too long" messages. The kit's editor has always
// spelt itself EDREABLN; VORNTYPE's own questions say EDREADLN.
enum class EditorName { edreabln, edreadln };

struct EditResult {
  Text answer;        // as typed; empty after an abort request
  bool abort = false; // Ctrl-C
};

// Reads an answer on the cursor's row (columns of the working window). edit_width
// is the last column the prompt and answer may use.
EditResult EDREADLN(Console& con, std::string_view prompt, std::string_view recall, int edit_width,
                    EditorName name = EditorName::edreabln);

// The same with an initial answer already on the line, the cursor on its first
// character.
EditResult EDREADLN_WITH_DEFAULT(Console& con, std::string_view prompt, std::string_view recall,
                                 std::string_view initial, int edit_width,
                                 EditorName name = EditorName::edreabln);

}  // namespace conkit
