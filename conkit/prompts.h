// File prompts and file reports: the input and output file questions with their
// checks, and the short reports about output files.
#pragma once

#include <cstdint>
#include <string_view>

#include "conkit/console.h"
#include "conkit/text.h"

namespace conkit {

class InputFile;
class TextWriter;

// A program's file-name strings for the whole run.
struct FileNames {
  Text input_default, output_default;  // command-line names: the first prompts' answers
  Text input_recall, output_recall;    // the last names typed
  Text default_mask;                   // the directory listing's
};

// How a program's input prompt looks and reads its answer.
struct InputForm {
  std::string_view prompt;
  std::string_view refusal;     // after "FILE " + name
  bool takes_default_as_given;  // VORNCROP: a set name is taken without the editor
};
inline constexpr InputForm input_form{"INPUT FILE NAME? ", " NOT ACCEPTABLE FOR INPUT", false};
inline constexpr InputForm input_form_swap{"INPUT FILE NAME ? ", " NOT ACCEPTABLE FOR INPUT", false};
inline constexpr InputForm input_form_crop{"INPUT FILE NAME ? ", " NOT ACCEPTEABLE FOR INPUT", true};

struct Accepted {
  Text name;  // a full path in small letters, or a device as typed
  bool ok = false;
};

// The input file: asks until the name passes its checks; a name that is not found
// offers the directory listing and fails. In VORNCROP's form `given` is the
// command-line name (taken as it stands); the others use names.input_default.
Accepted ask_input_file(Console& con, const InputForm& form, FileNames& names, double start_time,
                        std::string_view given = {});

// The two output prompts: VORNSWAP's accepts the devices CON and PRN; VORNCROP's
// accepts every device, takes a command-line name as given, and a refusal also
// empties the input name.
enum class OutputForm { swap, crop };
Accepted ask_output_file(Console& con, OutputForm form, FileNames& names, Text& input_name,
                         double start_time, std::string_view given = {});

// True when the two names are the same file: the same text, or (on Linux) one file
// through a link or a case variant.
bool same_file(std::string_view a, std::string_view b);

// The ready report after an output file was closed.
enum class ReadyForm {
  characters,  // VORNSWAP
  rows,        // VORNCROP
  cutfile,     // VORNSEG: highlighted lines
  leaf,        // VORNLEAF: leading blanks, "(+1) ROWS", highlighted when echoing
};
void report_file_ready(Console& con, std::string_view name, std::int64_t count, ReadyForm form,
                       bool highlight = false);

// VORNSWAP's create: true when creating failed (the access report is written). With
// the pass's open input, an output that has become the input since its name was
// checked (a link made meanwhile) is refused with the DUPLICATE NAME report and left
// as it is.
bool open_output_file(Console& con, TextWriter& file, std::string_view name,
                      const InputFile* input = nullptr);

// The access report when an output file cannot be created; VORNLEAF adds a line.
void report_access_denied(Console& con, std::string_view name, bool probably_protected_line = false);

// The close report; ends the program.
[[noreturn]] void report_close_failure(Console& con, std::string_view name);

}  // namespace conkit
