// The virtual printer's layout: the bytes sent to LPT1, laid out on sheets of paper
// as one of the five printers of VORNTYPE would print them, or as a plain printer.
// No drawing here: the result is a list of placed characters (x, y in points from
// the sheet's top-left corner, pitch, weight, sheet number), which the tests check
// and vprint/render.h draws.
//
// Coordinates: points (1/72 inch). A character's x is the left edge of its cell,
// its y the top of its line. Printing starts half an inch from the top edge, and a
// new sheet starts at a formfeed or when the next line would come within half an
// inch of the bottom edge. A line is the printers' carriage: 8 inches, 80
// characters at 10 per inch. It starts half an inch from the left edge where the
// paper has room for it (Letter); on narrower paper (A4, 8.27 inches) it starts
// nearer the edge and ends at the right edge, so that no 80-character line loses
// its end to the paper.
//
// What happens to a character that does not fit on the line is each model's own:
//   wraps (the printer feeds a line itself): Brother (IBM Proprinter), Diconix
//     (Epson ESC/P), the plain printer;
//   cut (the character is lost): HP PaintJet (PCL, end-of-line wrap off unless
//     ESC &s0C turns it on), Gabriele 8008 (a daisy-wheel carriage at its stop),
//     LA50.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vprint {

// Printers by VORNTYPE's letters; plain is what a stream without an
// initialisation prints on.
enum class Model : char {
  plain = 'P',
  brother = 'B',
  diconix = 'D',
  hp = 'H',
  gabriele = 'G',
  la50 = 'L'
};

// The model of a printer letter (B, D, H, G, L, either case).
std::optional<Model> model_of_letter(char letter);

enum class Weight : std::uint8_t { normal, bold, nlq };

enum class Paper { a4, letter };
struct PaperSize {
  double width, height;  // points
};
PaperSize paper_size(Paper paper);

inline constexpr double points_per_inch = 72;
inline constexpr double half_inch = 36;
inline constexpr double carriage_width = 8 * points_per_inch;

// Where a line starts on the paper: half an inch from the left edge, or nearer
// where the carriage would pass the right edge.
double left_edge(const PaperSize& paper);

// One character put on paper.
struct Placed {
  char32_t glyph;  // the Unicode character for the mark
  double x, y;     // points: left of the cell, top of the line
  double pitch;    // characters per inch (a wide character has half its font's)
  Weight weight;
  int sheet;  // from 0
  friend bool operator==(const Placed&, const Placed&) = default;
};

// What was received but not printed.
struct Counts {
  long unknown_sequences = 0;  // escape sequences skipped by their length
  long ignored_controls = 0;   // control bytes with no effect (and 127)
  long cut_characters = 0;     // characters past the end of a line that cuts
  friend bool operator==(const Counts&, const Counts&) = default;
};

struct Options {
  Paper paper = Paper::a4;
  // A model named by the user holds for the whole stream; without one the model is
  // found from each initialisation that VORNTYPE sends.
  std::optional<Model> model;
};

// One finished sheet, given to the sink in order (blank sheets too, but none after
// the last mark).
struct Sheet {
  int index;
  const std::vector<Placed>& chars;
};
using SheetSink = std::function<void(const Sheet&)>;

// The printer as it stands between pieces of the stream.
struct Layout {
  explicit Layout(const Options& o);

  Options options;
  PaperSize paper;
  double left;  // where a line starts
  Model model = Model::plain;
  // What the model prints for each code (0: nothing), looked up once per model.
  std::array<char32_t, 256> glyphs{};

  // Where the head is and how it prints.
  double x, y = half_inch;
  double line_spacing = 12;  // points
  double pitch = 10;         // characters per inch of the font, before wide
  bool wide = false;         // double width (Epson ESC ! bit 5, ESC W)
  bool wide_line = false;    // double width to the end of the line (SO)
  bool condensed = false, elite = false;  // the dot-matrix printers' fonts
  bool bold = false, nlq = false;
  bool wraps = true;  // a character past the line's end starts the next line

  // The current sheet and what is on it.
  int sheet = 0;
  int sheets_given = 0;
  std::vector<Placed> chars;

  // Bytes held back until the sequence that they begin can be seen whole.
  std::string pending;
  // Data bytes of a command still to be skipped (PCL binary transfers).
  long skip = 0;

  Counts counts;
};

// Lays out the next piece of the stream; finished sheets go to sink.
void feed(Layout& layout, std::string_view bytes, const SheetSink& sink);
// Lays out what is held back, and gives the last sheet (at least one sheet in all).
void finish(Layout& layout, const SheetSink& sink);

// A whole stream at once, for tests and small captures.
struct Laid {
  std::vector<Placed> chars;
  int sheets = 0;
  Counts counts;
  Model model = Model::plain;  // at the end
};
Laid lay_out(std::string_view bytes, const Options& options = {});

// The Unicode character that model prints for a printable code (after the serial
// printers' bit 7 is dropped), or nothing for a control code.
std::optional<char32_t> printed_glyph(Model model, std::uint8_t code);

}  // namespace vprint
