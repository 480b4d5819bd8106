// The cell grid: filling and scrolling regions of cells.
#include "conkit/grid.h"

#include <algorithm>
#include <numeric>

namespace conkit {

Grid::Grid() {
  std::iota(index_.begin(), index_.end(), 0);
  fill(0, 0, screen_cols - 1, screen_rows - 1, make_attr(7, 0));
}

void Grid::fill(int x1, int y1, int x2, int y2, std::uint8_t attr) {
  // Every scrolled line clears a row: copying a ready row of blanks is cheaper
  // than building the blank cell by cell.
  if (attr != blank_attr_) {
    blank_.fill(Cell{' ', attr});
    blank_attr_ = attr;
  }
  for (int y = y1; y <= y2; ++y) std::copy(&blank_[x1], &blank_[x2] + 1, &at(x1, y));
}

void Grid::scroll_up(int x1, int y1, int x2, int y2, std::uint8_t attr) {
  if (x1 == 0 && x2 == screen_cols - 1) {
    std::uint8_t top = index_[y1];
    for (int y = y1; y < y2; ++y) index_[y] = index_[y + 1];
    index_[y2] = top;
  } else {
    for (int y = y1; y < y2; ++y) std::copy(&at(x1, y + 1), &at(x2, y + 1) + 1, &at(x1, y));
  }
  fill(x1, y2, x2, y2, attr);
}

}  // namespace conkit
