// The layout of a print stream: the head's position, sheets, and the characters put
// on them. The command sets of the five printers are in vprint/commands.cpp; this
// file holds what they share (placing, feeding, sheets) and the choice of model.
#include "vprint/layout.h"

#include <algorithm>
#include <cmath>

#include "conkit/cp437.h"
#include "vprint/commands.h"

namespace vprint {

namespace {

// VORNTYPE's initialisations, one per model: each begins a stream of that model,
// and a capture of several runs or passes changes model at each one.
struct Signature {
  Model model;
  std::string_view bytes;
};
constexpr Signature signatures[] = {
    {Model::brother, "\x1b\r\x1bx0\x1b" "2\x12\x14"},
    {Model::diconix, "\x1b@"},
    {Model::hp, "\x1b&k0S\x1b&l6D\x1b&d@\x1b(s0B\x1b(10U"},
    {Model::gabriele, "\r\x0f\x1b\x1f\r"},
    {Model::la50, "\r\x1b[0w\x1b[0z\x1b[0m"},
};

// What a signature at the front of s says: the model, none, or that more bytes
// must be seen first.
enum class Match { none, more, found };
Match signature_at(std::string_view s, bool at_end, Model& found) {
  Match result = Match::none;
  for (const Signature& sig : signatures) {
    if (s.size() >= sig.bytes.size()) {
      if (s.compare(0, sig.bytes.size(), sig.bytes) == 0) {
        found = sig.model;
        return Match::found;
      }
    } else if (!at_end && sig.bytes.compare(0, s.size(), s) == 0) {
      result = Match::more;
    }
  }
  return result;
}

double line_end(const Layout& l) { return l.left + carriage_width; }

// Sheets up to the current one that have not been given yet, blank ones included.
void give_sheets_before_current(Layout& l, const SheetSink& sink) {
  static const std::vector<Placed> blank;
  for (; l.sheets_given < l.sheet; ++l.sheets_given) sink(Sheet{l.sheets_given, blank});
}

// A new sheet: the current one is given when something is on it; a blank one waits
// until something follows it, so that feeds at the end make no empty sheet.
void next_sheet(Layout& l, const SheetSink& sink) {
  if (!l.chars.empty()) {
    give_sheets_before_current(l, sink);
    sink(Sheet{l.sheet, l.chars});
    l.chars.clear();
    l.sheets_given = l.sheet + 1;
  }
  ++l.sheet;
  l.y = half_inch;
}

// Another printer prints on its own paper.
void change_model(Layout& l, Model model, const SheetSink& sink) {
  if (model == l.model) return;
  if (!l.chars.empty()) next_sheet(l, sink);
  l.model = model;
  l.x = l.left;
  reset_state(l);
}

bool serial(Model m) { return m == Model::gabriele || m == Model::la50; }

// Lays out data as far as it can be seen whole: the number of bytes used.
std::size_t lay_out_some(Layout& l, std::string_view data, bool at_end, const SheetSink& sink) {
  std::size_t i = 0;
  while (i < data.size()) {
    if (l.skip > 0) {
      auto n = std::size_t(std::min<long>(l.skip, long(data.size() - i)));
      l.skip -= long(n);
      i += n;
      continue;
    }
    // Plain text takes the short way: one byte, one character.
    auto c = std::uint8_t(data[i]);
    if (serial(l.model)) c &= 0x7f;
    if (c >= 32 && c != 127 && !(l.model == Model::gabriele && c == '^')) {
      if (c != ' ') {
        put_character(l, l.glyphs[c], true, sink);
      } else {
        advance_blank(l, sink);
      }
      ++i;
      continue;
    }
    std::string_view rest = data.substr(i);
    if (!l.options.model && (rest[0] == '\x1b' || rest[0] == '\r')) {
      Model found{};
      Match m = signature_at(rest, at_end, found);
      if (m == Match::more) break;
      if (m == Match::found) change_model(l, found, sink);
    }
    std::size_t n = interpret(l, rest, at_end, sink);
    if (n == 0) break;
    i += n;
  }
  return i;
}

}  // namespace

void reset_state(Layout& l) {
  l.pitch = 10;
  l.line_spacing = points_per_inch / 6;
  l.wide = l.wide_line = l.condensed = l.elite = l.bold = l.nlq = false;
  l.wraps = l.model == Model::brother || l.model == Model::diconix || l.model == Model::plain;
  for (int c = 0; c < 256; ++c) l.glyphs[std::size_t(c)] = printed_glyph(l.model, std::uint8_t(c)).value_or(0);
}

std::optional<Model> model_of_letter(char letter) {
  switch (letter) {
    case 'B': case 'b': return Model::brother;
    case 'D': case 'd': return Model::diconix;
    case 'H': case 'h': return Model::hp;
    case 'G': case 'g': return Model::gabriele;
    case 'L': case 'l': return Model::la50;
    default: return std::nullopt;
  }
}

PaperSize paper_size(Paper paper) {
  // A4 is 210 x 297 mm; Letter 8.5 x 11 inches.
  if (paper == Paper::letter) return {612, 792};
  return {210 / 25.4 * 72, 297 / 25.4 * 72};
}

double left_edge(const PaperSize& paper) {
  return std::min(half_inch, paper.width - carriage_width);
}

Layout::Layout(const Options& o) : options(o), paper(paper_size(o.paper)), left(left_edge(paper)), x(left) {
  model = o.model.value_or(Model::plain);
  reset_state(*this);
}

std::optional<char32_t> printed_glyph(Model model, std::uint8_t code) {
  if (serial(model)) {
    if (code >= 127 || code < 32) return std::nullopt;
    // The Swedish and Finnish 7-bit national set.
    switch (code) {
      case '{': return U'ä';
      case '|': return U'ö';
      case '}': return U'å';
      case '[': return U'Ä';
      case '\\': return U'Ö';
      case ']': return U'Å';
      case '~': return U'ü';
      default: return char32_t(code);
    }
  }
  // Code page 437: IBM mode, PC-8 and the Epson graphics table all print 128-255.
  if (code < 32 || code == 127) return std::nullopt;
  return conkit::cp437::to_unicode(code);
}

double advance(const Layout& l) {
  double cpi = l.pitch / ((l.wide || l.wide_line) ? 2 : 1);
  return points_per_inch / cpi;
}

void line_feed(Layout& l, const SheetSink& sink) {
  l.wide_line = false;  // SO's double width lasts to the end of the line
  l.y += l.line_spacing;
  // The next line must end half an inch above the bottom edge.
  if (l.y + l.line_spacing > l.paper.height - half_inch + 1e-6) next_sheet(l, sink);
}

void form_feed(Layout& l, const SheetSink& sink) {
  l.x = l.left;
  l.wide_line = false;
  next_sheet(l, sink);
}

void carriage_return(Layout& l) { l.x = l.left; }

// Makes room for a character of the current width: true when it can go on the line.
static bool room_for(Layout& l, double width, const SheetSink& sink) {
  if (l.x + width <= line_end(l) + 1e-6) return true;
  if (!l.wraps) {
    ++l.counts.cut_characters;
    return false;
  }
  l.x = l.left;
  line_feed(l, sink);
  return true;
}

void put_character(Layout& l, char32_t glyph, bool advances, const SheetSink& sink) {
  if (!room_for(l, advance(l), sink)) return;
  double width = advance(l);  // a wrap ends SO's double width
  give_sheets_before_current(l, sink);
  Weight weight = l.bold ? Weight::bold : l.nlq ? Weight::nlq : Weight::normal;
  l.chars.push_back(Placed{glyph, l.x, l.y, points_per_inch / width, weight, l.sheet});
  if (advances) l.x += width;
}

void advance_blank(Layout& l, const SheetSink& sink) {
  if (room_for(l, advance(l), sink)) l.x += advance(l);
}

void horizontal_tab(Layout& l, const SheetSink& sink) {
  // Tab stops every 8 columns of the current pitch.
  double width = advance(l);
  double column = std::floor((l.x - l.left) / width + 1e-6);
  double next = (std::floor(column / 8) + 1) * 8;
  double x = l.left + next * width;
  if (x > line_end(l) + 1e-6) {
    if (!l.wraps) {
      l.x = line_end(l);
      return;
    }
    l.x = l.left;
    line_feed(l, sink);
    return;
  }
  l.x = x;
}

void feed(Layout& l, std::string_view bytes, const SheetSink& sink) {
  if (l.pending.empty()) {
    std::size_t used = lay_out_some(l, bytes, false, sink);
    l.pending.assign(bytes.substr(used));
    return;
  }
  l.pending.append(bytes);
  std::size_t used = lay_out_some(l, l.pending, false, sink);
  l.pending.erase(0, used);
}

void finish(Layout& l, const SheetSink& sink) {
  std::string rest;
  rest.swap(l.pending);
  lay_out_some(l, rest, true, sink);
  if (!l.chars.empty()) {
    give_sheets_before_current(l, sink);
    sink(Sheet{l.sheet, l.chars});
    l.chars.clear();
    l.sheets_given = l.sheet + 1;
  }
  if (l.sheets_given == 0) {
    static const std::vector<Placed> blank;
    sink(Sheet{0, blank});
    l.sheets_given = 1;
  }
}

Laid lay_out(std::string_view bytes, const Options& options) {
  Layout l(options);
  Laid laid;
  auto sink = [&laid](const Sheet& s) {
    laid.chars.insert(laid.chars.end(), s.chars.begin(), s.chars.end());
    laid.sheets = s.index + 1;
  };
  feed(l, bytes, sink);
  finish(l, sink);
  laid.counts = l.counts;
  laid.model = l.model;
  return laid;
}

}  // namespace vprint
