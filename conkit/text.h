// Counted strings: every text of the programs holds at most 255 code page 437 bytes.
//
// Texts are plain std::string values; the helpers below are the one place where
// the 255-character limit is enforced, so answers, names, lines and messages
// built with them never grow beyond it (what would go beyond is dropped).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace conkit {

using Text = std::string;
inline constexpr std::size_t max_text = 255;

// The first 255 characters of s.
inline Text clip(std::string_view s) { return Text(s.substr(0, max_text)); }

// Appends as much of s as still fits.
inline void append(Text& t, std::string_view s) {
  if (t.size() < max_text) t.append(s.substr(0, max_text - t.size()));
}
inline void append(Text& t, char c) {
  if (t.size() < max_text) t.push_back(c);
}

// The parts joined, cut at 255 characters.
inline Text cat(std::initializer_list<std::string_view> parts) {
  Text t;
  for (auto p : parts) append(t, p);
  return t;
}

// Decimal digits of a 64-bit value (counts of characters and rows can pass 4 GB).
inline Text decimal(std::int64_t v) { return std::to_string(v); }

// Copies n bytes (at most a text's 255) without a call: the lines are short, and a
// library call per line would cost more than the copy. Every load and store stays
// within the n bytes: the last piece overlaps the one before it.
inline void copy_short(char* dst, const char* src, std::size_t n) {
  // A copy of a fixed size is a few moves, without a call.
  auto piece = [&](std::size_t at, auto size) { std::memcpy(dst + at, src + at, size()); };
  using p32 = std::integral_constant<std::size_t, 32>;
  using p16 = std::integral_constant<std::size_t, 16>;
  using p8 = std::integral_constant<std::size_t, 8>;
  using p4 = std::integral_constant<std::size_t, 4>;
  if (n > 32) {
    // Up to 128 bytes at fixed places, without a loop: a pass copies one size for
    // every line, so these tests are always foreseen.
    piece(0, p32{});
    if (n > 64) {
      piece(32, p32{});
      if (n > 96) {
        piece(64, p32{});
        for (std::size_t k = 96; k + 32 < n; k += 32) piece(k, p32{});
      }
    }
    piece(n - 32, p32{});
  } else if (n >= 16) {
    piece(0, p16{}), piece(n - 16, p16{});
  } else if (n >= 8) {
    piece(0, p8{}), piece(n - 8, p8{});
  } else if (n >= 4) {
    piece(0, p4{}), piece(n - 4, p4{});
  } else {
    for (std::size_t k = 0; k < n; ++k) dst[k] = src[k];
  }
}

// The length of a line without its trailing characters of code 32 and below, a
// formfeed counting as visible when keep_formfeed.
inline std::size_t visible_end(std::string_view line, bool keep_formfeed) {
  auto visible = [&](std::size_t k) {
    auto c = static_cast<unsigned char>(line[k - 1]);
    return c > 32 || (keep_formfeed && c == '\f');
  };
  std::size_t n = line.size();
  if (n == 0) return 0;
  // One blank before the line end is common, and whether a line has it is a toss-up
  // for the branch predictor: it is taken off by arithmetic, the loop is for the rest.
  n -= std::size_t(!visible(n));
  while (n > 0 && !visible(n)) --n;
  return n;
}

}  // namespace conkit
