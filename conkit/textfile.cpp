// Buffered text and byte files over Linux file descriptors, with DOS result codes.
#include "conkit/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "conkit/dosfs.h"
#include "conkit/ending.h"
#include "conkit/printer_port.h"

namespace conkit {

namespace {

constexpr char ctrl_z = 26;

bool is_device_mode(mode_t mode) {
  return S_ISCHR(mode) || S_ISBLK(mode);
}

}  // namespace

// ---- Input ----

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

int InputFile::fail(int code, CallSite where) {
  if (error_ == 0) error_ = code;
  if (checked_) raise_runtime_error(code, where);
  return code;
}

int InputFile::open(const std::string& linux_path, CallSite where) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pos_ = end_ = nullptr;
  physical_end_ = false;
  error_ = 0;
  size_ = 0;

  // Opened without waiting, which a FIFO with no writer would do for ever, then read
  // as usual: such a FIFO reads as an empty file.
  int fd = ::open(linux_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(dos_open_error(errno, linux_path), where);
  if (int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    int err = errno;
    ::close(fd);
    return fail(dos_error(err, FileStep::open), where);
  }

  // Linux opens a directory for reading; DOS refuses it as a file.
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(doserr::access_denied, where);
  }
  fd_ = fd;
  is_device_ = is_device_mode(st.st_mode);
  regular_ = S_ISREG(st.st_mode);
  device_ = std::uint64_t(st.st_dev);
  inode_ = std::uint64_t(st.st_ino);
  if (regular_) size_ = std::int64_t(st.st_size);
  buffer_.resize(buffer_front + file_buffer_size + buffer_back);
  return 0;
}

int InputFile::close(CallSite where) {
  if (fd_ < 0) return fail(doserr::file_not_open, where);
  int result = ::close(fd_);
  int err = errno;
  fd_ = -1;
  pos_ = end_ = nullptr;
  if (result != 0 && err != EINTR) return fail(dos_error(err, FileStep::read, is_device_), where);
  return 0;
}

bool InputFile::fill(CallSite where) {
  if (pos_ < end_) return true;
  if (fd_ < 0) {
    fail(doserr::file_not_open, where);
    return false;
  }
  if (physical_end_ || error_ != 0) return false;
  if (between_buffers_) between_buffers_();

  ssize_t got;
  char* data = buffer_.data() + buffer_front;
  do got = ::read(fd_, data, file_buffer_size);
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    fail(dos_error(errno, FileStep::read, is_device_), where);
    return false;
  }
  if (got == 0) {
    physical_end_ = true;
    return false;
  }
  pos_ = data;
  end_ = pos_ + got;
  ++fills_;
  return true;
}

bool TextReader::at_end(CallSite where) {
  return !fill(where) || *pos_ == ctrl_z;
}

// Line ends and possible page marks are found through bit masks of 64-byte blocks of
// the buffer, kept from one line to the next.
void TextReader::load_block(const char* b) {
  block_ = b;
  block_fill_ = fills_;
  BlockStops found = block_stops(b, end_);
  stop_bits_ = found.stops;
  mark_bits_ = found.marks;
}

const char* TextReader::find_line_end(const char* p, bool& may_mark_page) {
  const char* kept_end = p + max_text;
  may_mark_page = false;
  if (block_fill_ != fills_ || p < block_ || p >= block_ + 64) load_block(p);
  for (;;) {
    auto off = unsigned(p - block_);
    std::uint64_t live = ~std::uint64_t(0) << off;  // what stands at p or after it
    std::uint64_t stops = stop_bits_ & live, marks = mark_bits_ & live;
    if (stops != 0) marks &= (std::uint64_t(1) << __builtin_ctzll(stops)) - 1;
    if (marks != 0 && block_ + __builtin_ctzll(marks) < kept_end) may_mark_page = true;
    if (stops != 0) return block_ + __builtin_ctzll(stops);
    p = block_ + 64;
    if (p >= end_) return end_;
    load_block(p);
  }
}

const char* TextReader::index_chunk(const char* from, bool carried_mark) {
  if (!index_) index_ = std::make_unique<LineIndex>();
  LineIndex& ix = *index_;
  const char* limit = from + std::min(LineIndex::chunk, std::size_t(end_ - from));
  std::size_t carried = carried_mark ? 1 : 0;
  ix.marks[0] = from;
  ChunkIndex found =
      index_line_ends(from, limit, ix.ends, page_hints_ ? ix.marks + carried : nullptr);
  ix.ends[found.end_count] = nullptr;
  ix.marks[carried + found.mark_count] = end_;
  ix.at_ctrl_z = found.at_ctrl_z;
  return found.stop;
}

std::string_view TextReader::read_line_view(CallSite where) {
  scratch_size_ = 0;
  std::int64_t length = 0;  // the whole line so far, kept or skipped
  bool last_was_cr = false;

  while (fill(where)) {
    bool noted = false;  // a possible page mark in the kept part
    const char* stop = find_line_end(pos_, noted);
    const char* nl = stop < end_ && *stop == '\n' ? stop : nullptr;
    auto run = std::size_t(stop - pos_);

    if (length == 0 && stop < end_) {
      may_mark_page_ = noted;
      // The whole line is in the buffer: it is read where it stands.
      std::string_view line(pos_, std::min(run, max_text));
      if (nl && run > 0 && run <= max_text && stop[-1] == '\r') line.remove_suffix(1);
      pos_ = nl ? stop + 1 : stop;  // a Ctrl-Z stays unread: every later read sees the end
      return line;
    }

    std::size_t kept = std::min(run, max_text - scratch_size_);
    std::memcpy(scratch_ + scratch_size_, pos_, kept);
    scratch_size_ += kept;
    if (run > 0) {
      last_was_cr = stop[-1] == '\r';
      length += std::int64_t(run);
    }
    pos_ = stop;
    if (stop == end_) continue;
    if (nl) {
      ++pos_;
      // The carriage return is dropped only if it was kept, that is if the whole
      // line fitted.
      if (last_was_cr && std::int64_t(scratch_size_) == length) --scratch_size_;
    }
    break;
  }
  std::string_view line(scratch_, scratch_size_);
  may_mark_page_ = holds_possible_mark(line);
  return line;
}

Text TextReader::read_line(CallSite where) { return Text(read_line_view(where)); }

bool ByteReader::at_end(CallSite where) {
  return !fill(where);
}

int ByteReader::read_byte(CallSite where) {
  if (!fill(where)) return -1;
  return static_cast<unsigned char>(*pos_++);
}

std::string_view ByteReader::read_some(CallSite where) {
  if (!fill(where)) return {};
  std::string_view bytes(pos_, std::size_t(end_ - pos_));
  pos_ = end_;
  return bytes;
}

// ---- Output ----

namespace {

std::function<void(const std::string&)> output_open_hook;

}  // namespace

void set_output_open_hook(std::function<void(const std::string&)> hook) {
  output_open_hook = std::move(hook);
}

TextWriter::TextWriter() = default;

TextWriter::~TextWriter() { release(); }

bool TextWriter::is_open() const { return fd_ >= 0 || printer_ != nullptr; }

int TextWriter::fail(int code, CallSite where) {
  if (error_ == 0) error_ = code;
  if (checked_) raise_runtime_error(code, where);
  return code;
}

int TextWriter::fail_writing(int code, CallSite where) {
  if (error_ == 0) failed_writing_ = true;
  return fail(code, where);
}

// Writes out what is buffered, when nothing failed, and lets the file go without a
// word: for a new open and for the end by an exception.
void TextWriter::release() {
  if (!is_open()) return;
  if (error_ == 0) put(buffer_.data(), buffer_.size());
  if (printer_) printer_->close();
  else ::close(fd_);
  printer_.reset();
  fd_ = -1;
}

void TextWriter::start() {
  release();
  error_ = 0;
  failed_writing_ = false;
  is_the_input_ = false;
  written_ = 0;
  put_ = 0;
  buffer_.clear();
  buffer_.reserve(file_buffer_size);
}

int TextWriter::open(const std::string& linux_path, const InputFile* input, CallSite where) {
  return open_as(linux_path, false, input, where);
}

int TextWriter::open_device(const std::string& linux_path, CallSite where) {
  return open_as(linux_path, true, nullptr, where);
}

int TextWriter::open_printer(const std::string& target) {
  start();
  printer_ = std::make_unique<PrinterPort>();
  printer_->open(target);
  is_device_ = true;
  return 0;
}

int TextWriter::open_as(const std::string& linux_path, bool device, const InputFile* input,
                        CallSite where) {
  start();
  if (output_open_hook) output_open_hook(linux_path);

  // A device is opened as it is: a missing one is a drive that is not ready, never a
  // new plain file in the device directory, where no file is made at all. The file
  // is truncated only once it is known not to be the input.
  bool may_create = !device && !in_device_directory(linux_path);
  // A file the program makes is added to what the path lookups keep of its
  // directory, so that the next name there is found without reading it all again.
  auto slash = linux_path.rfind('/');
  std::string directory = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : linux_path.substr(0, slash);
  std::string entry = slash == std::string::npos ? linux_path : linux_path.substr(slash + 1);
  bool cache_current = may_create && directory_cache().was_current(directory);
  int fd = ::open(linux_path.c_str(), O_WRONLY | O_CLOEXEC | (may_create ? O_CREAT : 0), 0666);
  if (fd < 0 && errno == ENOENT && !may_create)
    return fail(device ? doserr::drive_not_ready : doserr::access_denied, where);
  if (fd < 0) return fail(dos_open_error(errno, linux_path), where);
  if (may_create) directory_cache().note_created(directory, entry, cache_current);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return fail(dos_error(err, FileStep::open), where);
  }
  if (input && input->holds(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino))) {
    ::close(fd);
    is_the_input_ = true;
    return fail(doserr::access_denied, where);
  }
  if (S_ISREG(st.st_mode) && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    return fail(dos_error(err, FileStep::open), where);
  }
  fd_ = fd;
  is_device_ = is_device_mode(st.st_mode);
  return 0;
}

int TextWriter::put(const char* data, std::size_t size, std::size_t* taken) {
  std::size_t done = 0;
  int code = 0;
  if (printer_) {
    // The printer gets DOS's blocks one by one, each a tested write of its own.
    while (done < size && code == 0) {
      std::size_t n = std::min(size - done, dos_file_buffer);
      code = printer_->write(std::string_view(data + done, n));
      if (code == 0) done += n;
    }
  } else {
    while (done < size) {
      ssize_t n = ::write(fd_, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        code = dos_error(errno, FileStep::write, is_device_);
        break;
      }
      // A device that takes nothing and reports nothing is full all the same.
      if (n == 0) {
        code = doserr::write_error;
        break;
      }
      done += std::size_t(n);
    }
  }
  put_ += std::int64_t(done);
  if (taken) *taken = done;
  return code;
}

std::size_t TextWriter::drain_point() const {
  // The first block goes out as soon as it is full, so that a file that takes
  // nothing fails where it failed on DOS; later blocks gather in the large buffer.
  // A printer gets every block at once, so that it starts printing.
  return printer_ || put_ == 0 ? dos_file_buffer : file_buffer_size;
}

int TextWriter::write(std::string_view bytes, CallSite where) {
  if (!is_open()) return fail(doserr::file_not_open, where);
  if (error_ != 0) return fail(error_, where);

  std::size_t size = bytes.size();
  while (!bytes.empty()) {
    std::size_t limit = drain_point();
    if (buffer_.empty() && bytes.size() >= limit) {
      // The whole blocks of a large write go out at once, without a copy.
      std::size_t whole = bytes.size() - bytes.size() % dos_file_buffer;
      if (int code = put(bytes.data(), whole)) return fail_writing(code, where);
      bytes.remove_prefix(whole);
      continue;
    }
    std::size_t take = std::min(bytes.size(), limit - buffer_.size());
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(take));
    bytes.remove_prefix(take);
    if (buffer_.size() == limit) {
      int code = put(buffer_.data(), buffer_.size());
      buffer_.clear();
      if (code != 0) return fail_writing(code, where);
    }
  }
  written_ += std::int64_t(size);
  return 0;
}

int TextWriter::write_line_end(CallSite where) {
  return write("\r\n", where);
}

int TextWriter::write_line(std::string_view text, CallSite where) {
  if (int code = write(text, where)) return code;
  return write_line_end(where);
}

int TextWriter::flush(CallSite where) {
  if (!is_open()) return fail(doserr::file_not_open, where);
  if (error_ != 0) return fail(error_, where);
  int code = put(buffer_.data(), buffer_.size());
  buffer_.clear();
  return code != 0 ? fail_writing(code, where) : 0;
}

int TextWriter::close(CallSite where) { return close_after({}, where); }

int TextWriter::close_after(std::string_view rest, CallSite where) {
  if (!is_open()) return fail(doserr::file_not_open, where);
  int code = error_;
  if (code == 0 && !rest.empty() && !buffer_.empty()) {
    buffer_.insert(buffer_.end(), rest.begin(), rest.end());
    written_ += std::int64_t(rest.size());
    rest = {};
  }
  if (code == 0 && !rest.empty()) written_ += std::int64_t(rest.size());
  std::string_view last = buffer_.empty() ? rest : std::string_view(buffer_.data(), buffer_.size());
  if (code == 0 && !last.empty()) {
    std::size_t taken = 0;
    code = put(last.data(), last.size(), &taken);
    // The whole blocks among what is left went out with writes on DOS; only the
    // last partial block went out with the close.
    if (code != 0 && taken < last.size() - last.size() % dos_file_buffer) failed_writing_ = true;
  }
  buffer_.clear();

  // The file is closed even after a failure, so that a retry starts afresh.
  int closed = 0;
  if (printer_) {
    // A print command that failed may have printed nothing of what it was given.
    closed = printer_->close();
    if (closed != 0 && error_ == 0) failed_writing_ = true;
    printer_.reset();
  } else if (::close(fd_) != 0 && errno != EINTR) {
    closed = dos_error(errno, FileStep::write, is_device_);
  }
  fd_ = -1;
  if (code == 0) code = closed;
  return code != 0 ? fail(code, where) : 0;
}

}  // namespace conkit
