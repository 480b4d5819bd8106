// The control bytes of the five printers, as data: one table per kind of command,
// a row per model, and one routine that sends each kind.
//
// A setting (font, spacing, density) starts with a lone ESC written and tested by
// itself; the rest of the command follows untested. For the LA50 the rest begins
// with ESC again, so the LA50 gets two ESC bytes in a row: it ignores the first.
#include <algorithm>
#include <span>

#include "conkit/questions.h"
#include "conkit/shell.h"
#include "print/vorntype.h"

namespace vorntype {

using namespace conkit;

namespace {

constexpr std::string_view esc = "\x1b", line_end = "\r\n";
constexpr int setting_wait_ms = 500;

// Hex escapes stop at the next literal: "\x1b" "2" is ESC then "2".
struct Initialisation {
  char model;
  std::string_view not_ready_title;
  std::string_view first;  // tested
  std::string_view failure_title;
  std::array<std::string_view, 3> rest;  // untested, each its own write
};
constexpr Initialisation initialisations[] = {
    {'B', "Error prior initializing Brother, program module alustus_brother",
     "\x1b\r\x1bx0\x1b" "2\x12\x14", " I/O Brother initialization", {}},
    {'D', "Error prior initializing Diconix, program module alustus_diconix", "\x1b@",
     " I/O Diconix initialization", {}},
    {'H', "Error prior initializing HP PaintJet, program module alustus_hp", "\x1b",
     " I/O HP PaintJet initialization", {"&k0S\x1b&l6D\x1b&d@\x1b(s0B\x1b(10U"}},
    {'G', "Error prior initializing Gabriele 8008, program module alustus_gabriele", "\r",
     "Error during initializing Gabriele 8008, program module alustus_gabriele",
     {"\x0f", "\x1b\x1f\r"}},
    {'L', "Error prior initializing LA50, program module alustus_la50", "\r",
     "Error during initializing LA50, program module alustus_la50",
     {"\x1b[0w", "\x1b[0z", "\x1b[0m"}},
};

// A font: its menu label and its bytes (after the lone ESC; the Brother's after
// its initialisation).
struct Font {
  std::string_view label, bytes;
};
constexpr Font brother_fonts[] = {
    {" 1) Condensed", "\x0f\x1b" "0"}, {" 2) Normal", ""}, {" 3) NLQ", "\x1bx1"}};
constexpr Font diconix_fonts[] = {
    {" 1) Elite, Condensed", "!\x04\x1b" "0"},
    {" 2) Elite, Condensend, Emphasized", "!\x0c\x1b" "0"},
    {" 3) Elite", "!\x01\x1b" "2"},
    {" 4) Elite, Emphasized", "!\x08\x1b" "2"},
    {" 5) Wide condensed", "!\x24\x1b" "2"},
    {" 6) Wide condensed, Emphasized", "!\x2c\x1b" "2"},
};
constexpr Font hp_fonts[] = {
    {" 1) Gothic, Dense", "&k2S\x1b&l8D"}, {" 2) Gothic", "&k4S\x1b&l6D"}, {" 3) Courier", "&k0S\x1b&l6D"}};

struct FontMenu {
  char model;
  std::span<const Font> fonts;
  std::string_view failure_title;  // none for the Brother, which initialises first
  int default_choice;
};
constexpr FontMenu font_menus[] = {
    {'B', brother_fonts, "", 2},
    {'D', diconix_fonts, "Error setting Diconix font, program module aseta_font_diconix", 5},
    {'H', hp_fonts, "Error setting HP PaintJet font, program module aseta_font_hp", 3},
};

// Line spacings in hundredths of the normal: the bytes after the lone ESC; the HP
// reaches 150 and 200 by an empty row after every line.
struct Spacing {
  int value;
  std::string_view diconix, hp;  // empty: not offered
  bool hp_double;
};
constexpr Spacing spacings[] = {
    {75, "0", "&l8D", false},  {80, "3&", "", false},       {90, "3+", "", false},
    {100, "2", "&l6D", false}, {150, "3H", "&l8D", true},   {200, "3`", "&l6D", true},
};
struct SpacingMenu {
  char model;
  std::string_view prompt, failure_title;
};
constexpr SpacingMenu spacing_menus[] = {
    {'D', "SPACING (100x) 75/80/90/100/150/200",
     "Error setting Diconix spacing, program module valikko_rivivali_diconix"},
    {'H', "SPACING (100x) 75/100/150/200",
     "Error setting HP PaintJet spacing, program module valikko_rivivali_hp"},
};

// Characters per inch: the bytes after the lone ESC. The Gabriele's ESC US n has n
// = 1 + 120 / density (the pitch in 1/120 inch, plus one).
struct Density {
  int value;
  std::string_view gabriele, la50;
};
constexpr Density densities[] = {
    {10, "\x1f\r", "\x1b[0w\x1b[0z"},
    {12, "\x1f\x0b", "\x1b[2w\x1b[0z"},
    {15, "\x1f\x09", "\x1b[4w\x1b[2z"},
};
constexpr int density_sample = 27;

// The samples: entries in order; the first `wide` of them get the first ruler
// extension and the longer texts, the first `widest` the second extension too.
struct Sample {
  char model;
  std::array<int, 6> entries;
  int count, wide, widest;
  std::string_view extension;
  char rule;
};
constexpr std::string_view base_ruler =
    "....:....1....:....2....:....3....:....4....:....5....:....6....:...";
constexpr std::string_view first_extension = ".7....:....8";
constexpr Sample samples[] = {
    {'B', {1, 2, 3}, 3, 1, 1, "....:....9....:....0....:....1....:....2", '\xCD'},
    {'D', {1, 2, 3, 4, 5, 6}, 6, 4, 2, "....:....9....:....0....:....1....:....2....:....3..", '\xCD'},
    {'H', {1, 2, 3}, 3, 2, 1, "....:....9....:....0....:....1....:....2....:....3..", '\xCD'},
    {'S', {15, 12, 10}, 3, 2, 1, "....:....9....:....0", '='},  // both serial printers
};
// The sample's own lines, with the pieces that a wide entry adds. They reach the
// printer unfiltered: plain 7-bit ASCII without the characters that a serial
// printer prints as national letters.
constexpr std::string_view sample_lines[] = {
    "Printed by VORNTYPE, one of the VORN text tools.",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789",
    "Plain text files, printed as they are written.",
};
constexpr std::string_view first_wide_piece = " Wide fonts fit more.", third_wide_piece = "80 columns";

template <class Row, std::size_t N>
const Row* find_model(const Row (&rows)[N], char model) {
  auto it = std::find_if(std::begin(rows), std::end(rows), [model](const Row& r) { return r.model == model; });
  return it == std::end(rows) ? nullptr : it;
}

bool serial(char model) { return model == 'G' || model == 'L'; }

// A setting: the lone ESC, tested (a failure stops the program), then the rest.
void send_setting(Type& type, std::string_view failure_title, std::string_view rest, bool waits) {
  if (int code = type.lpt.write(esc); code != 0) {
    printer_report(type.con, failure_title, code);
    printer_stop(type);
  }
  if (!rest.empty()) write_untested(type.lpt, rest);
  if (waits) type.con.delay(setting_wait_ms);
}

}  // namespace

bool alustus(Type& type, char model) {
  const Initialisation* init = find_model(initialisations, model);
  if (!init) return true;
  if (model == 'H') type.double_spacing = false;
  std::uint8_t status = printer_status(type);
  if (printer_not_ready(status)) {
    printer_report(type.con, init->not_ready_title, status);
    return true;
  }
  if (int code = type.lpt.write(init->first); code != 0) {
    printer_report(type.con, init->failure_title, code);
    return true;
  }
  for (std::string_view group : init->rest)
    if (!group.empty()) write_untested(type.lpt, group);
  return false;
}

void aseta_font(Type& type, char model, int font) {
  const FontMenu* menu = find_model(font_menus, model);
  if (!menu) return;
  bool known = font >= 1 && font <= int(menu->fonts.size());
  std::string_view bytes = known ? menu->fonts[std::size_t(font - 1)].bytes : std::string_view();
  if (model == 'B') {
    // The Brother's fonts start from its initialised state.
    if (alustus(type, 'B')) printer_stop(type);
    if (!bytes.empty()) write_untested(type.lpt, bytes);
    type.con.delay(setting_wait_ms);
    return;
  }
  send_setting(type, menu->failure_title, bytes, true);
}

void aseta_tiheys(Type& type, char model, int density) {
  if (!serial(model)) return;
  auto d = std::find_if(std::begin(densities), std::end(densities),
                        [density](const Density& x) { return x.value == density; });
  std::string_view bytes;
  if (d != std::end(densities)) bytes = model == 'G' ? d->gabriele : d->la50;
  send_setting(type,
               model == 'G' ? "Error setting Gabriele density, program module aseta_tiheys_gabriele"
                            : "Error setting LA50 density, program module aseta_tiheys_la50",
               bytes, true);
}

void valikko_font(Type& type, char model) {
  const FontMenu* menu = find_model(font_menus, model);
  if (!menu) return;
  Console& con = type.con;
  int sample_choice = int(menu->fonts.size()) + 1;
  for (;;) {
    con.writeln("FONTS:");
    for (const Font& f : menu->fonts) con.writeln(f.label);
    con.writeln(cat({" ", std::to_string(sample_choice), ") Sample text to printer to demonstrate the fonts"}));
    int n = ask_integer_in_range(con, integer_question(type), "CHOOSE", 1, sample_choice, menu->default_choice);
    if (n != sample_choice) return aseta_font(type, model, n);
    sample(type, model);
  }
}

void valikko_rivivali(Type& type, char model) {
  const SpacingMenu* menu = find_model(spacing_menus, model);
  if (!menu) return;
  Console& con = type.con;
  if (yes_no_question(type, "USE DEFAULT LINE SPACING", 'Y')) return;
  const Spacing* chosen = nullptr;
  while (!chosen) {
    int n = ask_integer(con, integer_question(type), menu->prompt, 100);
    for (const Spacing& s : spacings)
      if (s.value == n && !(model == 'D' ? s.diconix : s.hp).empty()) chosen = &s;
    if (!chosen) beep(con);
  }
  send_setting(type, menu->failure_title, model == 'D' ? chosen->diconix : chosen->hp, false);
  if (model == 'H') type.double_spacing = chosen->hp_double;
}

void valikko_tiheys(Type& type, char model) {
  Console& con = type.con;
  for (;;) {
    int n = ask_integer(con, integer_question(type), "DENSITY 10/12/15 (or 27, sample text)", 10);
    while (n != 10 && n != 12 && n != 15 && n != density_sample) {
      beep(con);
      n = ask_integer(con, integer_question(type), "DENSITY 10/12/15 (or 27, sample text)", 10);
    }
    if (serial(model)) {
      if (n == density_sample) sample(type, model);
      else aseta_tiheys(type, model, n);
    }
    if (n != density_sample) return;
  }
}

void sample(Type& type, char model) {
  const Sample* s = find_model(samples, serial(model) ? 'S' : model);
  if (!s) return;
  Printer& lpt = type.lpt;
  for (int i = 0; i < s->count; ++i) {
    int entry = s->entries[std::size_t(i)];
    bool wide = i < s->wide, widest = i < s->widest;
    if (serial(model)) aseta_tiheys(type, model, entry);
    else aseta_font(type, model, entry);

    std::string ruler(base_ruler);
    if (wide) ruler += first_extension;
    if (widest) ruler += s->extension;
    write_untested(lpt, ruler + std::string(line_end));

    std::string title = cat({identity::vorntype.title, ", Ver ", identity::vorntype.version, ", ", maker_text()});
    if (wide) title += cat({", ", identity::vorntype.date});
    write_untested(lpt, title + std::string(line_end));

    for (int l = 0; l < 3; ++l) {
      std::string line(sample_lines[l]);
      if (wide && l == 0) line += first_wide_piece;
      if (wide && l == 2) line += std::string(14, ' ') + std::string(third_wide_piece);
      write_untested(lpt, line + std::string(line_end));
    }
    write_untested(lpt, std::string(wide ? 80 : 68, s->rule) + std::string(line_end) + std::string(line_end));

    // The Brother and the Diconix go back to their starting state after each entry.
    if (model == 'B') (void)alustus(type, 'B');
    if (model == 'D') write_untested(lpt, "\x1b@");
  }
}

bool set_up_printer(Type& type, char model) {
  if (alustus(type, model)) return true;
  if (serial(model)) {
    valikko_tiheys(type, model);
  } else {
    valikko_font(type, model);
    valikko_rivivali(type, model);
  }
  return false;
}

}  // namespace vorntype
