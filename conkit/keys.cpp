// The key decoder: terminal bytes to PC key codes (xterm, VT220 and Linux console
// sequences; UTF-8 characters to their code page 437 codes).
#include "conkit/keys.h"

#include <array>

#include "conkit/cp437.h"

namespace conkit {

namespace {

// CSI and SS3 sequences ending in a letter: the letter and its key.
struct LetterKey {
  char final;
  std::uint8_t scan;
};
constexpr std::array<LetterKey, 11> letter_keys = {{{'A', scan::up},
                                                     {'B', scan::down},
                                                     {'C', scan::right},
                                                     {'D', scan::left},
                                                     {'H', scan::home},
                                                     {'F', scan::end},
                                                     {'P', scan::f1},
                                                     {'Q', scan::f1 + 1},
                                                     {'R', scan::f1 + 2},
                                                     {'S', scan::f1 + 3},
                                                     {'Z', scan::shift_tab}}};

// "CSI n ~" sequences: the number and its key.
struct TildeKey {
  int number;
  std::uint8_t scan;
};
constexpr std::array<TildeKey, 20> tilde_keys = {{
    {1, scan::home},       {2, scan::ins},        {3, scan::del},        {4, scan::end},
    {5, scan::pgup},       {6, scan::pgdn},       {7, scan::home},       {8, scan::end},
    {11, scan::f1},        {12, scan::f1 + 1},    {13, scan::f1 + 2},    {14, scan::f1 + 3},
    {15, scan::f1 + 4},    {17, scan::f1 + 5},    {18, scan::f1 + 6},    {19, scan::f1 + 7},
    {20, scan::f1 + 8},    {21, scan::f10},       {23, scan::f11},       {24, scan::f12},
}};

std::uint8_t letter_scan(char c) {
  for (auto k : letter_keys)
    if (k.final == c) return k.scan;
  return scan::other;
}

std::uint8_t tilde_scan(int n) {
  for (auto k : tilde_keys)
    if (k.number == n) return k.scan;
  return scan::other;
}

}  // namespace

std::optional<Key> KeyDecoder::next(bool settled) {
  if (swallow_lf_ && !buf_.empty()) {
    swallow_lf_ = false;
    if (buf_[0] == '\n') buf_.erase(0, 1);
  }
  if (buf_.empty()) return std::nullopt;
  unsigned char c = static_cast<unsigned char>(buf_[0]);
  if (c == 27) return escape_sequence(settled);
  if (c == '\r') {
    swallow_lf_ = teletype_;
    return take(1, Key{13, 0});
  }
  if (c == '\n') return take(1, Key{std::uint8_t(teletype_ ? 13 : 10), 0});
  if (c == 127) return take(1, Key{8, 0});  // Backspace, whichever code the terminal sends
  if (c < 128) return take(1, Key{c, 0});
  return character(settled);
}

std::optional<Key> KeyDecoder::character(bool settled) {
  char32_t u = 0;
  int n = cp437::decode_utf8(buf_, u);
  if (n == 0 && !settled) return std::nullopt;
  if (n <= 0) return take(1, ext(scan::other));
  auto code = cp437::from_unicode(u);
  // A character the PC cannot type is "any other key"; so is 255, the no-break
  // blank, which the editor refuses like the PC did.
  return take(std::size_t(n), code ? Key{*code, 0} : ext(scan::other));
}

std::optional<Key> KeyDecoder::escape_sequence(bool settled) {
  if (buf_.size() == 1) {
    if (!settled) return std::nullopt;
    return take(1, Key{27, 0});
  }
  char intro = buf_[1];
  if (intro == 'O') {  // SS3: arrows, Home, End and F1 to F4 in application mode
    if (buf_.size() < 3) return settled ? take(1, Key{27, 0}) : std::optional<Key>{};
    return take(3, ext(letter_scan(buf_[2])));
  }
  if (intro != '[') return take(1, Key{27, 0});  // Esc, then whatever followed it

  // CSI: parameters, then a final byte from '@' to '~'.
  std::size_t i = 2;
  if (i < buf_.size() && buf_[i] == '[') {  // Linux console F1 to F5: CSI [ A .. E
    if (buf_.size() < 4) return settled ? take(1, Key{27, 0}) : std::optional<Key>{};
    char f = buf_[3];
    return take(4, ext(f >= 'A' && f <= 'E' ? std::uint8_t(scan::f1 + (f - 'A')) : scan::other));
  }
  while (i < buf_.size() && static_cast<unsigned char>(buf_[i]) >= 0x20 &&
         static_cast<unsigned char>(buf_[i]) < 0x40)
    ++i;
  if (i == buf_.size()) return settled ? take(1, Key{27, 0}) : std::optional<Key>{};
  char final = buf_[i];
  std::string params = buf_.substr(2, i - 2);
  std::size_t len = i + 1;
  // Modified keys (CSI 1;5A and the like) are keys the PC did not have.
  if (params.find(';') != std::string::npos) return take(len, ext(scan::other));
  if (final == '~') {
    int n = 0;
    for (char d : params) {
      if (d < '0' || d > '9') return take(len, ext(scan::other));
      n = n * 10 + (d - '0');
      if (n > 1000) n = 1000;
    }
    return take(len, ext(tilde_scan(n)));
  }
  if (!params.empty() && params != "1") return take(len, ext(scan::other));
  return take(len, ext(letter_scan(final)));
}

}  // namespace conkit
