// The cell grid: 80 by 25 cells of a code page 437 code and a colour attribute.
//
// Layer: no I/O, no cursor. Coordinates are 0-based screen coordinates here; the
// screen layer above works in 1-based window coordinates as the programs do.
// Rows are reached through an index so that scrolling a full-width region moves
// row numbers, not cells (echoing a long file scrolls once per line).
#pragma once

#include <array>
#include <cstdint>

namespace conkit {

inline constexpr int screen_cols = 80;
inline constexpr int screen_rows = 25;

// Attribute byte as on the PC: text colour in bits 0-3, background in bits 4-6.
inline constexpr std::uint8_t make_attr(int fg, int bg) {
  return static_cast<std::uint8_t>((fg & 15) | ((bg & 7) << 4));
}
inline constexpr int attr_fg(std::uint8_t a) { return a & 15; }
inline constexpr int attr_bg(std::uint8_t a) { return (a >> 4) & 7; }

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = make_attr(7, 0);
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Grid {
 public:
  using Row = std::array<Cell, screen_cols>;

  Grid();
  Row& row(int y) { return rows_[index_[y]]; }
  const Row& row(int y) const { return rows_[index_[y]]; }
  Cell& at(int x, int y) { return row(y)[x]; }
  const Cell& at(int x, int y) const { return row(y)[x]; }

  // Fills columns x1..x2 of rows y1..y2 (inclusive) with blanks in attr.
  void fill(int x1, int y1, int x2, int y2, std::uint8_t attr);
  // Moves the region's rows up by one and blanks its last row.
  void scroll_up(int x1, int y1, int x2, int y2, std::uint8_t attr);

 private:
  std::array<Row, screen_rows> rows_;
  std::array<std::uint8_t, screen_rows> index_;
  Row blank_;  // a row of blanks in blank_attr_, copied where rows are cleared
  std::uint8_t blank_attr_ = 0xFF;
};

}  // namespace conkit
