// The translation of one pass, with no I/O: input bytes in, output pieces and
// progress marks out, in the order a byte-at-a-time translation through DOS's
// fixed output buffer gives them.
//
// The input may come in chunks of any size. Runs of codes that become one
// character each are turned many at a time, but every byte counts as one read and
// the output goes out in pieces of exactly the buffer's size (the last one shorter),
// so marks and failed writes come where they came on DOS.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "translate/rules.h"

namespace vornswap {

// Where a translation's results go.
class TranslationSink {
 public:
  virtual ~TranslationSink() = default;
  // A full piece of output, or at the end what is left.
  virtual void write(std::string_view piece) = 0;
  // Progress mark number `mark`, due after every thousand characters.
  virtual void mark(int mark) = 0;
};

// The codes that become exactly one character: most of any text. They are turned
// sixteen or thirty-two at a time where the processor allows (the letters by
// compare and blend), else through a byte map.
class SingleMap {
 public:
  SingleMap(const TranslationTable& table, const TranslationOptions& options);

  // Turns the run of single codes at the start of in[0..room) into out; its length.
  // Reads and writes nothing at or past room.
  std::size_t translate(const char* in, std::size_t room, char* out) const;

 private:
#ifdef __SSE2__
  bool translate16(const char* in, char* out) const;
  __m128i extra_v_[10]{}, from_v_[6]{}, delta_v_[6]{};
#endif
#if defined(__x86_64__) && defined(__GNUC__)
  std::size_t translate32(const char* in, std::size_t room, char* out) const;
  template <bool letters_turn>
  __attribute__((target("avx2"))) std::size_t translate32_as(const char* in, std::size_t room,
                                                             char* out) const;
#endif

  std::array<int, 256> map_{};  // the one character, or -1
  char from_[6]{}, to_[6]{};
  int pairs_ = 0;
  char extra_[10]{};  // the single controls first, then the six letters
  int extra_count_ = 0;
  bool letters_turn_ = false;
  bool avx2_ = false;
};

class Translator {
 public:
  // piece: the size of the output buffer (at least 1); marks: whether progress
  // marks are wanted.
  Translator(const TranslationOptions& options, std::size_t piece, bool marks);

  // Translates the next input bytes, writing each piece as it fills; false once a
  // Ctrl-Z has ended the text (the rest of the bytes and any later ones unread).
  bool feed(std::string_view bytes, TranslationSink& sink);
  // Writes what is left of the last piece.
  void finish(TranslationSink& sink);

  // Characters produced so far.
  std::int64_t count() const { return count_; }

 private:
  void write_full_pieces(TranslationSink& sink);

  const TranslationTable table_;
  const SingleMap singles_;
  const std::size_t piece_;
  const bool marks_;
  // The piece being filled, with room past its end for the longest code: a code
  // of several characters may run over, and what runs over begins the next piece.
  std::vector<char> stage_;
  std::size_t n_ = 0;  // characters in stage_, always below piece_ between codes
  std::int64_t count_ = 0;
  int progress_ = 0;  // characters since the last mark
  // The number of the last mark, a 16-bit signed number as on DOS: after 32767
  // comes -32768.
  std::int16_t mark_ = 0;
  bool ended_ = false;
};

}  // namespace vornswap
