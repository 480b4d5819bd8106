// The cutfile routines shared by VORNSEG and VORNLEAF.
#include "cut/cutfile.h"

#include <sys/stat.h>

#include "conkit/dosfs.h"
#include "conkit/ending.h"
#include "conkit/filenames.h"
#include "conkit/prompts.h"
#include "conkit/questions.h"
#include "conkit/shell.h"

namespace cutfile {

using namespace conkit;

namespace {

// The one serial whose name DOS still accepted; from 1000 on the extension starts
// with a colon.
constexpr int last_serial = 999;

void refuse_input(Console& con, std::string_view name) {
  con.writeln(cat({"FILE ", name, " IS THE INPUT FILE"}));
  beep(con);
}

// True when name is the file the input has open.
bool names_input(std::string_view name, const InputFile& input) {
  auto path = host_path(name);
  struct stat st;
  return path && ::stat(path->c_str(), &st) == 0 &&
         input.holds(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino));
}

}  // namespace

Text cutfile_name(std::string_view source, int serial) {
  auto dot = source.rfind('.');
  std::string_view base =
      dot != std::string_view::npos && dot + 1 < source.size() ? source.substr(0, dot) : source;
  // Code arithmetic as the serial gives it; a char wraps past 255 as a byte did.
  return cat(
      {base, ".",
       std::string{char(48 + serial / 100), char(48 + serial % 100 / 10), char(48 + serial % 10)}});
}

Text name_for(const Form& form, std::string_view source, int serial) {
  if (!form.temp_names) return cutfile_name(source, serial);
  return to_upper_ascii(expand_file_name(cutfile_name("TEMP", serial)));
}

OldCheck check_old_cutfile(Console& con, const Form& form, std::string_view source, int serial,
                           bool deletion_query, const InputFile& input, double start_time) {
  OldCheck check{name_for(form, source, serial)};
  // Only a file that exists can be the input.
  bool exists = file_exists(check.name);
  if (exists && names_input(check.name, input)) {
    refuse_input(con, check.name);
    check.stop = Stop::is_input;
    return check;
  }
  if (exists && deletion_query) {
    con.writeln(cat({"FILE ", check.name, " ALREADY EXISTS"}));
    if (!ask_yes_no(con, "DELETE", 'Y', 79, start_time)) {
      if (form.abort_line) con.writeln("USER REQUESTED PROGRAM ABORT");
      check.stop = Stop::declined;
    }
  }
  return check;
}

bool create_cutfile(Console& con, const Form& form, TextWriter& file, std::string_view name,
                    int serial, InputFile& input) {
  file.set_checked(false);
  auto path = host_path(name);
  int code = serial > last_serial || !path ? doserr::access_denied : file.open(*path, &input);
  if (code == 0) {
    file.set_checked(true);
    return true;
  }
  if (file.is_the_input()) {
    refuse_input(con, name);
    return false;
  }
  report_access_denied(con, name, form.protected_line);
  input.close();
  end_program(Outcome::failed);
}

void close_cutfile(Console& con, TextWriter& file, std::string_view name, LineBatch* rows) {
  file.set_checked(false);
  int code = rows ? rows->close() : file.close();
  if (code == 0) return;
  if (file.failed_writing()) raise_runtime_error(code);
  report_close_failure(con, name);
}

}  // namespace cutfile
