// File prompts and file reports.
#include "conkit/prompts.h"

#include <sys/stat.h>

#include <utility>

#include "conkit/editor.h"
#include "conkit/filenames.h"
#include "conkit/listing.h"
#include "conkit/questions.h"
#include "conkit/shell.h"
#include "conkit/textfile.h"

namespace conkit {

namespace {

// Reads a name: with the editor and an initial answer, or (VORNCROP) a given name
// shown after the prompt and taken as it stands. A cancelled abort asks again.
Text read_name(Console& con, std::string_view prompt, const Text& recall, Text& initial,
               bool take_as_given, double start_time) {
  // With a name to take as given, the prompt and the name are written as if typed, and the name is
  // returned without the editor; initial is left empty, so a second call on the same initial uses
  // the editor.
  if (take_as_given && !initial.empty()) {
    con.writeln(cat({prompt, initial}));
    return std::exchange(initial, Text());
  }
  for (;;) {
    // Given-name mode opens the editor empty; otherwise initial is offered as the editable
    // default. confirm_abort either ends the program or returns, and the loop then asks again.
    EditResult r = take_as_given ? EDREADLN(con, prompt, recall, 79)
                                 : EDREADLN_WITH_DEFAULT(con, prompt, recall, initial, 79);
    initial.clear();  // offered once: a later prompt starts empty
    if (!r.abort) return r.answer;
    confirm_abort(con, start_time);
  }
}

// Expanded first, then lowered, so an accepted name is the full path in small letters that
// Accepted promises.
Text full_name(std::string_view name) { return to_lower_ascii(expand_file_name(name)); }

}  // namespace

Accepted ask_input_file(Console& con, const InputForm& form, FileNames& names, double start_time,
                        std::string_view given) {
  // The default is consumed on the first call: input_default is cleared, so later calls start from
  // nothing.
  Text initial = form.takes_default_as_given ? Text(given) : names.input_default;
  names.input_default.clear();
  for (;;) {
    Text name = read_name(con, form.prompt, names.input_recall, initial,
                          form.takes_default_as_given, start_time);
    // Any non-empty answer becomes the recall, even one refused below; an empty answer keeps the
    // previous recall.
    if (!name.empty()) names.input_recall = name;
    if (!check_file_name(con, name)) {
      beep(con);
      continue;
    }
    // The device test runs on the name as typed, before expansion; a device is refused and asked
    // again.
    if (is_device_name(name)) {
      beep(con);
      con.writeln(cat({"FILE ", name, form.refusal}));
      continue;
    }
    name = full_name(name);
    // Failed checks and devices loop; only a missing file leaves without a name.
    if (file_exists(name)) return {name, true};

    beep(con);
    con.writeln(cat({"FILE ", name, " NOT FOUND"}));
    // The listing is shown only on a yes; either way the result is a failure, so the caller
    // decides whether to ask again.
    if (ask_yes_no(con, "DIRECTORY", 'N', 79, start_time))
      directory_listing(con, 80, ListingColours{}, 79, start_time, names.default_mask);
    return {Text(), false};
  }
}

bool same_file(std::string_view a, std::string_view b) {
  // A case-blind text match needs no file system: "A.TXT" and "a.txt" are the same.
  if (to_lower_ascii(a) == to_lower_ascii(b)) return true;
  // Two names, one file: a link, or a case variant that the case-blind matching
  // resolves to the input. Writing it would truncate the input before it is read.
  auto pa = host_path(a), pb = host_path(b);
  struct stat sa {}, sb {};
  // A stat failure on either side, for example an output that does not exist yet, gives false;
  // only regular files are compared by device and inode.
  return pa && pb && stat(pa->c_str(), &sa) == 0 && stat(pb->c_str(), &sb) == 0 &&
         S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Accepted ask_output_file(Console& con, OutputForm form, FileNames& names, Text& input_name,
                         double start_time, std::string_view given) {
  bool crop = form == OutputForm::crop;
  Text initial = crop ? Text(given) : names.output_default;
  names.output_default.clear();
  Text name;
  for (;;) {
    name = read_name(con, "OUTPUT FILE NAME? ", names.output_recall, initial, crop, start_time);
    // In the crop form a typed name is recalled at once. In the swap form a name is recalled here
    // only when it fails the check; a passing name is recalled expanded at the end.
    if (crop && !name.empty()) names.output_recall = name;
    if (check_file_name(con, name)) break;
    if (!name.empty()) names.output_recall = name;
    beep(con);
  }
  auto refuse = [&](std::string_view line) {
    con.writeln(line);
    beep(con);
    names.output_recall = name;
    if (crop) input_name.clear();
    return Accepted{Text(), false};
  };

  bool device = is_device_name(name);
  // The swap form accepts among devices only console names and "prn", compared in small letters.
  if (device && !crop && !is_console_name(name) && to_lower_ascii(name) != "prn") {
    con.writeln(cat({"UNACCEPTABLE OUTPUT DEVICE ", name}));
    beep(con);
    names.output_recall = name;
    return {Text(), false};
  }
  // Devices keep the name as typed; files are expanded before the duplicate and existence tests.
  if (!device) name = full_name(name);
  if (same_file(name, input_name)) return refuse(cat({"DUPLICATE NAME ", name}));
  if (!device && file_exists(name)) {
    con.writeln(cat({"FILE ", name, " ALREADY EXISTS"}));
    bool overwrite = ask_yes_no(con, "OVERWRITE", 'N', 79, start_time);
    // The recall becomes the expanded name whatever the answer.
    names.output_recall = name;
    if (!overwrite) {
      if (crop) input_name.clear();
      return {Text(), false};
    }
  }
  // VORNSWAP recalls the expanded name; VORNCROP keeps the name as it was typed,
  // except after the OVERWRITE question above.
  if (!crop) names.output_recall = name;
  return {name, true};
}

void report_file_ready(Console& con, std::string_view name, std::int64_t count, ReadyForm form,
                       bool highlight) {
  struct Lines {
    std::string_view lead, ready, unit;
  };
  // For example, count 12 in the leaf form gives " FILE x READY " and " CONTAINS 12 (+1) ROWS ".
  Lines l = form == ReadyForm::characters ? Lines{"", " READY ", " CHARACTERS"}
            : form == ReadyForm::rows     ? Lines{"", " READY ", " ROWS"}
            : form == ReadyForm::cutfile  ? Lines{"", " READY", " ROWS"}
                                          : Lines{" ", " READY ", " (+1) ROWS "};
  // The cutfile form is always highlighted and the leaf form only on request; the others ignore
  // highlight.
  bool marked = form == ReadyForm::cutfile || (form == ReadyForm::leaf && highlight);
  auto line = [&](const Text& text) {
    if (marked) con.set_colors(highlight_fg, highlight_bg);
    con.write(text);
    con.set_colors(normal_fg, normal_bg);
    con.writeln();
  };
  line(cat({l.lead, "FILE ", name, l.ready}));
  line(cat({l.lead, "CONTAINS ", decimal(count), l.unit}));
}

bool open_output_file(Console& con, TextWriter& file, std::string_view name,
                      const InputFile* input) {
  file.set_checked(false);
  auto path = host_path(name);
  // 0 is success; 3 stands for a name with no host path. The input is passed so that the writer
  // can tell when the output is the input.
  int e = !path ? 3 : is_device_name(name) ? file.open_device(*path) : file.open(*path, input);
  if (e == 0) return false;
  // Being the input is tested before the error code, so it gives DUPLICATE NAME rather than the
  // access report.
  if (file.is_the_input()) {
    con.writeln(cat({"DUPLICATE NAME ", name}));
    beep(con);
    return true;
  }
  con.writeln(cat({"FILE ACCESS TO ", name, " DENIED"}));
  // Codes 5 and 150 get their own lines; any other is shown as a run-time error number.
  if (e == 5) con.writeln("FILE IS READ-ONLY OR DISK IS FULL");
  else if (e == 150) con.writeln("THE DISK IS WRITE-PROTECTED");
  else con.writeln(cat({"VORN conkit 1.0 ", "RUN-TIME ERROR NUMBER ", decimal(e)}));
  return true;
}

void report_access_denied(Console& con, std::string_view name, bool probably_protected_line) {
  con.writeln(cat({"ACCESS TO ", name, " DENIED BY MS-DOS"}));
  if (probably_protected_line) con.writeln("THE FILE OR THE DISK IS PROBABLY PROTECTED");
  beep(con);
}

void report_close_failure(Console& con, std::string_view name) {
  con.writeln(cat({"FAILED TO CLOSE ", name, " PROPERLY"}));
  con.writeln("DISK FULL(?), FILE MAY BE TRUNCATED");
  end_program(Outcome::failed);
}

}  // namespace conkit
