// Code page 437, the PC's character set, and its Unicode glyphs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace conkit::cp437 {

// The Unicode character the PC shows for code c.
char32_t to_unicode(std::uint8_t c);

// The same glyph as UTF-8 bytes (1 to 3 of them).
std::string_view glyph_utf8(std::uint8_t c);

// Appends the glyphs of all of codes as UTF-8, control codes as their pictures
// (unlike to_utf8): what the screen shows of them.
void append_glyphs(std::string& out, std::string_view codes);

// The code for a typed or stored Unicode character, when code page 437 has it.
std::optional<std::uint8_t> from_unicode(char32_t u);

// Whole texts: code page 437 to UTF-8 (bytes below 128 unchanged), and back;
// the way back fails on invalid UTF-8 or a character the code page lacks.
std::string to_utf8(std::string_view cp437_text);
std::optional<std::string> from_utf8(std::string_view utf8);

// Decodes one UTF-8 character from the front of s: its length, 0 when s holds only
// the start of one, -1 when the bytes are no UTF-8.
int decode_utf8(std::string_view s, char32_t& u);

}  // namespace conkit::cp437
