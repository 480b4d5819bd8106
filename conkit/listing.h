// The directory listing offered when an input file is not found: masks asked until
// "0", entries in five columns with attribute letters, totals with free space.
#pragma once

#include <string_view>

#include "conkit/console.h"
#include "conkit/text.h"

namespace conkit {

struct ListingColours {
  int normal_fg = 14, normal_bg = 0;  // set again after the highlighted key text
  int key_fg = 0, key_bg = 2;         // "Enter 0 " in the mask question
};

// The dialogue: masks until the answer 0. default_mask is the program's own and is
// the recall text of the mask question.
void directory_listing(Console& con, int pause_count, const ListingColours& colours,
                       int edit_width, double start_time, Text& default_mask);

// The mask question: the cleaned answer (no blanks or control codes, capitals).
Text ask_directory_mask(Console& con, Text& default_mask, const ListingColours& colours,
                        int edit_width, double start_time);

struct DirectoryMask {
  Text directory;  // drive, path and a closing backslash: "C:\WORK\"
  Text name;       // name and extension, wildcards allowed: "*.TXT"
};
DirectoryMask split_directory_mask(std::string_view cleaned);

void show_volume_label(Console& con, char drive);
void list_directory_entries(Console& con, std::string_view directory, std::string_view name_mask,
                            int pause_count);

}  // namespace conkit
