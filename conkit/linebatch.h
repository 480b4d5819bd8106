// Lines made in place at the end of a batch and handed to a file writer in whole
// 4096-byte blocks, for the passes that write a large file line by line.
//
// The batch goes over when it holds the first block, and then whenever it holds as
// much as the writer's buffer: the writer sends such blocks on without a copy, and
// takes them at the very points where it would drain its own buffer, so a failed
// write shows where it would have shown had the lines been written one at a time.
// A printer gets every block as soon as it is full, so that it starts printing.
//
// The lines can also be shown (an echo on the screen) in large pieces: what is shown
// is always what a writer taking the lines one at a time would have taken by then.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "conkit/text.h"
#include "conkit/textfile.h"

namespace conkit {

class LineBatch {
 public:
  // Room for one line at a cursor: its characters and the line end.
  static constexpr std::size_t line_room = max_text + 2;

  // every_block: each block goes over as soon as it is full (a printer).
  explicit LineBatch(bool every_block = false);
  // A pass ended from inside (an abort confirmed during the work) keeps the lines
  // made so far: they go to the writer, quietly, before it is closed.
  ~LineBatch();

  // The lines go to `file` from now on, until close(); one batch serves a whole
  // series of files (the cutfiles of a pass).
  void begin(TextWriter& file);
  LineBatch(const LineBatch&) = delete;
  LineBatch& operator=(const LineBatch&) = delete;

  // Lines are made through a cursor, which the caller keeps in a local and so the
  // compiler in registers: the batch's own members it would read again after every
  // line, since for all it knows the line's bytes could have landed on them.
  struct Cursor {
    char* at;   // where the next line is made: room for line_room characters
    char* due;  // the batch goes over once `at` reaches it
  };
  Cursor cursor() { return {data_.get() + fill_, data_.get() + hand_over_at_}; }

  // The line of `length` characters at c.at is done; the line end follows.
  void end_line(Cursor& c, std::size_t length) {
    char* end = c.at + length;
    end[0] = '\r';
    end[1] = '\n';
    c.at = end + 2;
    if (c.at >= c.due) c = hand_over(c);
  }

  // The lines made through c are the batch's: before show(), close() or its end.
  void take_lines(const Cursor& c) { fill_ = std::size_t(c.at - data_.get()); }

  // Runs make(), which makes lines through c, and takes them in afterwards, also
  // when make() ends by an exception (a run-time error, an abort): they are kept.
  template <class Make>
  void make_lines(Cursor& c, Make&& make) {
    try {
      make();
    } catch (...) {
      take_lines(c);
      throw;
    }
    take_lines(c);
  }

  // Where shown lines go; show() gives it the lines made since it was last called.
  void set_show(std::function<void(std::string_view)> show) { show_ = std::move(show); }
  void show();

  // Shows what is left and closes the writer with it (TextWriter::close_after),
  // unchecked: 0 or the DOS code, as the writer's close gives it.
  int close();

 private:
  void hand_over();
  Cursor hand_over(const Cursor& c) {
    take_lines(c);
    hand_over();
    return cursor();
  }
  // Gives show_ the lines from shown_ up to `upto`.
  void show_upto(std::size_t upto);

  TextWriter* file_ = nullptr;
  bool every_block_;
  struct Release {
    void operator()(char* p) const;
  };
  std::unique_ptr<char[], Release> data_;
  std::size_t fill_ = 0, shown_ = 0;
  std::size_t hand_over_at_ = dos_file_buffer;
  std::function<void(std::string_view)> show_;
};

}  // namespace conkit
