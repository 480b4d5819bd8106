// libFuzzer target: VORNLEAF. convert_line, expand_tabs and is_page_marker against
// plain models; and a whole split of a real file: one cutfile per page, each holding
// the page's lines (markers left out) converted as the options say, with CR LF, and
// the added empty line.
//
// The first two bytes choose the options and the blanks per tab; the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/line_model.h"
#include "fuzz/pass_dir.h"
#include "pagesplit/leaf.h"
#include "support/script.h"
#include "translate/letters.h"

namespace {

std::string model_convert(std::string_view line) {
  std::string out;
  for (char c : line) {
    auto at = vornswap::eight_bit_letters.find(c);
    out += at == std::string_view::npos ? c : vornswap::seven_bit_letters[at];
    if (c == '^') out += ' ';
  }
  return out.substr(0, 255);
}

std::string model_expand(std::string_view line, int blanks) {
  std::string out;
  for (char c : line) out += c == '\t' ? std::string(std::size_t(blanks), ' ') : std::string(1, c);
  return out.substr(0, 255);
}

const fuzz_files::PassDir& pass_dir() {
  static fuzz_files::PassDir dir("lf");
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  vornleaf::LeafOptions o;
  o.convert_letters = data[0] & 1;
  o.convert_tabs = data[0] & 2;
  o.echo = data[0] & 4;
  o.blanks = data[1] % 41;
  std::string file(reinterpret_cast<const char*>(data + 2), size - 2);
  const auto lines = line_model::lines_of(file);

  for (const auto& l : lines) {
    if (vornleaf::convert_line(l.text) != model_convert(l.text)) std::abort();
    if (vornleaf::expand_tabs(l.text, o.blanks) != model_expand(l.text, o.blanks)) std::abort();
    if (vornleaf::is_page_marker(l.text) != l.marker) std::abort();
  }

  // The cutfiles the model gives.
  std::vector<std::string> pages(1);
  for (const auto& l : lines) {
    if (l.marker) {
      pages.emplace_back();
      continue;
    }
    std::string text = l.text;
    if (o.convert_letters) text = model_convert(text);
    if (o.convert_tabs) text = model_expand(text, o.blanks);
    pages.back() += text + "\r\n";
  }
  if (pages.size() > 200) return 0;  // keep a run short; serials end at 999 anyway

  const auto& dir = pass_dir();
  dir.clear();
  dir.write("in.txt", file);
  testing_kit::Session s;
  s.text_mode();
  int code = s.run([&] { vornleaf::split_file(s.con, dir.dos_name("in.txt"), o, 0); });
  if (code != 0) std::abort();
  for (std::size_t k = 0; k < pages.size(); ++k) {
    std::string name = "in." + fuzz_files::serial_extension(int(k) + 1);
    if (!dir.exists(name) || dir.read(name) != pages[k] + "\r\n") std::abort();
  }
  if (dir.exists("in." + fuzz_files::serial_extension(int(pages.size()) + 1))) std::abort();
  if (dir.read("in.txt") != file) std::abort();
  return 0;
}
