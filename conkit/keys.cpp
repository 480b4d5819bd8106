// The key decoder: terminal bytes to PC key codes (xterm, VT220 and Linux console
// sequences; UTF-8 characters to their code page 437 codes).
#include "conkit/keys.h"

#include <algorithm>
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

// Bytes inside a CSI sequence: parameters (digits, ";" ...) and intermediates.
bool is_parameter(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 0x20 && u < 0x40;
}

// The bytes that end an escape sequence. Any other byte (a line end, another Esc,
// a control or 8-bit code) cannot belong to one: it ends the sequence unfinished
// and is read as a key of its own, so a line never swallows its line end.
bool is_final(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 0x40 && u <= 0x7E;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  // Taken bytes are dropped once they are at least as many as those left, so each
  // byte is moved at most once on average, however the input is split.
  if (head_ > 0 && head_ >= buf_.size() - head_) {
    steps_ += buf_.size() - head_;
    buf_.erase(0, head_);
    head_ = 0;
  }
  buf_.append(bytes);
  steps_ += bytes.size();
}

Key KeyDecoder::take(std::size_t n, Key k) {
  head_ += n;
  scanned_ = 0;
  if (empty()) buf_.clear(), head_ = 0;
  return k;
}

std::optional<Key> KeyDecoder::next(bool settled) {
  if (swallow_lf_ && !empty()) {
    swallow_lf_ = false;
    if (buf_[head_] == '\n') take(1, Key{});
  }
  if (empty()) return std::nullopt;
  ++steps_;
  unsigned char c = static_cast<unsigned char>(buf_[head_]);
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
  int n = cp437::decode_utf8(std::string_view(buf_).substr(head_), u);
  if (n == 0 && !settled) return std::nullopt;
  if (n <= 0) return take(1, ext(scan::other));
  auto code = cp437::from_unicode(u);
  // A character the PC cannot type is "any other key"; so is 255, the no-break
  // blank, which the editor refuses like the PC did.
  return take(std::size_t(n), code ? Key{*code, 0} : ext(scan::other));
}

// An Esc: alone, SS3 and a letter, or CSI. A sequence not complete yet waits for
// more bytes unless settled; settled, the Esc was a lone Esc and what follows it is
// typed text.
std::optional<Key> KeyDecoder::escape_sequence(bool settled) {
  std::string_view s = std::string_view(buf_).substr(head_);
  if (s.size() == 1) {
    if (!settled) return std::nullopt;
    return take(1, Key{27, 0});
  }
  char intro = s[1];
  if (intro == '[') return csi_sequence(settled);
  if (intro != 'O') return take(1, Key{27, 0});  // Esc, then whatever followed it

  // SS3: arrows, Home, End and F1 to F4 in application mode.
  if (s.size() < 3) return settled ? take(1, Key{27, 0}) : std::optional<Key>{};
  if (!is_final(s[2])) return take(2, ext(scan::other));
  return take(3, ext(letter_scan(s[2])));
}

// CSI: parameters, then a final byte from '@' to '~'.
std::optional<Key> KeyDecoder::csi_sequence(bool settled) {
  std::string_view s = std::string_view(buf_).substr(head_);
  if (s.size() > 2 && s[2] == '[') {  // Linux console F1 to F5: CSI [ A .. E
    if (s.size() < 4) return settled ? take(1, Key{27, 0}) : std::optional<Key>{};
    char f = s[3];
    if (!is_final(f)) return take(3, ext(scan::other));
    return take(4, ext(f >= 'A' && f <= 'E' ? std::uint8_t(scan::f1 + (f - 'A')) : scan::other));
  }
  // The parameters looked at by an earlier call are not looked at again.
  std::size_t i = std::max<std::size_t>(scanned_, 2);
  for (; i < s.size() && is_parameter(s[i]); ++i) ++steps_;
  scanned_ = i;
  if (i == s.size()) return settled ? take(1, Key{27, 0}) : std::optional<Key>{};
  if (!is_final(s[i])) return take(i, ext(scan::other));

  char final = s[i];
  std::string_view params = s.substr(2, i - 2);
  std::size_t len = i + 1;
  steps_ += params.size();  // read once more below
  // Modified keys (CSI 1;5A and the like) are keys the PC did not have.
  if (params.find(';') != std::string_view::npos) return take(len, ext(scan::other));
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
