// The line transformation: the margin, the kept columns, and the right end trimmed
// to the line's last visible character or padded out to the last column.
//
// It works on the line where it stands in the reader's buffer and writes into the
// caller's space, so that the pass over a large file copies each kept character once
// and allocates nothing. It is inline: the pass's loop holds it whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "conkit/text.h"

namespace vorncrop {

// The options of one pass, asked anew every time.
struct TrimOptions {
  int left_margin = 0;   // 0 to 40
  int first_column = 1;  // 1 to 255
  int last_column = 74;  // first_column to 255
  bool pad_right = false;
};

// The blank in files; on the screen a visible mark (character 127).
inline constexpr char file_pad_char = ' ', screen_pad_char = '\x7f';

// The position of the last character above 32 (unsigned) or a formfeed; 0 if none.
inline int visible_length(std::string_view line) { return int(conkit::visible_end(line, true)); }

struct CroppedLine {
  std::size_t length = 0;  // characters put in the caller's space
  int overflows = 0;       // columns past the 255th output position: one message each
  bool refused = false;    // too long to pad: the pass stops, nothing is written
};

// Transforms one input line (at most 255 characters) into out, which has room for
// max_text characters. The options must lie in their ranges. `readable` bytes may be
// read from the line's start (at least the line).
inline CroppedLine crop_line(std::string_view line, const TrimOptions& o, char pad_char, char* out,
                             std::size_t readable) {
  constexpr int room = int(conkit::max_text);
  const int n = int(line.size());
  const int first = o.first_column, margin = o.left_margin;
  CroppedLine r;

  // Trim mode within 255 characters, the usual case: the margin and the columns up
  // to the visible end, nothing to pad and nothing to cut.
  if (!o.pad_right && margin + o.last_column <= room) {
    const int e = std::min(visible_length(line), o.last_column);
    if (margin > 0) std::memset(out, pad_char, std::size_t(margin));
    r.length = std::size_t(margin);
    // Where the bytes up to the last column may be read, all of them are copied,
    // whatever the line's length, and only the line's part is kept: the copy's size
    // is the same for every line of the pass, so its branches are always foreseen,
    // where line lengths at random would miss them half the time.
    if (readable >= std::size_t(o.last_column)) {
      conkit::copy_short(out + margin, line.data() + first - 1, std::size_t(o.last_column - first + 1));
      r.length += std::size_t(std::max(0, e - first + 1));
      return r;
    }
    if (e >= first) {
      conkit::copy_short(out + margin, line.data() + first - 1, std::size_t(e - first + 1));
      r.length += std::size_t(e - first + 1);
    }
    return r;
  }

  // The last column taken. Padding a line makes it n + (last - first + 1) long (or
  // last + 1 when it ends before first), and the line is tested against 255 for
  // every position up to last + 1: so it is refused whenever n + last reaches 255,
  // even where the padded columns would fit.
  int e;
  if (o.pad_right) {
    if (n + o.last_column >= room) {
      r.refused = true;
      return r;
    }
    e = o.last_column;
  } else {
    e = std::min(visible_length(line), o.last_column);
  }

  if (margin > 0) std::memset(out, pad_char, std::size_t(margin));
  r.length = std::size_t(margin);
  if (first > e) return r;

  // Column i goes to position margin + i - first + 1; what lies past 255 is dropped.
  // The messages count columns i with margin + i > 255, whatever the first column.
  const int kept_to = std::min(e, room - margin + first - 1);
  const int from_line = std::min(kept_to, n);
  char* p = out + margin;
  if (from_line >= first) {
    conkit::copy_short(p, line.data() + first - 1, std::size_t(from_line - first + 1));
    p += from_line - first + 1;
  }
  // Pad mode only: the columns after the end of the line.
  const int pads = kept_to - std::max(from_line, first - 1);
  if (pads > 0) std::memset(p, pad_char, std::size_t(pads)), p += pads;
  r.length = std::size_t(p - out);
  r.overflows = std::max(0, e - std::max(first, room + 1 - margin) + 1);
  return r;
}

}  // namespace vorncrop
