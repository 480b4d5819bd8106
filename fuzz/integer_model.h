// A plain reading of the integer rules, for parse_integer's fuzz target and the
// questions': the length limits, one leading sign, digits only, a signed 16-bit value.
#pragma once

#include <optional>
#include <string_view>

namespace integer_model {

inline std::optional<int> parse(std::string_view t) {
  if (t.empty() || t.size() > (t[0] == '-' ? 37u : 38u)) return std::nullopt;
  std::string_view digits = t[0] == '+' || t[0] == '-' ? t.substr(1) : t;
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  // Without the leading zeros, five digits at most can lie in range.
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  if (digits.size() > 5) return std::nullopt;
  long v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  if (t[0] == '-') v = -v;
  if (v < -32768 || v > 32767) return std::nullopt;
  return int(v);
}

}  // namespace integer_model
