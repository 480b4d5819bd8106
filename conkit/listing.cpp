// The directory listing.
#include "conkit/listing.h"

#include <cstdio>

#include "conkit/dosfs.h"
#include "conkit/editor.h"
#include "conkit/filenames.h"
#include "conkit/questions.h"

namespace conkit {

namespace {

// Entries with this attribute bit are the volume label: show_volume_label prints them and the
// listing leaves them out.
constexpr std::uint8_t attr_volume = 8;

}  // namespace

// Asks until an answer is not aborted, and each abort goes through confirm_abort first. The answer
// is stripped of every byte up to 32 and put in capitals, so " *.txt " comes back as "*.TXT".
Text ask_directory_mask(Console& con, Text& default_mask, const ListingColours& colours,
                        int edit_width, double start_time) {
  con.write("Enter a directory mask, e.g. *.* (");
  con.set_colors(colours.key_fg, colours.key_bg);
  con.write("Enter 0 ");
  con.set_colors(colours.normal_fg, colours.normal_bg);
  con.writeln("to exit directory)");
  EditResult r;
  for (;;) {
    r = EDREADLN(con, "? ", default_mask, edit_width);
    if (!r.abort) break;
    confirm_abort(con, start_time);
  }
  // The uncleaned answer becomes the next recall text; an empty answer or "0" keeps the old one.
  if (!r.answer.empty() && r.answer != "0") default_mask = r.answer;
  Text cleaned;
  for (char c : r.answer)
    if (static_cast<unsigned char>(c) > 32) cleaned.push_back(c);
  return to_upper_ascii(cleaned);
}

DirectoryMask split_directory_mask(std::string_view cleaned) {
  Text full = expand_file_name(cleaned);
  bool bare = cleaned.empty() || (cleaned.size() == 2 && cleaned[1] == ':');
  // A drive without a directory ("C:", when the working directory has been removed)
  // stays so: a backslash would make it the root.
  if (bare && full.back() != '\\' && full.back() != ':') append(full, '\\');

  // The directory part runs to the last backslash or colon. DOS cut it at 67
  // characters; Linux paths are often longer, and a cut part would name another
  // directory, so it keeps everything a text can hold.
  std::size_t sep = full.find_last_of("\\:");
  // With no backslash or colon, npos + 1 wraps to 0: the directory is empty (made "\" below) and
  // the whole text is the name.
  DirectoryMask m{full.substr(0, sep + 1), {}};
  std::string rest = full.substr(sep + 1);
  std::size_t dot = rest.find('.');
  // The name keeps at most 8 characters before the dot, then the dot and up to 3 after it, so
  // "LONGFILENAME.TEXT" gives "LONGFILE.TEX".
  m.name = rest.substr(0, std::min<std::size_t>(dot, 8));
  if (dot != std::string::npos) m.name += rest.substr(dot, 4);
  if (m.directory.empty()) append(m.directory, '\\');
  // A mask ending in a separator, such as "C:\WORK\", lists everything in that directory.
  if (m.name.empty()) m.name = "*.*";
  return m;
}

void show_volume_label(Console& con, char drive) {
  // Each entry found here with the volume bit prints one line. Its name is cut to 8.3 and joined
  // without the dot, so "MYDISK.01" shows as "MYDISK01".
  for (const DirEntry& e : search_directory(Text{drive, ':', '\\'}, "*.*")) {
    if (!(e.attributes & attr_volume)) continue;
    DirectoryMask m = split_directory_mask(cat({Text{drive, ':', '\\'}, e.name}));
    std::string ext = m.name.find('.') == std::string::npos ? "" : m.name.substr(m.name.find('.') + 1);
    con.writeln(cat({"Volume in drive ", std::string(1, drive), " is ",
                     m.name.substr(0, m.name.find('.')), ext,
                     "  (d=directory, h=hidden, r=readonly)"}));
  }
}

void list_directory_entries(Console& con, std::string_view directory, std::string_view name_mask,
                            int pause_count) {
  std::int64_t files = 0, directories = 0, listed = 0;
  for (const DirEntry& e : search_directory(directory, name_mask)) {
    if (e.attributes & attr_volume) continue;
    Text text = e.name;
    if (e.attributes & attr_directory) text += 'd';
    if (e.attributes & attr_hidden) text += 'h';
    if (e.attributes & attr_read_only) text += 'r';
    (e.attributes & attr_directory) ? ++directories : ++files;
    // Entries are padded to 15 columns but never cut, and five fill a row.
    if (text.size() < 15) text.resize(15, ' ');
    con.write(text);
    ++listed;
    if (listed % 5 == 0) con.writeln();
    // A pause_count of 0 or less never pauses.
    if (pause_count > 0 && listed % pause_count == 0) {
      con.write("Return to continue ");
      con.read_line();
    }
  }
  // Ends a partly filled row; with no entries nothing is written.
  if (listed % 5 != 0) con.writeln();

  char count[32];
  std::snprintf(count, sizeof count, "%4lld", static_cast<long long>(files));
  con.write(cat({count, " files, ", decimal(directories), " directories"}));
  DiskSpace space = disk_space(directory);
  // -1 in either figure means unknown, and then the free space is left out.
  if (space.free_bytes != -1 && space.total_bytes != -1)
    con.write(cat({", ", decimal(space.free_bytes), " bytes free of ", decimal(space.total_bytes),
                   " on ", directory.substr(0, 1), ":"}));
  con.writeln();
}

void directory_listing(Console& con, int pause_count, const ListingColours& colours,
                       int edit_width, double start_time, Text& default_mask) {
  for (;;) {
    Text cleaned = ask_directory_mask(con, default_mask, colours, edit_width, start_time);
    if (cleaned == "0") return;
    DirectoryMask m = split_directory_mask(cleaned);
    // split_directory_mask never returns an empty directory, so its first character exists; for
    // "C:\WORK\" it is C.
    show_volume_label(con, m.directory[0]);
    con.writeln(cat({"Directory using mask ", m.directory, m.name}));
    list_directory_entries(con, m.directory, m.name, pause_count);
  }
}

}  // namespace conkit
