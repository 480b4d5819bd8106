// The character rules: the six letters converted, control and other 8-bit codes as
// symbols such as <#0>, formfeed, tab and Ctrl-Z by the options.
#include "translate/rules.h"

#include <cstdio>

#include "translate/letters.h"

namespace vornswap {

namespace {

// Appends each character of s to bytes, counting it in length.
TranslatedChar text_of(std::string_view s) {
  TranslatedChar t;
  for (char c : s) t.bytes[t.length++] = c;
  return t;
}

TranslatedChar symbol(std::uint8_t c) {
  char buf[8];
  // Decimal code in angle brackets, e.g. 200 gives "<#200>".
  std::snprintf(buf, sizeof buf, "<#%u>", unsigned(c));
  return text_of(buf);
}

// Either form counts, so letters already in the target form pass through the map too.
bool is_letter(std::uint8_t c) {
  return eight_bit_letters.find(char(c)) != std::string_view::npos ||
         seven_bit_letters.find(char(c)) != std::string_view::npos;
}

}  // namespace

TranslatedChar translate_char(std::uint8_t c, const TranslationOptions& o) {
  if (c == 9) {
    if (!o.tabs_to_blanks) return text_of("\t");
    TranslatedChar t;
    // Clamps to 0..20, e.g. 25 gives 20; every byte is blank, and length says how many count.
    t.length = std::uint8_t(o.blanks_per_tab < 0 ? 0 : o.blanks_per_tab > 20 ? 20 : o.blanks_per_tab);
    t.bytes.fill(' ');
    return t;
  }
  if (c == 12) return o.formfeed_to_blank_lines ? text_of("\r\n\r\n\r\n\r\n") : text_of("\f");
  if (c == 26) {
    if (o.read_beyond_end_mark) return symbol(c);
    // Without reading beyond the mark, Ctrl-Z gives no bytes and sets ends.
    TranslatedChar t;
    t.ends = true;
    return t;
  }
  if (c == 10 || c == 13) return text_of(std::string_view(reinterpret_cast<char*>(&c), 1));
  // Checked after the control cases and before the range rule, so 8-bit letters are mapped rather
  // than shown as symbols.
  if (is_letter(c)) {
    std::uint8_t m = scandinavian_map(c, o.direction);
    return text_of(std::string_view(reinterpret_cast<char*>(&m), 1));
  }
  if (c < 32 || c >= 128) return symbol(c);
  return text_of(std::string_view(reinterpret_cast<char*>(&c), 1));
}

TranslationTable translation_table(const TranslationOptions& options) {
  TranslationTable t;
  for (int c = 0; c < 256; ++c) t[std::size_t(c)] = translate_char(std::uint8_t(c), options);
  return t;
}

}  // namespace vornswap
