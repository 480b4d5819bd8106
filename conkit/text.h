// Counted strings: every text of the programs holds at most 255 code page 437 bytes.
//
// Texts are plain std::string values; the helpers below are the one place where
// the 255-character limit is enforced, so answers, names, lines and messages
// built with them never grow beyond it (what would go beyond is dropped).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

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

}  // namespace conkit
