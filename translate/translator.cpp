// The translation of a pass: runs of single codes many at a time, every other code
// through its rule, the output in pieces of the buffer's size, the progress marks.
#include "translate/translator.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "translate/letters.h"

namespace vornswap {

SingleMap::SingleMap(const TranslationTable& table, const TranslationOptions& options) {
  for (std::size_t c = 0; c < 256; ++c) map_[c] = table[c].length == 1 ? table[c].bytes[0] : -1;
  std::string_view from = options.direction == to_seven_bit   ? eight_bit_letters
                          : options.direction == to_eight_bit ? seven_bit_letters
                                                              : std::string_view();
  for (std::size_t k = 0; k < from.size(); ++k, ++pairs_) {
    from_[k] = from[k];
    to_[k] = char(scandinavian_map(std::uint8_t(from[k]), options.direction));
  }
  // Besides 32 to 127, the codes that stand for themselves or become one letter.
  for (int c : {9, 10, 12, 13})
    if (map_[std::size_t(c)] == c) extra_[extra_count_++] = char(c);
  letters_turn_ = options.direction == to_seven_bit;
  for (char c : eight_bit_letters) extra_[extra_count_++] = c;
#ifdef __SSE2__
  for (int k = 0; k < extra_count_; ++k) extra_v_[k] = _mm_set1_epi8(extra_[k]);
  for (int k = 0; k < pairs_; ++k) {
    from_v_[k] = _mm_set1_epi8(from_[k]);
    delta_v_[k] = _mm_set1_epi8(char(from_[k] ^ to_[k]));
  }
#endif
#if defined(__x86_64__) && defined(__GNUC__)
  avx2_ = __builtin_cpu_supports("avx2");
#endif
}

std::size_t SingleMap::translate(const char* in, std::size_t room, char* out) const {
  std::size_t run = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (avx2_) run = translate32(in, room, out);
#endif
#ifdef __SSE2__
  for (; run + 16 <= room; run += 16)
    if (!translate16(in + run, out + run)) break;
#endif
  for (; run < room; ++run) {
    int v = map_[static_cast<unsigned char>(in[run])];
    if (v < 0) break;
    out[run] = char(v);
  }
  return run;
}

#ifdef __SSE2__
// False, writing nothing that counts, when one of the sixteen is not single.
bool SingleMap::translate16(const char* in, char* out) const {
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  __m128i ok = _mm_cmpgt_epi8(x, _mm_set1_epi8(31));  // 32 to 127 (signed bytes)
  for (int k = 0; k < extra_count_; ++k) ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, extra_v_[k]));
  if (_mm_movemask_epi8(ok) != 0xFFFF) return false;
  // A letter becomes its pair: x xor (from xor to) where x is from.
  __m128i delta = _mm_setzero_si128();
  for (int k = 0; k < pairs_; ++k)
    delta = _mm_or_si128(delta, _mm_and_si128(_mm_cmpeq_epi8(x, from_v_[k]), delta_v_[k]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_xor_si128(x, delta));
  return true;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The same thirty-two at a time, on processors that have AVX2. When the letters
// themselves are turned (the common case), the compares that find them also tell
// that they are single.
std::size_t SingleMap::translate32(const char* in, std::size_t room, char* out) const {
  return letters_turn_ ? translate32_as<true>(in, room, out) : translate32_as<false>(in, room, out);
}

template <bool letters_turn>
std::size_t SingleMap::translate32_as(const char* in, std::size_t room, char* out) const {
  // Fixed counts, so the loops unroll: unused extras repeat the line feed (always
  // single), unused pairs have nothing to change.
  constexpr int extras = letters_turn ? 4 : 10;
  __m256i extra[extras], from[6], delta[6];
  for (int k = 0; k < extras; ++k) extra[k] = _mm256_set1_epi8(k < extra_count_ ? extra_[k] : '\n');
  for (int k = 0; k < 6; ++k) {
    from[k] = _mm256_set1_epi8(k < pairs_ ? from_[k] : 0);
    delta[k] = _mm256_set1_epi8(k < pairs_ ? char(from_[k] ^ to_[k]) : 0);
  }
  std::size_t run = 0;
  for (; run + 32 <= room; run += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + run));
    __m256i ok = _mm256_cmpgt_epi8(x, _mm256_set1_epi8(31));
    for (int k = 0; k < extras; ++k) ok = _mm256_or_si256(ok, _mm256_cmpeq_epi8(x, extra[k]));
    __m256i d = _mm256_setzero_si256();
    for (int k = 0; k < 6; ++k) {
      __m256i hit = _mm256_cmpeq_epi8(x, from[k]);
      if constexpr (letters_turn) ok = _mm256_or_si256(ok, hit);
      d = _mm256_or_si256(d, _mm256_and_si256(hit, delta[k]));
    }
    if (unsigned(_mm256_movemask_epi8(ok)) != 0xFFFFFFFFu) break;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + run), _mm256_xor_si256(x, d));
  }
  return run;
}
#endif

Translator::Translator(const TranslationOptions& options, std::size_t piece, bool marks)
    : table_(translation_table(options)),
      singles_(table_, options),
      piece_(std::max<std::size_t>(piece, 1)),
      marks_(marks),
      stage_(piece_ + sizeof(TranslatedChar::bytes)) {}

bool Translator::feed(std::string_view bytes, TranslationSink& sink) {
  if (ended_) return false;
  char* dst = stage_.data();
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    // A run of codes that become one character each and bring no mark: each adds
    // one to the progress. n_ < piece_ here, so the room cannot wrap around.
    std::size_t room = std::min(std::size_t(end - p), piece_ - n_);
    if (marks_)
      room = std::min(room, progress_ >= 999 ? std::size_t(0) : std::size_t(999 - progress_));
    std::size_t run = singles_.translate(p, room, dst + n_);
    n_ += run;
    count_ += std::int64_t(run);
    if (marks_) progress_ += int(run);
    p += run;
    if (n_ == piece_) {
      sink.write(std::string_view(dst, n_));
      n_ = 0;
      continue;
    }
    if (p == end) break;

    // One code the whole way: the progress mark first, then its text. (Without
    // marks the progress is not kept, so it cannot grow past an int.)
    if (marks_ && ++progress_ > 999) {
      mark_ = std::int16_t(mark_ + 1);  // wraps, as the 16-bit number did
      sink.mark(mark_);
      progress_ = 0;
    }
    const TranslatedChar& t = table_[static_cast<unsigned char>(*p++)];
    if (t.ends) {
      ended_ = true;
      return false;
    }
    std::memcpy(dst + n_, t.bytes.data(), t.length);
    n_ += t.length;
    count_ += t.length;
    if (marks_) progress_ += t.length - 1;
    if (n_ >= piece_) write_full_pieces(sink);
  }
  return true;
}

// The buffer went out each time it was full, in the middle of a code's text too:
// the full pieces go, and the characters past them begin the next piece.
void Translator::write_full_pieces(TranslationSink& sink) {
  char* dst = stage_.data();
  std::size_t done = 0;
  for (; n_ - done >= piece_; done += piece_) sink.write(std::string_view(dst + done, piece_));
  std::memmove(dst, dst + done, n_ - done);
  n_ -= done;
}

void Translator::finish(TranslationSink& sink) {
  if (n_ > 0) sink.write(std::string_view(stage_.data(), n_));
  n_ = 0;
}

}  // namespace vornswap
