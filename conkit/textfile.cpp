// Buffered text and byte files over Linux file descriptors, with DOS result codes.
#include "conkit/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "conkit/dosfs.h"
#include "conkit/ending.h"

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

  int fd = ::open(linux_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(dos_open_error(errno, linux_path), where);

  // Linux opens a directory for reading; DOS refuses it as a file.
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(doserr::access_denied, where);
  }
  fd_ = fd;
  is_device_ = is_device_mode(st.st_mode);
  if (S_ISREG(st.st_mode)) size_ = std::int64_t(st.st_size);
  buffer_.resize(file_buffer_size);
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

  ssize_t got;
  do got = ::read(fd_, buffer_.data(), buffer_.size());
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    fail(dos_error(errno, FileStep::read, is_device_), where);
    return false;
  }
  if (got == 0) {
    physical_end_ = true;
    return false;
  }
  pos_ = buffer_.data();
  end_ = pos_ + got;
  ++fills_;
  return true;
}

bool TextReader::at_end(CallSite where) {
  return !fill(where) || *pos_ == ctrl_z;
}

// Line ends, formfeeds and dots are found through bit masks of 64-byte blocks of the
// buffer, made sixteen bytes at a time and kept from one line to the next: this is
// the inner loop of every program that reads a large file line by line.
void TextReader::load_block(const char* b) {
  block_ = b;
  block_fill_ = fills_;
  lf_bits_ = special_bits_ = 0;
  std::size_t n = std::min<std::size_t>(64, std::size_t(end_ - b));
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n'), ff = _mm_set1_epi8('\f'), dot = _mm_set1_epi8('.');
  for (; i + 16 <= n; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    auto lfs = std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf))));
    auto sps = std::uint64_t(unsigned(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, ff), _mm_cmpeq_epi8(x, dot)))));
    lf_bits_ |= lfs << i;
    special_bits_ |= sps << i;
  }
#endif
  for (; i < n; ++i) {
    if (b[i] == '\n') lf_bits_ |= std::uint64_t(1) << i;
    if (b[i] == '\f' || b[i] == '.') special_bits_ |= std::uint64_t(1) << i;
  }
}

const char* TextReader::find_line_end(const char* p, const char* limit, bool& formfeed_or_dot) {
  const char* kept_end = p + max_text;
  formfeed_or_dot = false;
  if (block_fill_ != fills_ || p < block_ || p >= block_ + 64) load_block(p);
  for (;;) {
    auto off = unsigned(p - block_);
    std::uint64_t live = ~std::uint64_t(0) << off;  // what stands at p or after it
    std::uint64_t lfs = lf_bits_ & live, sps = special_bits_ & live;
    if (lfs != 0) sps &= (std::uint64_t(1) << __builtin_ctzll(lfs)) - 1;
    if (sps != 0 && block_ + __builtin_ctzll(sps) < kept_end) formfeed_or_dot = true;
    if (lfs != 0) return std::min(block_ + __builtin_ctzll(lfs), limit);
    p = block_ + 64;
    if (p >= limit) return limit;
    load_block(p);
  }
}

std::string_view TextReader::read_line_view(CallSite where) {
  scratch_.clear();
  std::int64_t length = 0;  // the whole line so far, kept or skipped
  bool last_was_cr = false;

  while (fill(where)) {
    // The first Ctrl-Z of the buffer is found once per buffer, not once per line.
    if (ctrl_z_fill_ != fills_) {
      auto z = static_cast<const char*>(std::memchr(pos_, ctrl_z, std::size_t(end_ - pos_)));
      ctrl_z_ = z ? z : end_;
      ctrl_z_fill_ = fills_;
    }
    bool noted = false;
    const char* stop = find_line_end(pos_, ctrl_z_, noted);
    const char* nl = stop < ctrl_z_ ? stop : nullptr;
    auto run = std::size_t(stop - pos_);

    if (length == 0 && stop < end_) {
      formfeed_or_dot_ = noted;
      // The whole line is in the buffer: it is read where it stands.
      std::string_view line(pos_, std::min(run, max_text));
      if (nl && run > 0 && run <= max_text && stop[-1] == '\r') line.remove_suffix(1);
      pos_ = nl ? stop + 1 : stop;  // a Ctrl-Z stays unread: every later read sees the end
      return line;
    }

    if (scratch_.size() < max_text) scratch_.append(pos_, std::min(run, max_text - scratch_.size()));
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
      if (last_was_cr && std::int64_t(scratch_.size()) == length) scratch_.pop_back();
    }
    break;
  }
  formfeed_or_dot_ = scratch_.find_first_of("\f.") != Text::npos;
  return scratch_;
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

TextWriter::~TextWriter() {
  if (fd_ < 0) return;
  if (error_ == 0) drain(buffer_.data(), buffer_.size());
  ::close(fd_);
}

int TextWriter::fail(int code, CallSite where) {
  if (error_ == 0) error_ = code;
  if (checked_) raise_runtime_error(code, where);
  return code;
}

int TextWriter::open(const std::string& linux_path, CallSite where) {
  return open_as(linux_path, false, where);
}

int TextWriter::open_device(const std::string& linux_path, CallSite where) {
  return open_as(linux_path, true, where);
}

int TextWriter::open_as(const std::string& linux_path, bool device, CallSite where) {
  if (fd_ >= 0) {
    if (error_ == 0) drain(buffer_.data(), buffer_.size());
    ::close(fd_);
  }
  fd_ = -1;
  error_ = 0;
  written_ = 0;
  buffer_.clear();

  // A device is opened as it is: a missing one is a drive that is not ready, never
  // a new plain file in /dev.
  int fd = device ? ::open(linux_path.c_str(), O_WRONLY | O_CLOEXEC)
                  : ::open(linux_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 && device && errno == ENOENT) return fail(doserr::drive_not_ready, where);
  if (fd < 0) return fail(dos_open_error(errno, linux_path), where);
  struct stat st;
  fd_ = fd;
  is_device_ = ::fstat(fd, &st) == 0 && is_device_mode(st.st_mode);
  buffer_.reserve(file_buffer_size);
  return 0;
}

// Writes all of data; 0 or the DOS code of the failure.
int TextWriter::drain(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = ::write(fd_, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return dos_error(errno, FileStep::write, is_device_);
    // A device that takes nothing and reports nothing is full all the same.
    if (put == 0) return doserr::write_error;
    data += put;
    size -= std::size_t(put);
  }
  return 0;
}

int TextWriter::write(std::string_view bytes, CallSite where) {
  if (fd_ < 0) return fail(doserr::file_not_open, where);
  if (error_ != 0) return fail(error_, where);

  if (buffer_.size() + bytes.size() > file_buffer_size) {
    if (int code = drain(buffer_.data(), buffer_.size())) return fail(code, where);
    buffer_.clear();
  }
  // What does not fit in an empty buffer goes out at once, without a copy.
  if (bytes.size() >= file_buffer_size) {
    if (int code = drain(bytes.data(), bytes.size())) return fail(code, where);
  } else {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  }
  written_ += std::int64_t(bytes.size());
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
  if (fd_ < 0) return fail(doserr::file_not_open, where);
  if (error_ != 0) return fail(error_, where);
  int code = drain(buffer_.data(), buffer_.size());
  buffer_.clear();
  return code != 0 ? fail(code, where) : 0;
}

int TextWriter::close(CallSite where) {
  if (fd_ < 0) return fail(doserr::file_not_open, where);
  int code = error_ != 0 ? error_ : drain(buffer_.data(), buffer_.size());
  buffer_.clear();
  // The file is closed even after a failure, so that a retry starts afresh.
  if (::close(fd_) != 0 && errno != EINTR && code == 0)
    code = dos_error(errno, FileStep::write, is_device_);
  fd_ = -1;
  return code != 0 ? fail(code, where) : 0;
}

}  // namespace conkit
