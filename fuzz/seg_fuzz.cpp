// libFuzzer target: VORNSEG. trimmed_length against a plain model; and a whole cut
// of a real file, for any options: the cutfiles hold the rows the cutting steps give
// (every line trimmed, blank lines left out on request, long lines wrapped after
// every max_width characters or truncated), and a filled cutfile is followed by
// another, empty when the input ended there.
//
// The first three bytes choose the options; the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cut/seg.h"
#include "fuzz/line_model.h"
#include "fuzz/pass_dir.h"
#include "support/script.h"

namespace {

std::size_t model_trimmed(std::string_view line) {
  std::size_t v = 0;
  for (std::size_t k = 0; k < line.size(); ++k)
    if (static_cast<unsigned char>(line[k]) > 32) v = k + 1;
  return v;
}

// The cutfiles' contents, as the cutting steps write them character by character.
std::vector<std::string> model_cut(const std::vector<line_model::Line>& lines,
                                   const vornseg::CutOptions& o) {
  std::vector<std::string> files;
  std::size_t next = 0;
  for (;;) {
    files.emplace_back();
    std::string& out = files.back();
    int line_count = 0;
    while (line_count < o.rows_per_cutfile) {
      if (next == lines.size()) return files;
      const std::string& l = lines[next++].text;
      std::size_t v = model_trimmed(l);
      if (!o.wrap && v > std::size_t(o.max_width)) v = std::size_t(o.max_width);
      int col = 0;
      for (std::size_t k = 0; k < v; ++k) {
        if (o.wrap && ++col > o.max_width) out += "\r\n", col = 1;
        out += l[k];
      }
      if (v == 0 && o.omit_blank) continue;
      out += "\r\n";
      ++line_count;
    }
  }
}

const fuzz_files::PassDir& pass_dir() {
  static fuzz_files::PassDir dir("sg");
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  vornseg::CutOptions o;
  o.omit_blank = data[0] & 1;
  o.wrap = data[0] & 2;
  o.rows_per_cutfile = 1 + data[1] % 64;
  o.max_width = 1 + data[2];
  if (o.max_width > 255) o.max_width = 255;
  std::string file(reinterpret_cast<const char*>(data + 3), size - 3);
  const auto lines = line_model::lines_of(file);
  for (const auto& l : lines)
    if (vornseg::trimmed_length(l.text) != model_trimmed(l.text)) std::abort();

  auto files = model_cut(lines, o);
  if (files.size() > 200) return 0;  // keep a run short; serials end at 999 anyway

  const auto& dir = pass_dir();
  dir.clear();
  dir.write("in.txt", file);
  testing_kit::Session s;
  s.text_mode();
  vornseg::Seg seg{s.con, 0, {}, {}};
  int code = s.run([&] {
    conkit::TextReader in;
    in.open((dir.path / "in.txt").string());
    vornseg::cut_file(seg, dir.dos_name("in.txt"), in, o);
    in.close();
  });
  if (code != 0) std::abort();
  for (std::size_t k = 0; k < files.size(); ++k) {
    std::string name = "in." + fuzz_files::serial_extension(int(k) + 1);
    if (!dir.exists(name) || dir.read(name) != files[k]) std::abort();
  }
  if (dir.exists("in." + fuzz_files::serial_extension(int(files.size()) + 1))) std::abort();
  if (dir.read("in.txt") != file) std::abort();
  return 0;
}
