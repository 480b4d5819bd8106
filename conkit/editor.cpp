// The line editor: keys, insert and overwrite, the edit snapshot and the recall text.
#include "conkit/editor.h"

#include <string>

#include "conkit/keys.h"
#include "conkit/shell.h"

namespace conkit {

namespace {

struct Edit {
  Console& con;
  Text prompt;
  Text recall;  // the editor's own copy; ESC may replace it
  Text answer;
  Text snapshot;
  int width;
  int row;
  int start;  // column where the answer begins
  int cursor;
  bool insert = true;
  CursorShape entry_shape;

  // The answer fills columns start to width: with a six-character prompt, start is 7, and a width
  // of 20 leaves room for 14 characters.
  int room() const { return width - start + 1; }  // the most the answer holds
  int end() const { return start + int(answer.size()); }

  void show_answer() {
    con.gotoxy(start, row);
    con.write(answer);
  }
  void clear_row() {
    con.gotoxy(1, row);
    con.write(std::string(std::size_t(std::max(width, 0)), ' '));
    con.gotoxy(1, row);
    con.write(prompt);
  }
  void redraw() {
    clear_row();
    show_answer();
  }
  CursorShape insert_shape() const { return {3, entry_shape.end}; }

  // Once the answer holds room characters, each typed character beeps, even in overwrite mode over
  // an existing character.
  void type(std::uint8_t c) {
    if (int(answer.size()) >= room()) return beep(con);
    std::size_t pos = std::size_t(cursor - start);
    ++cursor;
    // At or past the end of the answer, overwrite mode also appends.
    if (insert || pos >= answer.size())
      answer.insert(pos, 1, char(c));
    else
      answer[pos] = char(c);
    // Typing, Backspace and Del record the answer as the snapshot; Up and ESC do not, so ESC
    // replaces the recall text only after such an edit.
    snapshot = answer;
    show_answer();
  }

  void extended(std::uint8_t s) {
    switch (s) {
      case scan::home:
        cursor = start;
        break;
      case scan::up:
        if (recall.empty()) return beep(con);
        clear_row();
        // The recall text is cut to the room, so the answer never runs past width.
        answer = recall.substr(0, std::size_t(std::max(room(), 0)));
        con.write(answer);
        cursor = end();
        break;
      case scan::left:
        if (cursor > start) --cursor;
        break;
      case scan::right:
        // Right stops at the end of the answer and never moves the cursor past width.
        if (cursor < width && cursor < end()) ++cursor;
        break;
      case scan::end:
        cursor = end();
        break;
      case scan::ins:
        insert = !insert;
        con.set_cursor_shape(insert ? insert_shape() : entry_shape);
        break;
      case scan::del:
        // Del at the end of the answer deletes nothing, but the row is still redrawn and the
        // snapshot set.
        if (std::size_t(cursor - start) < answer.size()) answer.erase(std::size_t(cursor - start), 1);
        redraw();
        snapshot = answer;
        break;
      default:
        beep(con);
    }
  }

  // One key; true when the answer is complete.
  bool key(std::uint8_t c) {
    switch (c) {
      case 13:
        return true;
      case 8:
        if (cursor > start) {
          answer.erase(std::size_t(cursor - start - 1), 1);
          redraw();
          --cursor;
        }
        snapshot = answer;
        return false;
      case 27:
        // ESC on an untouched initial answer leaves the recall text as given, because the snapshot
        // is still empty then.
        if (!snapshot.empty()) recall = answer;
        answer.clear();
        redraw();
        cursor = start;
        return false;
      case 0:
        // An extended key comes as 0 and its scan code; a lone 0 is dropped.
        if (con.second_code_waiting()) extended(con.read_key());
        return false;
      default:
        if (c >= 32 && c <= 254) type(c);
        else beep(con);
        return false;
    }
  }
};

// Writes the message and beeps, then ends the whole program as failed, so an editing call never
// returns from here.
[[noreturn]] void too_long(Console& con, EditorName name, std::string_view what) {
  con.writeln(cat({"Out of range error during ", name == EditorName::edreadln ? "EDREADLN" : "EDREABLN",
                   ", ", what}));
  beep(con);
  end_program(Outcome::failed);
}

EditResult edit_line(Console& con, std::string_view prompt, std::string_view recall,
                     std::string_view initial, int edit_width) {
  Text p = clip(prompt);
  // The answer begins in the column right after the prompt, and the cursor starts there.
  int start = int(p.size()) + 1;
  Edit e{con, p, clip(recall), clip(initial), {}, edit_width, con.where_y(), start, start,
         true, con.cursor_shape()};
  con.set_cursor_shape(e.insert_shape());

  con.begin_edit();
  con.gotoxy(1, e.row);
  con.write(e.prompt);
  con.write(e.answer);
  for (;;) {
    con.gotoxy(e.cursor, e.row);
    con.set_edit_extent(e.end() - 1);
    std::uint8_t c = con.read_key();
    // Ctrl-C leaves at once without a new line and returns an empty answer marked as aborted.
    if (c == 3) {
      con.end_edit();
      con.set_cursor_shape(e.entry_shape);
      return {Text(), true};
    }
    if (e.key(c)) break;
  }
  // The extent is set again because the last key may have changed the answer's length.
  con.set_edit_extent(e.end() - 1);
  con.end_edit();
  con.writeln();
  con.set_cursor_shape(e.entry_shape);
  return {e.answer, false};
}

}  // namespace

EditResult EDREADLN(Console& con, std::string_view prompt, std::string_view recall, int edit_width,
                    EditorName name) {
  // The prompt and at least one answer column must fit within edit_width.
  if (int(clip(prompt).size()) + 1 > edit_width) too_long(con, name, "Prompt too long");
  return edit_line(con, prompt, recall, {}, edit_width);
}

EditResult EDREADLN_WITH_DEFAULT(Console& con, std::string_view prompt, std::string_view recall,
                                 std::string_view initial, int edit_width, EditorName name) {
  if (int(clip(prompt).size() + clip(initial).size()) + 1 > edit_width)
    too_long(con, name, "Prompt + default too long");
  return edit_line(con, prompt, recall, initial, edit_width);
}

}  // namespace conkit
