// The virtual printer's paper: a print stream laid out (vprint/layout.h) and drawn
// with cairo as a PDF, one page per sheet with the text as real text, and on request
// one PNG per sheet at 100 dots per inch. The font is DejaVu Sans Mono (it has every
// glyph of code page 437), found through fontconfig.
#pragma once

#include <functional>
#include <string>

#include "vprint/layout.h"

namespace vprint {

inline constexpr double png_dots_per_inch = 100;

// A PNG's size in pixels for a paper: A4 827 x 1169, Letter 850 x 1100.
struct PixelSize {
  int width, height;
};
PixelSize png_size(Paper paper);

struct Output {
  std::string pdf;            // the PDF to write
  std::string png_directory;  // empty: no PNGs; else page-0001.png ... there
  // Asked after every sheet: true stops the work (nothing is left written).
  std::function<bool()> stop;
};

// Reads the stream from the descriptor in to its end and writes the output. Every
// file is written under a temporary name in its directory and renamed when whole,
// so that a failure leaves nothing half written. Returns the error's text, empty
// when all was written; counts gets what was received but not printed.
std::string render_stream(int in, const Options& options, const Output& output,
                          Counts* counts = nullptr);

// Frees the caches that cairo and fontconfig keep for the whole process (fonts,
// patterns), once nothing is drawn any more: a leak checker then finds nothing.
void release_font_caches();

}  // namespace vprint
