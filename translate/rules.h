// The character rules of the translation: what each of the 256 codes becomes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vornswap {

struct TranslationOptions {
  int direction = 0;                 // 0 none, 1 to 7-bit, 2 to 8-bit
  bool formfeed_to_blank_lines = false;
  bool tabs_to_blanks = false;
  int blanks_per_tab = 1;            // 0 to 20, used with tabs_to_blanks
  bool read_beyond_end_mark = false; // Ctrl-Z shown as <#26> and reading goes on
};

// The output for one input character; its length is what the character count grows by.
struct TranslatedChar {
  std::array<char, 20> bytes{};
  std::uint8_t length = 0;
  bool ends = false;  // a Ctrl-Z that ends the translation
  std::string_view text() const { return {bytes.data(), length}; }
};

TranslatedChar translate_char(std::uint8_t c, const TranslationOptions& options);

// The rule of every code for one pass, worked out once.
using TranslationTable = std::array<TranslatedChar, 256>;
TranslationTable translation_table(const TranslationOptions& options);

}  // namespace vornswap
