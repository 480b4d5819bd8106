// libFuzzer target: VORNTYPE's printer text of a segment against the output
// routines' filtering, character by character: control codes as "#"; for the serial
// printers the 8-bit letters by their 7-bit codes (others "#") and, for the
// Gabriele, a blank after every "^"; at most 255 characters. And a whole printed
// pass of a file: the printer gets every line that is no page marker, cut into
// segments of the text width behind the margin, each filtered so and ended by CR LF.
//
// The first byte chooses the printer letter (and, with its top bit, a pass); for a
// segment the rest is the segment; for a pass two bytes choose the margin and the
// text width, and the rest is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/line_model.h"
#include "print/vorntype.h"
#include "support/fake_printer.h"
#include "support/script.h"

namespace {

std::string model_text(std::string_view segment, char letter) {
  const bool parallel = letter == 'B' || letter == 'D' || letter == 'H';
  std::string out;
  for (char ch : segment) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 32) {
      out += '#';
    } else if (parallel || c < 128) {
      out += ch;
      if (ch == '^' && letter == 'G') out += ' ';
    } else {
      switch (c) {
        case 132: out += '{'; break;
        case 134: out += '}'; break;
        case 148: out += '|'; break;
        case 153: out += '\\'; break;
        case 154: case 129: out += '~'; break;
        case 130: out += 'e'; break;
        case 144: out += 'E'; break;
        case 142: case 143: out += char(vorntype::serial_letter_map(c)); break;
        default: out += '#';
      }
    }
  }
  return out.substr(0, 255);
}

// A printed pass; Return answers every rows question with its default.
void check_pass(char letter, int margin, int width, std::string_view file) {
  std::string expected;
  const auto lines = line_model::lines_of(file);
  for (const auto& l : lines) {
    if (l.marker) continue;
    std::string line = l.text.empty() ? " " : l.text;
    for (std::size_t at = 0; at < line.size(); at += std::size_t(width))
      expected += model_text(std::string(std::size_t(margin), ' ') + line.substr(at, std::size_t(width)),
                             letter) + "\r\n";
  }

  int fd = ::memfd_create("type", 0);
  if (fd < 0 || ::write(fd, file.data(), file.size()) != ssize_t(file.size())) std::abort();
  testing_kit::Session s;
  for (std::size_t k = 0; k < lines.size() + 4; ++k) s.platform.press(testing_kit::Ret);
  testing_kit::FakePrinter printer;
  vorntype::Type type(s.con, printer);
  type.printer_letter = std::string(1, letter);
  vorntype::PassOptions o;
  o.file_name = "/proc/self/fd/" + std::to_string(fd);
  o.to_printer = true;
  o.printer_letter = type.printer_letter;
  o.left_margin = margin;
  o.text_width = width;
  s.text_mode();
  int code = s.run([&] { vorntype::print_file(type, o); });
  ::close(fd);
  // What follows the text is the printer's initialisation at the end of the pass.
  if (code != 0 || !printer.sent.starts_with(expected)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 3 && data[0] & 0x80) {
    const int margin = data[1] % 21;
    const int width = std::max(1, 10 + data[2] % 123 - margin);
    check_pass("BDGHL"[data[0] % 5], margin, width,
               std::string_view(reinterpret_cast<const char*>(data + 3), size - 3));
    return 0;
  }
  if (size < 1 || size > 256) return 0;
  const char letter = "BDGHLX"[data[0] % 6];
  std::string_view segment(reinterpret_cast<const char*>(data + 1), size - 1);
  auto rule = vorntype::print_rule(std::string(1, letter));
  if (vorntype::printer_text(segment, rule) != model_text(segment, letter)) std::abort();
  // Ä and Å go out as the two brackets, one each.
  auto a = vorntype::serial_letter_map(142), ring = vorntype::serial_letter_map(143);
  if (a == ring || (a != '[' && a != ']') || (ring != '[' && ring != ']')) std::abort();
  return 0;
}
