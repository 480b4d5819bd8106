// libFuzzer target: the line reader and VORNSPAN's page measuring of its lines.
// With each vector width, read_line_view and scan_lines (stopped and resumed at
// lines the input chooses) give the lines of a byte-at-a-time model: a line ends at
// a line feed, a carriage return before it belongs to the line end, a Ctrl-Z ends
// the file, lines keep 255 characters. "Not a page mark" is never said of a line that
// is one, and VORNSPAN's page report (table rows and summary) is the model's.
//
// The first byte chooses the vector width, the second where scan_lines stops, the
// third whether (and where) the input comes right after 128 KiB less a little of
// plain lines, so that it crosses the edge of the reader's buffer. The rest is the
// file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "conkit/textfile.h"
#include "fuzz/line_model.h"
#include "pagelen/span.h"
#include "support/script.h"

namespace {

// One line as the reader gave it, checked against the model's next line.
struct Checker {
  const std::vector<line_model::Line>& model;
  std::size_t next = 0;
  void line(std::string_view text, bool may_mark_page) {
    if (next >= model.size()) std::abort();
    const line_model::Line& m = model[next++];
    if (text != m.text) std::abort();
    if (m.marker && !may_mark_page) std::abort();
    if (vornspan::is_page_marker(text) != m.marker) std::abort();
  }
};

// The report's table rows and summary, as the transcript shows them.
std::vector<std::string> model_report(const std::vector<line_model::Line>& lines) {
  std::vector<std::string> out;
  long long page = 0, previous = 0, cumulative = 0, width = 0;
  long long longest = 1, longest_rows = 0, widest = 1, widest_width = 0;
  auto more = [](long long w) { return std::string(w == 255 ? " or more" : ""); };
  auto close = [&](long long closing) {
    long long rows = closing - previous - 1;
    cumulative += rows;
    char row[96];
    std::snprintf(row, sizeof row, "%8lld%14lld%13lld%16lld", ++page, rows, cumulative, width);
    out.push_back(row + more(width));
    previous = closing;
    if (rows > longest_rows) longest = page, longest_rows = rows;
    if (width > widest_width) widest = page, widest_width = width;
    width = 0;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].marker) {
      if (i > 0) close((long long)i + 1);
      else previous = 1;
    } else {
      width = std::max(width, (long long)lines[i].text.size());
    }
  }
  close((long long)lines.size() + 1);
  out.push_back("Longest page " + std::to_string(longest) + " contains " +
                std::to_string(longest_rows) + " lines");
  out.push_back("Widest page " + std::to_string(widest) + " contains " +
                std::to_string(widest_width) + " colums" + more(widest_width));
  return out;
}

bool is_table_row(const std::string& line) {
  if (line.size() < 51) return false;
  for (std::size_t i = 0; i < 51; ++i)
    if (line[i] != ' ' && (line[i] < '0' || line[i] > '9')) return false;
  return line[7] != ' ';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const conkit::ScanVectors widths[] = {conkit::ScanVectors::none, conkit::ScanVectors::sse2,
                                        conkit::ScanVectors::avx2, conkit::ScanVectors::avx512};
  conkit::set_scan_vectors(widths[data[0] % 4]);
  const unsigned stops = data[1];
  std::string file;
  if ((data[2] & 0xC0) == 0xC0) {
    // Plain lines up to a little before the buffer's end.
    std::size_t before = conkit::file_buffer_size - data[2] % 128;
    while (file.size() + 64 <= before) file += std::string(63, 'x') + "\n";
    file += std::string(before - file.size(), 'y');
  }
  file.append(reinterpret_cast<const char*>(data + 3), size - 3);
  const auto model = line_model::lines_of(file);

  int fd = ::memfd_create("span", 0);
  if (fd < 0 || ::write(fd, file.data(), file.size()) != ssize_t(file.size())) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  {  // Line by line.
    conkit::TextReader in;
    in.open(path);
    Checker check{model};
    while (!in.at_end()) {
      std::string_view line = in.read_line_view();
      check.line(line, in.line_may_mark_page());
    }
    if (check.next != model.size()) std::abort();
  }
  {  // A scan, stopped at some lines; the line after a stop is read on its own.
    conkit::TextReader in;
    in.open(path);
    Checker check{model};
    std::size_t n = 0;
    while (!in.at_end()) {
      in.scan_lines([&](std::string_view line, bool may_mark_page) {
        check.line(line, may_mark_page);
        ++n;
        // At most one line in eight: a stop indexes the chunk after it again.
        return (n * 2654435761u >> 7) % 256 >= stops % 32;
      });
      if (in.at_end()) break;
      std::string_view line = in.read_line_view();
      check.line(line, in.line_may_mark_page());
      ++n;
    }
    if (check.next != model.size()) std::abort();
  }
  conkit::set_scan_vectors(conkit::ScanVectors::widest);

  {  // VORNSPAN's report, in teletype mode; Return answers every pause.
    testing_kit::Session s(true);
    for (std::size_t k = 0; k < model.size() / 8 + 4; ++k) s.platform.press(testing_kit::Ret);
    s.con.set_text_mode();
    int code = s.run([&] { vornspan::page_length_report(s.con, path); });
    if (code != 0) std::abort();
    std::vector<std::string> got;
    std::size_t at = 0;
    const std::string& out = s.platform.out;
    while (at < out.size()) {
      std::size_t end = out.find('\n', at);
      if (end == std::string::npos) end = out.size();
      std::string line = out.substr(at, end - at);
      if (is_table_row(line) || line.starts_with("Longest page") || line.starts_with("Widest page"))
        got.push_back(line);
      at = end + 1;
    }
    if (got != model_report(model)) std::abort();
  }
  ::close(fd);
  return 0;
}
