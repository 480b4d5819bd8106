// VORNLEAF, the page-splitting program: every page of a text file (pages end at
// lines that hold a formfeed or ".page") becomes a cutfile of its own, NAME.001 ...
// or TEMP.001 ... in the current directory, optionally with the Scandinavian letters
// in 7 bits and tabs as blanks, each ended by an added empty line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conkit/console.h"
#include "conkit/text.h"

namespace vornleaf {

// The options of one pass.
struct LeafOptions {
  bool temp_names = false;
  bool deletion_query = false;
  bool convert_letters = true;
  bool convert_tabs = false;
  int blanks = 0;  // per tab, when tabs are converted
  bool echo = false;
};

void main_block(conkit::Console& con, const std::vector<std::string>& args);

LeafOptions ask_options(conkit::Console& con, double start_time);

// A line (of at most 255 characters) that marks a page: a formfeed anywhere, or
// ".page" in any case of A to Z.
bool is_page_marker(std::string_view line);

// The Scandinavian 8-bit letters as their 7-bit characters, "^" followed by a
// blank; at most 255 characters.
conkit::Text convert_line(std::string_view line);

// Every tab as `blanks` blanks; at most 255 characters.
conkit::Text expand_tabs(std::string_view line, int blanks);

// Writes the cutfiles of one pass over the input in_name.
void split_file(conkit::Console& con, std::string_view in_name, const LeafOptions& options,
                double start_time);

}  // namespace vornleaf
