// The screen model as plain terminal text: rows of UTF-8 glyphs with ANSI colours.
// Used to leave the final screen in the terminal's normal screen at the end, also
// from a signal handler, so it neither allocates nor locks.
#pragma once

#include <cstddef>

namespace conkit {

class Screen;

// ANSI colour number (0-7) of PC colour n (0-7): the blue and red bits swap places.
constexpr int ansi_colour(int n) { return (n & 2) | ((n & 1) << 2) | ((n & 4) >> 2); }

// Writes into buf (at most cap bytes) a clear of the terminal and screen rows 1 to
// last_row with their colours, the colours reset, and a line end after the last row.
// Returns the number of bytes written.
std::size_t render_ansi(const Screen& screen, int last_row, char* buf, std::size_t cap);

// Room enough for any screen.
inline constexpr std::size_t render_ansi_max = 25 * 80 * 24 + 64;

}  // namespace conkit
