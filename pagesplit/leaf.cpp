// VORNLEAF's dialogue and pass: command line, help and usage, options, the splitting
// at page markers and the cutfile reports.
//
// The rows of a cutfile are counted in 64 bits, so that a page of more than 32,767
// lines is reported with its true count.
#include "pagesplit/leaf.h"

#include <algorithm>
#include <array>

#include "conkit/filenames.h"
#include "conkit/prompts.h"
#include "conkit/questions.h"
#include "conkit/shell.h"
#include "conkit/textfile.h"
#include "cut/cutfile.h"
#include "translate/letters.h"

namespace vornleaf {

using namespace conkit;
using vornswap::eight_bit_letters;
using vornswap::seven_bit_letters;

namespace {

// Written at the end of the help text and, for a usage request, alone after the switch to standard
// output.
void write_usage(Console& con) {
  con.writeln("Usage: VORNLEAF [FileName]");
  con.writeln("   or: VORNLEAF ?");
}

// Help and usage go to standard output, so they can be redirected.
[[noreturn]] void show_help(Console& con) {
  con.use_standard_output();
  con.writeln();
  con.writeln();
  con.writeln();
  con.writeln(title_line(identity::vornleaf));
  con.writeln();
  for (std::string_view line : {
           "Divides a text-file into a number of smaller text-files better suited for",
           "printing.",
           "",
           "To mark the place of division write .PAGE on the pertinent row of the original",
           "file. The row with .page on it will not appear in the new files. Formfeed <FF>",
           "character (ascii 12) is treated just as .page",
           "",
           "The new files will be named after the original using 001, 002, etc. as the",
           "extension. Besides deriving the names of the new files from the original file,",
           "the option to use the name TEMP.xxx is also available.",
           "",
       })
    con.writeln(line);
  // Built at run time from the two letter strings, the same pair that letter_map matches up by
  // position.
  con.writeln(cat({"Simultaneous conversion of the Scandinavian characters ", eight_bit_letters,
                   " to ", seven_bit_letters}));
  for (std::string_view line : {
           "is included as an option. In this conversion a blank is added if a ^ occurs.",
           "Converting tabs into blanks is also available as an option.",
           "",
           "A blank line <CR/LF> is added to the end of each new file.",
           "",
       })
    con.writeln(line);
  write_usage(con);
  end_program(Outcome::done);
}

// A line ending in CR LF, for one write to the cutfile and one to the screen.
struct Row {
  // Room for one line of up to max_text characters plus the CR LF that with_end appends.
  char bytes[max_text + 2];
  // Copies text into bytes and appends CR LF, so text must be at most max_text long. The returned
  // view points into this Row and is overwritten by the next call. Example: "abc" gives the five
  // bytes a, b, c, CR, LF.
  std::string_view with_end(std::string_view text) {
    std::copy(text.begin(), text.end(), bytes);
    bytes[text.size()] = '\r';
    bytes[text.size() + 1] = '\n';
    return {bytes, text.size() + 2};
  }
};

}  // namespace

LeafOptions ask_options(Console& con, double start_time) {
  LeafOptions o;
  auto yes_no = [&](std::string_view prompt, char default_letter) {
    return ask_yes_no(con, prompt, default_letter, 79, start_time);
  };
  // The prompts are padded with blanks to one length of 30 characters, so the questions line up.
  o.temp_names = yes_no("RENAME CUTFILES AS TEMP.xxx   ", 'N');
  o.deletion_query = yes_no("DELETION QUERY ON OLD CUTFILES", 'N');
  o.convert_letters =
      yes_no(cat({"CONVERT ", eight_bit_letters, " to ", seven_bit_letters, "      "}), 'Y');
  o.convert_tabs = yes_no("CONVERT TABS TO BLANKS        ", 'N');
  // This program keeps no integer recall text.
  if (o.convert_tabs)
    o.blanks =
        ask_integer_in_range(con, {start_time, nullptr}, "NUMBER OF BLANKS         ", 0, 20, 1);
  o.echo = yes_no("ALSO TO SCREEN                ", 'N');
  return o;
}

bool is_page_marker(std::string_view line) {
  // Only the first max_text characters count, so a marker lying beyond them is not seen.
  line = line.substr(0, max_text);
  if (line.find('\f') != std::string_view::npos) return true;
  // Each dot is tried in turn, and the four characters after it are lowered and compared with
  // "page", so ".PAGE", ".Page" and "x.page" all match.
  for (auto at = line.find('.'); at != std::string_view::npos; at = line.find('.', at + 1)) {
    // Later dots lie even nearer the end, so the first dot with fewer than five characters left
    // ends the search. Example: in "a.pag" the dot at 1 leaves 4 characters, and the line is no
    // marker.
    if (line.size() - at < 5) return false;
    if (to_lower_ascii(line.substr(at + 1, 4)) == "page") return true;
  }
  return false;
}

namespace {

// What each code becomes in the letter conversion: its 7-bit character, or itself.
constexpr std::array<char, 256> letter_map = [] {
  // Every code starts as itself; then each 8-bit letter is replaced by the 7-bit character at the
  // same position in seven_bit_letters.
  std::array<char, 256> map{};
  for (int c = 0; c < 256; ++c) map[std::size_t(c)] = char(c);
  for (std::size_t i = 0; i < eight_bit_letters.size(); ++i)
    map[static_cast<unsigned char>(eight_bit_letters[i])] = seven_bit_letters[i];
  return map;
}();

// The converted line in out (room for 255 characters); its length.
std::size_t convert_into(std::string_view line, char* out) {
  std::size_t n = 0;
  for (char c : line) {
    // Stops once max_text characters are written, and the rest of the line is dropped.
    if (n == max_text) break;
    out[n++] = letter_map[static_cast<unsigned char>(c)];
    // The blank follows the mapped '^' only while room is left, so a '^' in the last place gets
    // none.
    if (c == '^' && n < max_text) out[n++] = ' ';
  }
  return n;
}

// The line with its tabs expanded in out (room for 255 characters); its length.
std::size_t expand_into(std::string_view line, int blanks, char* out) {
  std::size_t n = 0;
  for (char c : line) {
    if (n == max_text) break;
    if (c != '\t') {
      out[n++] = c;
      continue;
    }
    // Each tab becomes a fixed run of blanks, not a move to a tab stop, clipped to the room that
    // is left. Example: with blanks 4, "a\tb" gives "a    b", six characters; with blanks 0, tabs
    // are dropped.
    std::size_t k = std::min(std::size_t(blanks), max_text - n);
    std::fill_n(out + n, k, ' ');
    n += k;
  }
  return n;
}

}  // namespace

Text convert_line(std::string_view line) {
  // The line is built on the stack and then copied into the returned Text, using the length that
  // convert_into gave.
  char out[max_text];
  return Text(out, convert_into(line, out));
}

Text expand_tabs(std::string_view line, int blanks) {
  char out[max_text];
  return Text(out, expand_into(line, blanks, out));
}

void split_file(Console& con, std::string_view in_name, const LeafOptions& options,
                double start_time) {
  TextReader in;
  auto path = host_path(in_name);
  // The host form of the name is opened when host_path gives one; otherwise the name is opened as
  // typed.
  in.open(path ? *path : std::string(in_name));
  in.set_between_buffers([&con] { con.working(); });

  const cutfile::Form form{options.temp_names, true, true};
  Row row;
  // One cutfile per serial number: 1 gives .001. The loop ends when the old-file check stops, when
  // a cutfile cannot be created, or when a page ends without a marker.
  for (int serial = 1;; ++serial) {
    cutfile::OldCheck check = cutfile::check_old_cutfile(con, form, in_name, serial,
                                                         options.deletion_query, in, start_time);
    if (check.stop != cutfile::Stop::none) break;
    TextWriter file;
    if (!cutfile::create_cutfile(con, form, file, check.name, serial, in)) break;

    std::int64_t rows = 0;
    bool marker = false;  // the page ended at a marker; the input may hold more
    // There are two buffers because, with both options on, expand_into reads the converted text
    // while it writes its own.
    char converted[max_text], expanded[max_text];
    in.scan_lines([&](std::string_view line, bool may_mark_page) {
      // The marker line itself is not written, and returning false ends this cutfile's scan.
      if (may_mark_page && is_page_marker(line)) {
        marker = true;
        return false;
      }
      ++rows;
      // Both steps clip at max_text, so on a long line the order of the two steps decides what is
      // kept.
      if (options.convert_letters) line = {converted, convert_into(line, converted)};
      if (options.convert_tabs) line = {expanded, expand_into(line, options.blanks, expanded)};
      std::string_view text = row.with_end(line);
      file.write(text);
      // The screen gets the same bytes, CR LF included.
      if (options.echo) con.write(text);
      return true;
    });
    // After the page's last row, one empty line ends each cutfile, as the help describes.
    file.write_line_end();

    cutfile::close_cutfile(con, file, check.name);
    report_file_ready(con, check.name, rows, ReadyForm::leaf, options.echo);
    // A page that ended at the end of the input rather than at a marker is the last one.
    if (!marker) break;
  }
  in.close();
}

void main_block(Console& con, const std::vector<std::string>& args) {
  double start_time = seconds_since_midnight(con);
  con.platform().break_off();
  CommandLine cl = read_command_line(args, ArgForm::single_name);
  if (cl.kind == CommandLine::help) show_help(con);
  if (cl.kind == CommandLine::usage) {
    con.use_standard_output();
    write_usage(con);
    end_program(Outcome::done);
  }
  start_screen(con, identity::vornleaf);

  FileNames names;
  names.input_default = cl.input;
  // Returns false, without asking for options, when no input file is accepted, and true after a
  // split.
  run_passes(con, identity::vornleaf, start_time, [&] {
    Accepted in = ask_input_file(con, input_form, names, start_time);
    if (!in.ok) return false;
    LeafOptions options = ask_options(con, start_time);
    split_file(con, in.name, options, start_time);
    return true;
  });
}

}  // namespace vornleaf
