// Keys as the PC delivers them, decoded from the bytes a terminal sends.
//
// The decoder does no I/O: it is fed bytes and asked for keys, and told when no
// more bytes are coming soon (a pause of about 50 ms on a terminal, the end of
// input in teletype mode), which is what tells a lone Esc from an escape sequence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace conkit {

// A key: a character code, or code 0 with a scan code for an extended key.
struct Key {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  bool extended() const { return code == 0; }
  friend bool operator==(const Key&, const Key&) = default;
};

// Scan codes of the extended keys.
namespace scan {
inline constexpr std::uint8_t home = 71, up = 72, pgup = 73, left = 75, right = 77, end = 79,
                              down = 80, pgdn = 81, ins = 82, del = 83, shift_tab = 15, f1 = 59,
                              f10 = 68, f11 = 133, f12 = 134, other = 0;
}
inline constexpr Key ext(std::uint8_t s) { return Key{0, s}; }

class KeyDecoder {
 public:
  // In teletype mode "\n" and "\r\n" are Return too.
  explicit KeyDecoder(bool teletype) : teletype_(teletype) {}

  void feed(std::string_view bytes);
  // The next key, or nothing when the bytes so far may be the start of a longer
  // sequence and settled is false (more bytes may be on their way).
  std::optional<Key> next(bool settled);
  bool empty() const { return head_ == buf_.size(); }
  void clear() { buf_.clear(), head_ = 0, scanned_ = 0, swallow_lf_ = false; }

  // Bytes looked at and moved since the decoder was made: the work done, which
  // grows with the input alone, however it is split into reads.
  std::uint64_t steps() const { return steps_; }

 private:
  std::optional<Key> escape_sequence(bool settled);
  std::optional<Key> csi_sequence(bool settled);
  std::optional<Key> character(bool settled);
  Key take(std::size_t n, Key k);

  bool teletype_;
  bool swallow_lf_ = false;  // the "\n" of a "\r\n" already taken as Return
  std::string buf_;
  std::size_t head_ = 0;  // the first byte of buf_ not yet taken
  // How far the escape sequence at head_ has been found to go on (0: not yet
  // looked at), so that a long sequence arriving in many reads is scanned once.
  std::size_t scanned_ = 0;
  std::uint64_t steps_ = 0;
};

}  // namespace conkit
