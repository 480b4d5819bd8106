// The plain model of VORNCROP's line transformation that crop_line is checked
// against (in the tests and the fuzz target): the steps one character at a time.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "trim/line.h"

namespace vorncrop_model {

using vorncrop::TrimOptions;

struct ModelLine {
  std::string out;
  int messages = 0;  // "MAX ROW LENTGH" messages for the line
  bool refused = false;
};

inline void append(std::string& t, char c) {
  if (t.size() < 255) t.push_back(c);
}

// The last position, counted from the start, whose character is visible.
inline int model_visible_length(const std::string& line) {
  int last = 0;
  for (std::size_t k = 0; k < line.size(); ++k) {
    auto c = static_cast<unsigned char>(line[k]);
    if (c > 32 || c == 12) last = int(k + 1);
  }
  return last;
}

inline ModelLine model_line(std::string l, const TrimOptions& o, char pad) {
  l = l.substr(0, 255);
  const int n = int(l.size());
  ModelLine r;
  int e;
  if (o.pad_right) {
    for (int i = std::min(o.first_column, n); i <= o.last_column + 1; ++i) {
      if (n + i > 255) {
        r.refused = true, r.messages = 1;
        return r;
      }
      if (i <= o.last_column) append(l, pad);
    }
    e = int(l.size());
  } else {
    e = model_visible_length(l);
  }
  for (int k = 0; k < o.left_margin; ++k) append(r.out, pad);
  e = std::min(e, o.last_column);
  for (int i = o.first_column; i <= e; ++i) {
    append(r.out, l[std::size_t(i - 1)]);
    if (o.left_margin + i > 255) ++r.messages;
  }
  return r;
}

// The line at the start of a buffer with `readable` bytes (the line and what follows
// it, `junk`), and an output space of max_text characters: both on the heap at their
// exact sizes, so that a sanitizer sees any access past either.
inline ModelLine fast_line(const std::string& line, const TrimOptions& o, char pad,
                           std::size_t readable = 0, const std::string& junk = {}) {
  readable = std::max(readable, line.size());
  std::vector<char> in(line.begin(), line.end());
  for (std::size_t k = line.size(); k < readable; ++k) in.push_back(junk[k % junk.size()]);
  in.shrink_to_fit();
  std::vector<char> out(conkit::max_text);
  vorncrop::CroppedLine c =
      vorncrop::crop_line(std::string_view(in.data(), line.size()), o, pad, out.data(), readable);
  return {std::string(out.data(), c.length), c.refused ? 1 : c.overflows, c.refused};
}

}  // namespace vorncrop_model
