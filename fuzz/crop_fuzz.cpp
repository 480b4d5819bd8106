// libFuzzer target: VORNCROP's crop_line against the character-by-character model,
// for any options in their ranges, either pad character, and any number of readable
// bytes after the line.
//
// The first five bytes choose the margin, the columns, the mode, the pad character
// and the readable bytes past the line; the rest is the line (at most 255).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/crop_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  vorncrop::TrimOptions o;
  o.left_margin = data[0] % 41;
  o.first_column = 1 + data[1] % 255;
  o.last_column = o.first_column + data[2] % (256 - o.first_column);
  o.pad_right = data[3] & 1;
  const char pad = data[3] & 2 ? vorncrop::screen_pad_char : vorncrop::file_pad_char;
  std::string line(reinterpret_cast<const char*>(data + 5), std::min<std::size_t>(size - 5, 255));
  // Bytes that may be read past the line: none, or up to a whole line's room.
  std::size_t readable = line.size() + (data[4] & 0x80 ? 0 : data[4] % 64 * 4);
  auto model = vorncrop_model::model_line(line, o, pad);
  auto fast = vorncrop_model::fast_line(line, o, pad, readable, "\x1a\n\f.Page \t\xff");
  if (fast.out != model.out || fast.messages != model.messages || fast.refused != model.refused)
    std::abort();
  return 0;
}
