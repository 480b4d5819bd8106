// Cutfiles: the numbered files into which VORNSEG and VORNLEAF divide their input,
// named after it with a three-digit serial as the extension (report.txt gives
// report.001, report.002 ...), with the question before an old one is overwritten
// and the checks when one is created and closed.
#pragma once

#include <string_view>

#include "conkit/console.h"
#include "conkit/linebatch.h"
#include "conkit/text.h"
#include "conkit/textfile.h"

namespace cutfile {

// Where the two programs differ.
struct Form {
  bool temp_names = false;      // VORNLEAF: TEMP.001 ... in the current directory
  bool protected_line = false;  // VORNLEAF: its access report has a second line
  bool abort_line = false;      // VORNLEAF: "USER REQUESTED PROGRAM ABORT" after a No
};

// The source name up to its last dot (the whole name when it has none, or ends in
// it), a dot, and three characters 48 + serial div 100, (serial mod 100) div 10 and
// serial mod 10: digits up to 999, a colon first from 1000 on. The last dot may lie
// in a directory's name (c:\my.dir\readme gives c:\my.001).
conkit::Text cutfile_name(std::string_view source, int serial);

// The name of cutfile `serial` in the program's form: after the source, or TEMP
// expanded in the current directory and kept in capitals.
conkit::Text name_for(const Form& form, std::string_view source, int serial);

// Why the cutting of a pass stops before a cutfile.
enum class Stop {
  none,
  declined,  // "DELETE" answered No
  is_input,  // the name is the input file itself (a link to it, or big.001 as input)
};

struct OldCheck {
  conkit::Text name;
  Stop stop = Stop::none;
};

// Before each cutfile: refuses a name that is the input file (creating it would
// truncate the input before it is read), and with deletion_query asks before an
// existing file is overwritten. The existence test is made either way.
OldCheck check_old_cutfile(conkit::Console& con, const Form& form, std::string_view source,
                           int serial, bool deletion_query, const conkit::InputFile& input,
                           double start_time);

// Creates or truncates the cutfile (checked: a failed write is a run-time error). A
// file that has become the input since its check is refused as check_old_cutfile
// refuses it and left untouched: false, the cutting stops. A refused creation, and
// every cutfile from serial 1000 on (DOS refused the colon in its name), ends the
// program with the access report after the input is closed.
bool create_cutfile(conkit::Console& con, const Form& form, conkit::TextWriter& file,
                    std::string_view name, int serial, conkit::InputFile& input);

// Closes the cutfile, with the rows still in `rows` when they were made in a batch:
// a failed close ends the program with the close report; a full block that could
// not be written is the run-time error of a failed write.
void close_cutfile(conkit::Console& con, conkit::TextWriter& file, std::string_view name,
                   conkit::LineBatch* rows = nullptr);

}  // namespace cutfile
