// Text and byte files: buffered input opened read-only, buffered output created or
// truncated, each step with a DOS result code.
//
// A file object is checked by default: a step that fails is a run-time error with
// the step's DOS code (raised at the caller's line). An unchecked object instead
// gives the code back, 0 for success, and keeps the first failure in error(), for
// the places that test their files (prompts, the translation program).
//
// Text input: a line ends at a line feed, a carriage return right before it belongs
// to the line end, a lone carriage return is an ordinary character, a Ctrl-Z ends
// the file, and lines keep their first 255 characters. Text output ends lines with
// CR LF. Bytes are never converted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "conkit/linescan.h"
#include "conkit/text.h"

namespace conkit {

// The size of every file buffer.
inline constexpr std::size_t file_buffer_size = 128 * 1024;

// Bytes that may be read from the start of any line a TextReader gives: the line,
// and past it whatever its buffer holds there, which means nothing. A pass may copy
// the same number of bytes for every line, up to this many, and keep only the
// line's part: a copy of one size has its branches always foreseen.
inline constexpr std::size_t line_reach = 2 * (max_text + 1);

// The buffer of a DOS text file. Output goes out in larger pieces, but a failure is
// reported where this buffer met it: a write fails when a full block of it cannot
// be written, the close when only the last partial block cannot.
inline constexpr std::size_t dos_file_buffer = 4096;
static_assert(file_buffer_size % dos_file_buffer == 0);

class PrinterPort;

// Where a step was called from: the address of its run-time error.
using CallSite = std::source_location;

// A file opened read-only with its buffer; the readers below add the reading rules.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Checked (the default): failures are run-time errors; unchecked: codes.
  void set_checked(bool checked) { checked_ = checked; }

  // Opens linux_path read-only (a directory is refused with 5); 0 or the DOS code.
  // The open never waits: a FIFO with no writer reads as an empty file.
  int open(const std::string& linux_path, CallSite where = CallSite::current());

  // Closes the file; 0 or the DOS code.
  int close(CallSite where = CallSite::current());

  bool is_open() const { return fd_ >= 0; }

  // The first failure since the file was opened; 0 when there was none.
  int error() const { return error_; }

  // The size of the file when it was opened; 0 for a device.
  std::int64_t size() const { return size_; }

  // True when the open file is a plain file with this device and inode number.
  bool holds(std::uint64_t device, std::uint64_t inode) const {
    return fd_ >= 0 && regular_ && device == device_ && inode == inode_;
  }

  // Called before each buffer is read, so that a long pass over a large or endless
  // input lets the console look at the keyboard and show the screen (Console::working).
  void set_between_buffers(std::function<void()> hook) { between_buffers_ = std::move(hook); }

 protected:
  // Makes at least one byte ready at pos_; false at the physical end, after a
  // failure (which it reports), or when the file is not open.
  bool fill(CallSite where);

  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  std::uint64_t fills_ = 0;  // buffers read so far

  // Bytes before and after the read part of the buffer, so that a line scan may read
  // the byte before pos_ and 64 bytes past end_, and a line line_reach bytes from its
  // start (what is found there is ignored).
  static constexpr std::size_t buffer_front = 64, buffer_back = line_reach;

 private:
  int fail(int code, CallSite where);

  int fd_ = -1;
  bool checked_ = true;
  bool is_device_ = false;
  bool regular_ = false;
  bool physical_end_ = false;
  int error_ = 0;
  std::int64_t size_ = 0;
  std::uint64_t device_ = 0, inode_ = 0;
  std::vector<char> buffer_;
  std::function<void()> between_buffers_;
};

// Reads a text file line by line.
class TextReader : public InputFile {
 public:
  // True at the physical end, at a Ctrl-Z, or after a failed read.
  bool at_end(CallSite where = CallSite::current());

  // The next line without its line end, cut to 255 characters (the rest of the line
  // is skipped); an empty text at the end.
  Text read_line(CallSite where = CallSite::current());

  // The same line without a copy: valid until the next read.
  std::string_view read_line_view(CallSite where = CallSite::current());

  // Whether the line last read may mark a page: false when its first 255 characters
  // hold neither a formfeed nor ".page" in any letter case, so most lines are told
  // apart without looking at them again (true may still be a line that is no marker).
  bool line_may_mark_page() const { return may_mark_page_ || !page_hints_; }

  // Whether lines are told apart as above (the default). Without, every line may
  // mark a page, and a program that never looks for pages reads its lines quicker.
  void set_page_hints(bool on) { page_hints_ = on; }

  // Reads every line that comes next, as read_line_view would, and calls
  // on_line(std::string_view line, bool may_mark_page) for each, until on_line gives
  // false or the file ends. may_mark_page is false only for a line that is no page
  // marker, as with line_may_mark_page(). The line is valid during the call. After a
  // false, reading goes on after that line.
  // This is the loop of a program that looks at every line of a large file: lines
  // that stand whole in the buffer are found a few kilobytes at a time, without a
  // call per line.
  template <class OnLine>
  void scan_lines(OnLine&& on_line, CallSite where = CallSite::current());

 private:
  bool may_mark_page_ = false;
  bool page_hints_ = true;
  // A line that crosses the end of the buffer, with room to be read as far as a line
  // in the buffer.
  char scratch_[line_reach] = {};
  std::size_t scratch_size_ = 0;

  // Bit masks of the 64 bytes at block_: where a line stops (line feeds and Ctrl-Zs)
  // and possible page marks. find_line_end gives the first stop at p or after it, or
  // end_, and whether a possible mark stands in the first 255 characters before it.
  void load_block(const char* b);
  const char* find_line_end(const char* p, bool& may_mark_page);
  const char* block_ = nullptr;
  std::uint64_t block_fill_ = 0, stop_bits_ = 0, mark_bits_ = 0;

  // The line ends and possible page marks of up to one chunk of the buffer, in order.
  struct LineIndex {
    static constexpr std::size_t chunk = 4096;  // bytes, a multiple of 64
    const char* ends[chunk + 4];   // line feeds, then nullptr (a block writes 4 at least)
    const char* marks[chunk + 2];  // formfeeds and dots of ".page", then end_
    bool at_ctrl_z = false;        // the chunk stopped at a Ctrl-Z
  };
  std::unique_ptr<LineIndex> index_;
  // Indexes the bytes from `from` (inside the buffer) up to the next chunk, the end
  // of the buffer or the first Ctrl-Z, whichever comes first; returns where it stopped.
  // A mark carried in from before `from` (of the line that goes on there) comes first,
  // at `from`.
  const char* index_chunk(const char* from, bool carried_mark);
};

template <class OnLine>
void TextReader::scan_lines(OnLine&& on_line, CallSite where) {
  while (fill(where)) {
    // The lines that end inside the buffer, before any Ctrl-Z, a chunk at a time.
    const char* line = pos_;  // where the line being read starts
    bool marked = false;      // a possible mark in the part of the line before the chunk
    for (const char* from = pos_;;) {
      const char* next = index_chunk(from, marked);
      const char* const* end = index_->ends;
      const char* const* mark = index_->marks;
      for (const char* lf; (lf = *end) != nullptr; ++end) {
        // A mark is never at a line feed; the one carried in from the chunk before
        // stands at its start, which is at or before any line end.
        bool may_mark_page = *mark <= lf;
        while (*mark <= lf) ++mark;
        auto run = std::size_t(lf - line);
        // A carriage return before the line feed belongs to the line end. lf[-1] is
        // always readable (the buffer has bytes before its start); an empty line
        // ignores it.
        std::size_t kept = std::min(run - std::size_t((run != 0) & (lf[-1] == '\r')), max_text);
        std::string_view text(line, kept);
        line = lf + 1;
        if (!on_line(text, may_mark_page || !page_hints_)) {
          pos_ = line;
          return;
        }
      }
      marked = *mark != end_;
      if (index_->at_ctrl_z || next == end_) break;
      from = next;
    }
    pos_ = line;
    if (pos_ == end_) continue;
    // A line that goes past the end of the buffer or meets a Ctrl-Z is read with
    // care; the scan goes on after it.
    if (at_end(where)) return;
    std::string_view text = read_line_view(where);
    if (!on_line(text, line_may_mark_page())) return;
  }
}

// Reads a file byte by byte up to its physical end (Ctrl-Z is an ordinary byte).
class ByteReader : public InputFile {
 public:
  // True at the physical end or after a failed read.
  bool at_end(CallSite where = CallSite::current());

  // The next byte, 0 to 255; -1 at the end.
  int read_byte(CallSite where = CallSite::current());

  // The bytes that come next, as many as the buffer holds (valid until the next
  // read); empty at the end. The same bytes read_byte would give, one call for many.
  std::string_view read_some(CallSite where = CallSite::current());
};

// Writes a text or byte file, or the printer, through a buffer.
//
// Failures come where DOS's buffer of 4096 bytes (dos_file_buffer) met them: the
// first block goes out as soon as it is full, so that a device that takes nothing
// (a full disk, /dev/full) fails the write that fills it; later blocks gather up to
// file_buffer_size and go out together, and a failure among them still fails a
// write. At the close, what failed decides: a full block that DOS would already
// have written is a failed write (failed_writing()), only the last partial block is
// a failed close.
class TextWriter {
 public:
  TextWriter();
  // Flushes and closes quietly, so nothing written is lost when the program ends
  // by an exception.
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Checked (the default): failures are run-time errors; unchecked: codes.
  void set_checked(bool checked) { checked_ = checked; }
  bool checked() const { return checked_; }

  // Creates linux_path, or truncates it when it exists (devices open as they are);
  // 0 or the DOS code. Nothing is created in the device directory (5, as for a
  // user who may not write there). The file is opened first as it stands, and only
  // then truncated: when it is the file that `input` has open (a link to it may
  // have been made since its name was checked), it is left as it is, and the
  // result is 5 with is_the_input() true.
  int open(const std::string& linux_path, const InputFile* input = nullptr,
           CallSite where = CallSite::current());

  // Opens the device file linux_path as it is, creating nothing; a missing device
  // gives 152 (drive not ready).
  int open_device(const std::string& linux_path, CallSite where = CallSite::current());

  // Opens the printer port on target (as printer_target() gives it) as a text file:
  // PRN written by a program. Always 0: a printer that cannot be opened fails its
  // writes. Every full block goes to the printer at once.
  int open_printer(const std::string& target);

  // Writes bytes as they are; 0 or the DOS code.
  int write(std::string_view bytes, CallSite where = CallSite::current());

  // Writes a line end, CR LF; 0 or the DOS code.
  int write_line_end(CallSite where = CallSite::current());

  // Writes text and a line end; 0 or the DOS code.
  int write_line(std::string_view text, CallSite where = CallSite::current());

  // Writes out the buffer; 0 or the DOS code (101 on a full disk). The blocks
  // start afresh after it.
  int flush(CallSite where = CallSite::current());

  // Flushes and closes the file (a printer command is waited for); 0 or the DOS
  // code.
  int close(CallSite where = CallSite::current());
  // The same, with `rest` written as if it had been written before: the end of a
  // file made elsewhere goes out without a copy.
  int close_after(std::string_view rest, CallSite where = CallSite::current());

  bool is_open() const;

  // The first failure since the file was opened; 0 when there was none.
  int error() const { return error_; }

  // Whether that failure is one of writing, to be reported as a failed write even
  // when close() gave it: a full block could not be written, or a printer command
  // failed. False for a failed close (only the last partial block was lost).
  bool failed_writing() const { return failed_writing_; }

  // Whether the last open was refused because the file is the input.
  bool is_the_input() const { return is_the_input_; }

  // The bytes taken by write since the file was opened, buffered ones included.
  std::int64_t bytes_written() const { return written_; }

 private:
  int fail(int code, CallSite where);
  int fail_writing(int code, CallSite where);
  // Hands data on to the file or the printer; 0 or the DOS code, and in taken the
  // bytes that went out.
  int put(const char* data, std::size_t size, std::size_t* taken = nullptr);
  // The buffer's fill at which it goes out.
  std::size_t drain_point() const;
  void start();
  void release();
  int open_as(const std::string& linux_path, bool device, const InputFile* input, CallSite where);

  int fd_ = -1;
  std::unique_ptr<PrinterPort> printer_;
  bool checked_ = true;
  bool is_device_ = false;
  int error_ = 0;
  bool failed_writing_ = false;
  bool is_the_input_ = false;
  std::int64_t written_ = 0;
  std::int64_t put_ = 0;  // bytes handed on since the file was opened
  std::vector<char> buffer_;
};

// For tests: a step run just before TextWriter::open opens linux_path, to change the
// file system at the moment a race would. An empty function removes it.
void set_output_open_hook(std::function<void(const std::string& linux_path)> hook);

}  // namespace conkit
