// libFuzzer target: VORNTYPE's printer text of a segment against the output
// routines' filtering, character by character: control codes as "#"; for the serial
// printers the 8-bit letters by their 7-bit codes (others "#") and, for the
// Gabriele, a blank after every "^"; at most 255 characters.
//
// The first byte chooses the printer letter; the rest is the segment.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "print/vorntype.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
