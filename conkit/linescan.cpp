// Line ends and page marks found 64 bytes at a time, through bit masks made with
// SSE2, AVX2 or AVX-512 instructions or byte by byte, and the index of a chunk of a
// text buffer built from them.
#include "conkit/linescan.h"

#include <algorithm>
#include <bit>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace conkit {

namespace {

constexpr char ctrl_z = 26;

// ---- Line ends and page marks, 64 bytes at a time ----
//
// The line readers look at a block of 64 bytes at a time through two bit masks (bit
// i for byte i): the line feeds, and the "rare" bytes: formfeeds, Ctrl-Zs, and dots
// followed by a P in either case. Ordinary text has almost none of the rare bytes, so
// telling them apart (which of the dots start ".page") is left to a plain loop. The
// loads reach the byte after the block, past the end of the text for the last block;
// the buffer has room for that (and what is found there is masked off).

struct BlockMasks {
  std::uint64_t lf = 0, rare = 0;
};

template <bool marks>
BlockMasks block_masks_plain(const char* b) {
  BlockMasks m;
  for (unsigned i = 0; i < 64; ++i) {
    char c = b[i];
    bool rare = c == ctrl_z || (marks && (c == '\f' || (c == '.' && (b[i + 1] | 0x20) == 'p')));
    m.lf |= std::uint64_t(c == '\n') << i;
    m.rare |= std::uint64_t(rare) << i;
  }
  return m;
}

#ifdef __SSE2__
template <bool marks>
inline BlockMasks block_masks_sse2(const char* b) {
  const __m128i lf = _mm_set1_epi8('\n'), ff = _mm_set1_epi8('\f'), z = _mm_set1_epi8(ctrl_z),
                dot = _mm_set1_epi8('.'), p = _mm_set1_epi8('p'), fold = _mm_set1_epi8(0x20);
  BlockMasks m;
  for (unsigned i = 0; i < 64; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    __m128i rare = _mm_cmpeq_epi8(x, z);
    if (marks) {
      __m128i next = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 1)), fold);
      rare = _mm_or_si128(_mm_or_si128(rare, _mm_cmpeq_epi8(x, ff)),
                          _mm_and_si128(_mm_cmpeq_epi8(x, dot), _mm_cmpeq_epi8(next, p)));
    }
    m.lf |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf)))) << i;
    m.rare |= std::uint64_t(unsigned(_mm_movemask_epi8(rare))) << i;
  }
  return m;
}

template <bool marks>
__attribute__((target("avx2"))) inline BlockMasks block_masks_avx2(const char* b) {
  const __m256i lf = _mm256_set1_epi8('\n'), ff = _mm256_set1_epi8('\f'),
                z = _mm256_set1_epi8(ctrl_z), dot = _mm256_set1_epi8('.'), p = _mm256_set1_epi8('p'),
                fold = _mm256_set1_epi8(0x20);
  BlockMasks m;
  for (unsigned i = 0; i < 64; i += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    __m256i rare = _mm256_cmpeq_epi8(x, z);
    if (marks) {
      __m256i next =
          _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 1)), fold);
      rare = _mm256_or_si256(_mm256_or_si256(rare, _mm256_cmpeq_epi8(x, ff)),
                             _mm256_and_si256(_mm256_cmpeq_epi8(x, dot), _mm256_cmpeq_epi8(next, p)));
    }
    m.lf |= std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, lf)))) << i;
    m.rare |= std::uint64_t(unsigned(_mm256_movemask_epi8(rare))) << i;
  }
  return m;
}

template <bool marks>
__attribute__((target("avx512f,avx512bw"))) inline BlockMasks block_masks_avx512(const char* b) {
  const __m512i x = _mm512_loadu_si512(b);
  BlockMasks m;
  m.lf = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\n'));
  m.rare = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(ctrl_z));
  if (marks) {
    const __m512i next = _mm512_or_si512(_mm512_loadu_si512(b + 1), _mm512_set1_epi8(0x20));
    __mmask64 dots = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('.'));
    m.rare |= _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\f')) |
              _mm512_mask_cmpeq_epi8_mask(dots, next, _mm512_set1_epi8('p'));
  }
  return m;
}
#endif

// Whether ".page" in any letter case starts at b. Only A-Z fold with 0x20, and
// b | 0x20 gives 'p', 'a', 'g' or 'e' only for that letter in either case.
bool page_at(const char* b) {
  return b[0] == '.' && (b[1] | 0x20) == 'p' && (b[2] | 0x20) == 'a' && (b[3] | 0x20) == 'g' &&
         (b[4] | 0x20) == 'e';
}

// Sorts the rare bytes of the block at b: gives the ones that may mark a page
// (formfeeds, dots of ".page"), and puts the Ctrl-Zs in ctrl_zs.
std::uint64_t possible_marks(const char* b, std::uint64_t rare, std::uint64_t& ctrl_zs) {
  std::uint64_t marks = 0;
  ctrl_zs = 0;
  for (; rare != 0; rare &= rare - 1) {
    auto i = unsigned(std::countr_zero(rare));
    std::uint64_t bit = std::uint64_t(1) << i;
    if (b[i] == ctrl_z)
      ctrl_zs |= bit;
    else if (b[i] == '\f' || page_at(b + i))
      marks |= bit;
  }
  return marks;
}

}  // namespace

// Whether text holds a formfeed or ".page" in any letter case.
bool holds_possible_mark(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\f') return true;
    if (text[i] == '.' && text.size() - i >= 5 && page_at(text.data() + i)) return true;
  }
  return false;
}

namespace {

// Indexes the blocks from `from` up to limit: the places of the line feeds (to ends)
// and, with marks, of the possible page marks (to marks), up to the first Ctrl-Z.
// Without them, the rare bytes are the Ctrl-Zs alone.
template <bool with_marks, BlockMasks (*block_masks)(const char*)>
inline ChunkIndex index_blocks(const char* from, const char* limit, const char** ends,
                               const char** marks) {
  ChunkIndex ix;
  for (const char* b = from; b < limit; b += 64) {
    BlockMasks m = block_masks(b);
    if (limit - b < 64) {  // the end of the buffer: what lies beyond is no text
      std::uint64_t keep = (std::uint64_t(1) << (limit - b)) - 1;
      m.lf &= keep;
      m.rare &= keep;
    }
    unsigned ctrl_z_at = 64;
    if (m.rare != 0) [[unlikely]] {
      std::uint64_t ctrl_zs = m.rare, found = 0;
      if (with_marks) found = possible_marks(b, m.rare, ctrl_zs);
      if (ctrl_zs != 0) {  // the text ends at the first one
        ctrl_z_at = unsigned(std::countr_zero(ctrl_zs));
        std::uint64_t before = (std::uint64_t(1) << ctrl_z_at) - 1;
        m.lf &= before;
        found &= before;
      }
      for (; found != 0; found &= found - 1) marks[ix.mark_count++] = b + std::countr_zero(found);
    }
    // Four places are written whatever the count (most blocks hold one or two line
    // ends), so that the loop has no branch that depends on the text. Bit 63 keeps the
    // count of zeros defined (and free of a test for zero) once the mask runs out;
    // places past the count are never read. Each place goes through an empty asm,
    // which keeps the four stores plain: the compiler would otherwise gather them into
    // one vector through shuffles, which costs more.
    const char** out = ends + ix.end_count;
    std::uint64_t lf = m.lf;
    auto count = unsigned(std::popcount(lf));
    constexpr std::uint64_t top = std::uint64_t(1) << 63;
    for (unsigned k = 0; k < 4; ++k) {
      const char* place = b + __builtin_ctzll(lf | top);
      asm("" : "+r"(place));
      out[k] = place;
      lf &= lf - 1;
    }
    if (count > 4) [[unlikely]] {
      for (unsigned k = 4; lf != 0; lf &= lf - 1) out[k++] = b + std::countr_zero(lf);
    }
    ix.end_count += count;
    if (ctrl_z_at < 64) {
      ix.stop = b + ctrl_z_at;
      ix.at_ctrl_z = true;
      return ix;
    }
  }
  ix.stop = limit;
  return ix;
}

// The loop with marks or without, as marks is given or null.
template <BlockMasks (*with)(const char*), BlockMasks (*without)(const char*)>
inline ChunkIndex index_with(const char* from, const char* limit, const char** ends,
                             const char** marks) {
  return marks ? index_blocks<true, with>(from, limit, ends, marks)
               : index_blocks<false, without>(from, limit, ends, marks);
}

ChunkIndex index_plain(const char* from, const char* limit, const char** ends,
                       const char** marks) {
  return index_with<block_masks_plain<true>, block_masks_plain<false>>(from, limit, ends, marks);
}

#ifdef __SSE2__
ChunkIndex index_sse2(const char* from, const char* limit, const char** ends,
                      const char** marks) {
  return index_with<block_masks_sse2<true>, block_masks_sse2<false>>(from, limit, ends, marks);
}

// The same loop compiled for AVX2 and for AVX-512 (with the bit instructions that
// come with them).
__attribute__((target("avx2,bmi,bmi2,popcnt"), flatten)) ChunkIndex index_avx2(
    const char* from, const char* limit, const char** ends, const char** marks) {
  return index_with<block_masks_avx2<true>, block_masks_avx2<false>>(from, limit, ends, marks);
}

__attribute__((target("avx512f,avx512bw,bmi,bmi2,popcnt"), flatten)) ChunkIndex index_avx512(
    const char* from, const char* limit, const char** ends, const char** marks) {
  return index_with<block_masks_avx512<true>, block_masks_avx512<false>>(from, limit, ends, marks);
}
#endif

// The widest vectors this processor has (with the bit instructions that come with
// them).
ScanVectors processor_vectors() {
#ifdef __SSE2__
  __builtin_cpu_init();
  bool bits = __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
              __builtin_cpu_supports("popcnt");
  if (bits && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
    return ScanVectors::avx512;
  if (bits && __builtin_cpu_supports("avx2")) return ScanVectors::avx2;
  return ScanVectors::sse2;
#else
  return ScanVectors::none;
#endif
}

ScanVectors scan_vectors = ScanVectors::widest;

ScanVectors vectors_in_use() {
  static const ScanVectors widest = processor_vectors();
  // The enumerators go from the widest to none: the narrower of the two is used.
  return std::max(scan_vectors, widest);
}

}  // namespace

void set_scan_vectors(ScanVectors vectors) { scan_vectors = vectors; }

ScanVectors scan_vectors_in_use() { return vectors_in_use(); }

BlockStops block_stops(const char* b, const char* end) {
#ifdef __SSE2__
  BlockMasks m = block_masks_sse2<true>(b);
#else
  BlockMasks m = block_masks_plain<true>(b);
#endif
  if (end - b < 64) {
    std::uint64_t keep = (std::uint64_t(1) << (end - b)) - 1;
    m.lf &= keep;
    m.rare &= keep;
  }
  std::uint64_t ctrl_zs = 0;
  BlockStops s;
  s.marks = m.rare != 0 ? possible_marks(b, m.rare, ctrl_zs) : 0;
  s.stops = m.lf | ctrl_zs;
  return s;
}

ChunkIndex index_line_ends(const char* from, const char* limit, const char** ends,
                           const char** marks) {
  switch (vectors_in_use()) {
#ifdef __SSE2__
    case ScanVectors::avx512: return index_avx512(from, limit, ends, marks);
    case ScanVectors::avx2: return index_avx2(from, limit, ends, marks);
    case ScanVectors::sse2: return index_sse2(from, limit, ends, marks);
#endif
    default: return index_plain(from, limit, ends, marks);
  }
}

}  // namespace conkit
