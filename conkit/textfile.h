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

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "conkit/text.h"

namespace conkit {

// The size of every file buffer.
inline constexpr std::size_t file_buffer_size = 64 * 1024;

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
  int open(const std::string& linux_path, CallSite where = CallSite::current());

  // Closes the file; 0 or the DOS code.
  int close(CallSite where = CallSite::current());

  bool is_open() const { return fd_ >= 0; }

  // The first failure since the file was opened; 0 when there was none.
  int error() const { return error_; }

  // The size of the file when it was opened; 0 for a device.
  std::int64_t size() const { return size_; }

 protected:
  // Makes at least one byte ready at pos_; false at the physical end, after a
  // failure (which it reports), or when the file is not open.
  bool fill(CallSite where);

  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  std::uint64_t fills_ = 0;  // buffers read so far

 private:
  int fail(int code, CallSite where);

  int fd_ = -1;
  bool checked_ = true;
  bool is_device_ = false;
  bool physical_end_ = false;
  int error_ = 0;
  std::int64_t size_ = 0;
  std::vector<char> buffer_;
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

  // Whether the line last read holds a formfeed or a dot: a line without either
  // cannot mark a page, and most lines are told so without looking at them again.
  bool line_has_formfeed_or_dot() const { return formfeed_or_dot_; }

 private:
  bool formfeed_or_dot_ = false;
  const char* ctrl_z_ = nullptr;  // the buffer's first Ctrl-Z at or after pos_, or end_
  std::uint64_t ctrl_z_fill_ = 0;
  Text scratch_;  // a line that crosses the end of the buffer

  // Bit masks of line feeds and of formfeeds and dots in the 64 bytes at block_.
  void load_block(const char* b);
  const char* find_line_end(const char* p, const char* limit, bool& formfeed_or_dot);
  const char* block_ = nullptr;
  std::uint64_t block_fill_ = 0, lf_bits_ = 0, special_bits_ = 0;
};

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

// Writes a text or byte file through a buffer.
class TextWriter {
 public:
  TextWriter() = default;
  // Flushes and closes quietly, so nothing written is lost when the program ends
  // by an exception.
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Checked (the default): failures are run-time errors; unchecked: codes.
  void set_checked(bool checked) { checked_ = checked; }

  // Creates linux_path, or truncates it when it exists (devices open as they are);
  // 0 or the DOS code.
  int open(const std::string& linux_path, CallSite where = CallSite::current());

  // Opens the device file linux_path as it is, creating nothing; a missing device
  // gives 152 (drive not ready).
  int open_device(const std::string& linux_path, CallSite where = CallSite::current());

  // Writes bytes as they are; 0 or the DOS code.
  int write(std::string_view bytes, CallSite where = CallSite::current());

  // Writes a line end, CR LF; 0 or the DOS code.
  int write_line_end(CallSite where = CallSite::current());

  // Writes text and a line end; 0 or the DOS code.
  int write_line(std::string_view text, CallSite where = CallSite::current());

  // Writes out the buffer; 0 or the DOS code (101 on a full disk).
  int flush(CallSite where = CallSite::current());

  // Flushes and closes the file; 0 or the DOS code.
  int close(CallSite where = CallSite::current());

  bool is_open() const { return fd_ >= 0; }

  // The first failure since the file was opened; 0 when there was none.
  int error() const { return error_; }

  // The bytes taken by write since the file was opened, buffered ones included.
  std::int64_t bytes_written() const { return written_; }

 private:
  int fail(int code, CallSite where);
  int drain(const char* data, std::size_t size);
  int open_as(const std::string& linux_path, bool device, CallSite where);

  int fd_ = -1;
  bool checked_ = true;
  bool is_device_ = false;
  int error_ = 0;
  std::int64_t written_ = 0;
  std::vector<char> buffer_;
};

}  // namespace conkit
