// Finding line ends and possible page marks in a text buffer, 64 bytes at a time,
// with the widest vector instructions the processor has (SSE2, AVX2, AVX-512) or
// byte by byte. TextReader reads its lines through these.
//
// The scans read up to 64 bytes past the text they are given (and the byte before
// it); the caller's buffer must have room there. What they find there is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace conkit {

// The vector instructions that look for line ends: the widest this processor has
// (the default), or at most AVX-512, AVX2, SSE2, or none (byte by byte). The results
// are the same; tests choose each in turn.
enum class ScanVectors { widest, avx512, avx2, sse2, none };
void set_scan_vectors(ScanVectors vectors);
// The vectors in use: the narrower of the setting and the processor's widest.
ScanVectors scan_vectors_in_use();

// The bit masks of the 64 bytes at b (bit i for byte i), up to end: where a line
// stops (line feeds and Ctrl-Zs), and the possible page marks (formfeeds and the
// dots of ".page" in any letter case).
struct BlockStops {
  std::uint64_t stops = 0, marks = 0;
};
BlockStops block_stops(const char* b, const char* end);

// Whether text holds a formfeed or ".page" in any letter case.
bool holds_possible_mark(std::string_view text);

// What index_line_ends found.
struct ChunkIndex {
  std::size_t end_count = 0, mark_count = 0;
  const char* stop = nullptr;  // limit, or the Ctrl-Z
  bool at_ctrl_z = false;
};

// Indexes the bytes from `from` up to limit: the places of the line feeds (to ends)
// and of the possible page marks (to marks), in order, up to the first Ctrl-Z.
// ends needs room for the count plus 4 (a block writes 4 places at least). With
// marks null, only the line feeds and the Ctrl-Z are looked for, which is quicker.
ChunkIndex index_line_ends(const char* from, const char* limit, const char** ends,
                           const char** marks);

}  // namespace conkit
