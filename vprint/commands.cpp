// The command sets of the five printers: control bytes and escape sequences, each
// acted on as the printer does or skipped by its known length and counted, never
// printed as characters.
//
//   Brother (IBM Proprinter codes): ESC CR (two bytes, no mark), SI condensed, DC2
//     condensed off, SO / DC4 double width for the line, ESC 0 / 2 / 3 n line
//     spacing, ESC x n NLQ, ESC E / F and G / H bold, ESC W n wide, ESC : elite.
//   Diconix 150 (Epson ESC/P): ESC @ reset, ESC ! n master select (bit 0 elite,
//     2 condensed, 3 emphasised, 4 double strike, 5 double width), ESC 0 / 2 /
//     3 n / A n line spacing, SI, DC2, SO, DC4, ESC M / P, ESC W n, ESC x n.
//   HP PaintJet (PCL): ESC &k n S pitch mode, ESC &k n H, ESC (s n H, ESC &l n D
//     lines per inch, ESC &l n C, ESC (s n B stroke weight, ESC &s n C line wrap,
//     ESC &d @ / D underline, ESC (10U PC-8, ESC E reset; binary transfers (a
//     value then W) are skipped with their data.
//   Gabriele 8008 (Diablo 630 style): ESC US n pitch of n - 1 120ths of an inch
//     (n is the byte after US, whatever it is: 13, 11 and 9 included), ESC RS n
//     line spacing of n - 1 48ths, SI (no mark); "^" is a dead key.
//   LA50 (ANSI): ESC [ n w pitch, ESC [ n z lines per inch, ESC [ ... m bold; ESC
//     ESC starts the sequence again (the first ESC is dropped).
// The two serial printers take 7 data bits: bit 7 of every byte is dropped first.
#include <algorithm>
#include <charconv>
#include <vector>

#include "vprint/commands.h"

namespace vprint {

namespace {

constexpr std::uint8_t esc = 27;
// A sequence not ended within this many bytes is broken: its ESC and command byte
// are skipped and the rest prints.
constexpr std::size_t longest_sequence = 256;

bool serial(Model m) { return m == Model::gabriele || m == Model::la50; }

std::uint8_t byte_at(const Layout& l, std::string_view s, std::size_t k) {
  auto b = std::uint8_t(s[k]);
  return serial(l.model) ? std::uint8_t(b & 0x7f) : b;
}

void set_spacing_inches(Layout& l, double inches) {
  if (inches > 0) l.line_spacing = inches * points_per_inch;
}

// A list ended by NUL (tab stops): its length with the NUL, 0 when unfinished.
std::size_t nul_ended(std::string_view s, std::size_t from) {
  auto nul = s.find('\0', from);
  return nul == std::string_view::npos ? 0 : nul + 1;
}

// Graphics: a header of `header` bytes whose last two give the data length.
std::size_t graphics(Layout& l, std::string_view s, std::size_t header, long per_column) {
  if (s.size() < header) return 0;
  long columns = long(std::uint8_t(s[header - 2])) + 256L * std::uint8_t(s[header - 1]);
  l.skip = columns * per_column;
  ++l.counts.unknown_sequences;
  return header;
}

// A three-byte sequence ESC c n: act takes n; 0 while n has not come yet.
template <class Act>
std::size_t with_parameter(Layout& l, std::string_view s, Act act) {
  if (s.size() < 3) return 0;
  act(byte_at(l, s, 2));
  return 3;
}

// The escape sequences of the IBM Proprinter (the Brother in its mode II).
std::size_t brother_escape(Layout& l, std::string_view s) {
  if (s.size() < 2) return 0;
  std::uint8_t cmd = byte_at(l, s, 1);
  auto parameter = [&](auto act) { return with_parameter(l, s, act); };
  switch (cmd) {
    case '\r': return 2;  // no mark, no movement
    case 'x': return parameter([&](std::uint8_t n) { l.nlq = n & 1; });
    case '0': set_spacing_inches(l, 1.0 / 8); return 2;
    case '1': set_spacing_inches(l, 7.0 / 72); return 2;
    case '2': set_spacing_inches(l, 1.0 / 6); return 2;
    case '3': return parameter([&](std::uint8_t n) { set_spacing_inches(l, n / 216.0); });
    case 'E': case 'G': l.bold = true; return 2;
    case 'F': case 'H': l.bold = false; return 2;
    case 'W': return parameter([&](std::uint8_t n) { l.wide = n & 1; });
    case ':': l.elite = true; update_dot_matrix_pitch(l); return 2;
    case 'C':
      if (s.size() < 3) return 0;
      ++l.counts.unknown_sequences;
      return s[2] == 0 ? (s.size() < 4 ? 0 : 4) : 3;
    case 'K': case 'L': case 'Y': case 'Z': return graphics(l, s, 4, 1);
    case '\\': case '[': return graphics(l, s, 4, 1);
    case 'B': case 'D': {
      std::size_t n = nul_ended(s, 2);
      if (n) ++l.counts.unknown_sequences;
      return n;
    }
    case 'A': case 'J': case 'N': case 'Q': case 'S': case 'U': case '-': case '_': case 'I':
    case 'j':
      if (s.size() < 3) return 0;
      ++l.counts.unknown_sequences;
      return 3;
    case 'X':
      if (s.size() < 4) return 0;
      ++l.counts.unknown_sequences;
      return 4;
    default:
      ++l.counts.unknown_sequences;
      return 2;
  }
}

// The escape sequences of ESC/P (the Diconix 150 in its EPSON mode).
std::size_t diconix_escape(Layout& l, std::string_view s) {
  if (s.size() < 2) return 0;
  std::uint8_t cmd = byte_at(l, s, 1);
  auto parameter = [&](auto act) { return with_parameter(l, s, act); };
  auto skip = [&](std::size_t n) -> std::size_t {
    if (s.size() < n) return 0;
    ++l.counts.unknown_sequences;
    return n;
  };
  switch (cmd) {
    case '@': reset_state(l); return 2;
    case '!':
      return parameter([&](std::uint8_t n) {
        l.elite = n & 0x01;
        l.condensed = n & 0x04;
        l.bold = n & 0x18;  // emphasised or double strike
        l.wide = n & 0x20;
        update_dot_matrix_pitch(l);
      });
    // ESC 3 n is n/216 inch as on every ESC/P printer; VORNTYPE's spacing values
    // (38 for its 80, 96 for its 200) come out as that unit makes them.
    case '0': set_spacing_inches(l, 1.0 / 8); return 2;
    case '1': set_spacing_inches(l, 7.0 / 72); return 2;
    case '2': set_spacing_inches(l, 1.0 / 6); return 2;
    case '3': return parameter([&](std::uint8_t n) { set_spacing_inches(l, n / 216.0); });
    case 'A': return parameter([&](std::uint8_t n) { set_spacing_inches(l, n / 72.0); });
    case 'E': case 'G': l.bold = true; return 2;
    case 'F': case 'H': l.bold = false; return 2;
    case 'M': l.elite = true; update_dot_matrix_pitch(l); return 2;
    case 'P': l.elite = false; update_dot_matrix_pitch(l); return 2;
    case 15: l.condensed = true; update_dot_matrix_pitch(l); return 2;
    case 14: l.wide_line = true; return 2;
    case 'W': return parameter([&](std::uint8_t n) { l.wide = n & 1; });
    case 'x': return parameter([&](std::uint8_t n) { l.nlq = n & 1; });
    case 'C':
      if (s.size() < 3) return 0;
      return s[2] == 0 ? skip(4) : skip(3);
    case 'K': case 'L': case 'Y': case 'Z': return graphics(l, s, 4, 1);
    case '*': return graphics(l, s, 5, 1);
    case '^': return graphics(l, s, 5, 2);
    case 'B': case 'D': {
      std::size_t n = nul_ended(s, 2);
      if (n) ++l.counts.unknown_sequences;
      return n;
    }
    case '-': case 'S': case 'J': case 'N': case 'Q': case 'l': case 'R': case 'U': case 'k':
    case 'p': case 'a': case 'j': case 't': case 'w': case 'r': case 'q': case 'I': case 'i':
    case 's': case 'm': case 'e': case 'f':
      return skip(3);
    case '$': case '\\': return skip(4);
    default: return skip(2);
  }
}

// PCL: ESC, a parameterised character (33-47), a group character (96-126) when
// one follows, then value and parameter pairs; a lower-case parameter goes on, an
// upper-case one ends the sequence. ESC and one character of 48-126 is a
// two-character command.
std::size_t hp_escape(Layout& l, std::string_view s) {
  if (s.size() < 2) return 0;
  std::uint8_t kind = byte_at(l, s, 1);
  if (kind >= 48 && kind <= 126) {
    if (kind == 'E') {
      reset_state(l);  // the power-on state, end-of-line wrap off
    } else {
      ++l.counts.unknown_sequences;
    }
    return 2;
  }
  if (kind < 33 || kind > 47) {
    ++l.counts.unknown_sequences;  // a lone ESC; what follows is read on its own
    return 1;
  }
  std::size_t k = 2;
  std::uint8_t group = 0;
  if (k >= s.size()) return 0;
  if (std::uint8_t g = byte_at(l, s, k); g >= 96 && g <= 126) {
    group = g;
    ++k;
  }
  for (;;) {
    std::size_t start = k;
    while (k < s.size() && (std::isdigit(std::uint8_t(s[k])) || s[k] == '+' || s[k] == '-' || s[k] == '.')) ++k;
    if (k >= s.size()) return 0;
    double value = 0;
    {
      std::string_view digits = s.substr(start, k - start);
      if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
    }
    std::uint8_t p = byte_at(l, s, k);
    bool last = p >= 64 && p <= 94;
    if (!last && !(p >= 96 && p <= 126)) {
      ++l.counts.unknown_sequences;  // broken: what follows is read on its own
      return k;
    }
    ++k;
    std::uint8_t param = last ? p : std::uint8_t(p - 32);
    bool known = true;
    if (kind == '&' && group == 'k' && param == 'S') {
      l.pitch = value == 2 ? 16.67 : value == 4 ? 12 : 10;
    } else if (kind == '&' && group == 'k' && param == 'H') {
      if (value > 0) l.pitch = 120 / value;
    } else if (kind == '(' && group == 's' && param == 'H') {
      if (value > 0) l.pitch = value;
    } else if (kind == '&' && group == 'l' && param == 'D') {
      if (value > 0) set_spacing_inches(l, 1 / value);
    } else if (kind == '&' && group == 'l' && param == 'C') {
      set_spacing_inches(l, value / 48);
    } else if (kind == '(' && group == 's' && param == 'B') {
      l.bold = value > 0;
    } else if (kind == '&' && group == 's' && param == 'C') {
      l.wraps = value == 0;
    } else if (kind == '&' && group == 'd' && (param == '@' || param == 'D')) {
      // underline off and on: no change of place
    } else if (kind == '(' && group == 0 && param == 'U' && value == 10) {
      // PC-8, the code page 437 that is printed anyway
    } else {
      known = false;
      if (param == 'W') l.skip = long(std::max(0.0, value));  // a binary transfer's data
    }
    if (!known) ++l.counts.unknown_sequences;
    if (last || l.skip > 0) return k;
  }
}

// Diablo-style commands of the Gabriele 8008.
std::size_t gabriele_escape(Layout& l, std::string_view s) {
  if (s.size() < 2) return 0;
  std::uint8_t cmd = byte_at(l, s, 1);
  if (cmd == 0x1f || cmd == 0x1e || cmd == '\t' || cmd == '\v') {
    if (s.size() < 3) return 0;
    int n = byte_at(l, s, 2);
    if (cmd == 0x1f) l.pitch = 120.0 / std::max(n - 1, 1);
    else if (cmd == 0x1e) set_spacing_inches(l, std::max(n - 1, 1) / 48.0);
    else ++l.counts.unknown_sequences;  // absolute tabs
    return 3;
  }
  ++l.counts.unknown_sequences;
  return 2;
}

// The LA50's pitches (ESC [ n w) and lines per inch (ESC [ n z) by parameter.
double la50_pitch(int n) {
  static constexpr double pitches[] = {10, 10, 12, 13.2, 16.5, 5, 6, 6.6, 8.25};
  return n >= 0 && n < 9 ? pitches[n] : 0;
}
double la50_lines_per_inch(int n) {
  static constexpr double lines[] = {6, 6, 8, 12, 2, 3, 4};
  return n >= 0 && n < 7 ? lines[n] : 0;
}

void la50_csi(Layout& l, std::string_view parameters, bool intermediates, std::uint8_t final_byte) {
  bool plain = !intermediates && parameters.find_first_of("<=>?:") == std::string_view::npos;
  std::vector<int> values;
  for (std::size_t from = 0;;) {
    auto semi = parameters.find(';', from);
    std::string_view p = parameters.substr(from, semi == std::string_view::npos ? semi : semi - from);
    int v = 0;
    std::from_chars(p.data(), p.data() + p.size(), v);
    values.push_back(v);
    if (semi == std::string_view::npos) break;
    from = semi + 1;
  }
  if (plain && final_byte == 'w' && la50_pitch(values[0]) > 0) {
    l.pitch = la50_pitch(values[0]);
  } else if (plain && final_byte == 'z' && la50_lines_per_inch(values[0]) > 0) {
    set_spacing_inches(l, 1 / la50_lines_per_inch(values[0]));
  } else if (plain && final_byte == 'm') {
    for (int v : values) {
      if (v == 0 || v == 22) l.bold = false;
      if (v == 1) l.bold = true;
    }
  } else {
    ++l.counts.unknown_sequences;
  }
}

// ANSI sequences of the LA50: ESC [ parameters intermediates final, ESC P ... ESC \,
// ESC intermediates final.
std::size_t la50_escape(Layout& l, std::string_view s) {
  if (s.size() < 2) return 0;
  std::uint8_t cmd = byte_at(l, s, 1);
  if (cmd == esc) return 1;  // the second ESC starts the sequence again
  auto in = [&](std::size_t k, int lo, int hi) { return byte_at(l, s, k) >= lo && byte_at(l, s, k) <= hi; };
  std::size_t k = 2;
  if (cmd == '[') {
    while (k < s.size() && in(k, 0x30, 0x3f)) ++k;
    std::size_t end_of_parameters = k;
    while (k < s.size() && in(k, 0x20, 0x2f)) ++k;
    if (k >= s.size()) return 0;
    if (!in(k, 0x40, 0x7e)) {
      ++l.counts.unknown_sequences;  // broken: the byte that broke it is read on its own
      return k;
    }
    std::string parameters;
    for (std::size_t i = 2; i < end_of_parameters; ++i) parameters += char(byte_at(l, s, i));
    la50_csi(l, parameters, k > end_of_parameters, byte_at(l, s, k));
    return k + 1;
  }
  if (cmd == 'P') {  // a device control string, to ESC backslash
    for (; k + 1 < s.size(); ++k)
      if (byte_at(l, s, k) == esc && byte_at(l, s, k + 1) == '\\') {
        ++l.counts.unknown_sequences;
        return k + 2;
      }
    return 0;
  }
  k = 1;
  while (k < s.size() && in(k, 0x20, 0x2f)) ++k;
  if (k >= s.size()) return 0;
  ++l.counts.unknown_sequences;
  return in(k, 0x30, 0x7e) ? k + 1 : k;
}

std::size_t escape(Layout& l, std::string_view s) {
  switch (l.model) {
    case Model::brother: return brother_escape(l, s);
    case Model::diconix: return diconix_escape(l, s);
    case Model::hp: return hp_escape(l, s);
    case Model::gabriele: return gabriele_escape(l, s);
    case Model::la50: return la50_escape(l, s);
    case Model::plain: break;
  }
  ++l.counts.ignored_controls;  // the plain printer knows no sequences
  return 1;
}

bool dot_matrix(Model m) { return m == Model::brother || m == Model::diconix; }

}  // namespace

void update_dot_matrix_pitch(Layout& l) {
  // Elite comes before condensed: ESC/P has no condensed elite on a 9-pin head.
  if (l.elite) l.pitch = 12;
  else if (l.condensed) l.pitch = l.model == Model::brother ? 17.1 : 17.14;
  else l.pitch = 10;
}

std::size_t interpret(Layout& l, std::string_view s, bool at_end, const SheetSink& sink) {
  std::uint8_t c = byte_at(l, s, 0);
  if (c == esc) {
    if (std::size_t n = escape(l, s)) return n;
    if (!at_end && s.size() < longest_sequence) return 0;
    ++l.counts.unknown_sequences;
    return s.size() < longest_sequence ? s.size() : 2;
  }
  if (c == '^' && l.model == Model::gabriele) {
    put_character(l, U'^', false, sink);  // a dead key: the next character strikes here too
    return 1;
  }
  switch (c) {
    case '\r': carriage_return(l); return 1;
    case '\n': line_feed(l, sink); return 1;
    case '\f': form_feed(l, sink); return 1;
    case '\t': horizontal_tab(l, sink); return 1;
    default: break;
  }
  if (dot_matrix(l.model)) {
    switch (c) {
      case 15: l.condensed = true; update_dot_matrix_pitch(l); return 1;
      case 18: l.condensed = false; update_dot_matrix_pitch(l); return 1;
      case 14: l.wide_line = true; return 1;
      case 20: l.wide_line = false; return 1;
      default: break;
    }
  }
  if (c == 15 && l.model == Model::gabriele) return 1;  // the primary character set
  ++l.counts.ignored_controls;
  return 1;
}

}  // namespace vprint
