// Code page 437 and Unicode: the glyph of every code, and the way back for keys and names.
#include "conkit/cp437.h"

#include <algorithm>
#include <array>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace conkit::cp437 {

namespace {

// The PC's glyphs: control codes show their pictures (1 is a smiley, 12 the female
// sign), 127 is the house, 255 a no-break blank. Code 0 shows as a blank.
constexpr std::array<char32_t, 256> unicode_of = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Each glyph's UTF-8 bytes, padded to four so that one fixed-size copy puts any of
// them, and its length.
struct Utf8Table {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<std::uint8_t, 256> length{};
};

constexpr Utf8Table make_utf8_table() {
  Utf8Table t;
  for (int c = 0; c < 256; ++c) {
    char32_t u = unicode_of[c];
    auto& b = t.bytes[c];
    if (u < 0x80) {
      b[0] = char(u), t.length[c] = 1;
    } else if (u < 0x800) {
      b[0] = char(0xC0 | (u >> 6)), b[1] = char(0x80 | (u & 0x3F)), t.length[c] = 2;
    } else {
      b[0] = char(0xE0 | (u >> 12)), b[1] = char(0x80 | ((u >> 6) & 0x3F));
      b[2] = char(0x80 | (u & 0x3F)), t.length[c] = 3;
    }
  }
  return t;
}

constexpr Utf8Table utf8_table = make_utf8_table();

// One glyph to out, which has room for four bytes; returns the end of the glyph.
char* put_glyph(std::uint8_t c, char* out) {
  std::memcpy(out, utf8_table.bytes[c].data(), 4);
  return out + utf8_table.length[c];
}

// The glyphs of s[0..n) to out, which has room for 3 * n + 16 bytes; returns the
// end. Printable ASCII (32 to 126) is its own glyph and goes sixteen bytes at a
// time; in a block with other codes, each of them goes through the table and the
// ASCII between them in one store each (in a mixed text the other codes come every
// few bytes). Stores may run past the end of the glyphs: what follows overwrites it.
char* put_glyphs(const std::uint8_t* s, std::size_t n, char* out) {
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i space = _mm_set1_epi8(32), del = _mm_set1_epi8(127);
  // Below 32 as signed bytes: the control codes and 128 to 255; and 127.
  auto others = [&](__m128i x) {
    return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(x, space), _mm_cmpeq_epi8(x, del))));
  };
  auto store16 = [](char* p, __m128i x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); };
  for (; i + 16 <= n; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    store16(out, x);
    unsigned other = others(x);
    if (other == 0) {
      out += 16;
      continue;
    }
    // The block twice over, so that sixteen bytes from any offset in its first half
    // can be loaded.
    alignas(16) std::uint8_t block[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(block), x);
    _mm_store_si128(reinterpret_cast<__m128i*>(block + 16), x);
    int done = 0;  // bytes of the block converted
    do {
      int k = __builtin_ctz(other);
      store16(out, _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + done)));
      out = put_glyph(block[k], out + (k - done));
      done = k + 1;
      other &= other - 1;
    } while (other != 0);
    store16(out, _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + done)));
    out += 16 - done;
  }
  if (i < n && n >= 16) {
    // The last sixteen bytes, when all ASCII, go in one store over the output of
    // those already converted, which is then the same bytes.
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16));
    if (others(x) == 0) {
      std::size_t seen = i - (n - 16);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out - seen), x);
      return out - seen + 16;
    }
  }
#endif
  for (; i < n; ++i) out = put_glyph(s[i], out);
  return out;
}

}  // namespace

char32_t to_unicode(std::uint8_t c) { return unicode_of[c]; }

std::string_view glyph_utf8(std::uint8_t c) { return {utf8_table.bytes[c].data(), utf8_table.length[c]}; }

void append_glyphs(std::string& out, std::string_view codes) {
  // Through a buffer with room for the longest glyphs, so that the string grows by
  // what was written only.
  constexpr std::size_t chunk = 256;
  char buf[3 * chunk + 16];
  auto s = reinterpret_cast<const std::uint8_t*>(codes.data());
  for (std::size_t i = 0; i < codes.size(); i += chunk) {
    std::size_t n = std::min(chunk, codes.size() - i);
    out.append(buf, std::size_t(put_glyphs(s + i, n, buf) - buf));
  }
}

std::optional<std::uint8_t> from_unicode(char32_t u) {
  // ASCII stands for itself, control codes included; the pictures of the control
  // codes and the house map back to their codes.
  if (u < 0x80) return std::uint8_t(u);
  for (int c = 128; c < 256; ++c)
    if (unicode_of[c] == u) return std::uint8_t(c);
  for (int c = 1; c < 32; ++c)
    if (unicode_of[c] == u) return std::uint8_t(c);
  if (u == 0x2302) return std::uint8_t(127);
  return std::nullopt;
}

std::string to_utf8(std::string_view cp437_text) {
  std::string out;
  out.reserve(cp437_text.size());
  for (unsigned char c : cp437_text) {
    if (c < 0x80) out.push_back(char(c));
    else out.append(glyph_utf8(c));
  }
  return out;
}

std::optional<std::string> from_utf8(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t u;
    int n = decode_utf8(utf8.substr(i), u);
    if (n <= 0) return std::nullopt;
    auto c = from_unicode(u);
    if (!c) return std::nullopt;
    out.push_back(char(*c));
    i += std::size_t(n);
  }
  return out;
}

int decode_utf8(std::string_view s, char32_t& u) {
  if (s.empty()) return 0;
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(0);
  int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : -1;
  if (n < 0) return -1;
  if (s.size() < std::size_t(n)) {
    for (std::size_t k = 1; k < s.size(); ++k)
      if ((b(k) & 0xC0) != 0x80) return -1;
    return 0;  // incomplete: more bytes are needed
  }
  u = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return -1;
    u = (u << 6) | (b(k) & 0x3F);
  }
  // An overlong form (C0 8D for a carriage return), a surrogate or a code past
  // U+10FFFF is no UTF-8: it must not pass for the character it spells.
  constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (u < least[n] || (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) return -1;
  return n;
}

}  // namespace conkit::cp437
