// Drawing the laid-out sheets with cairo: the only file that knows cairo and
// fontconfig. Characters are drawn as glyphs of DejaVu Sans Mono stretched to the
// pitch (condensed narrower, wide wider) at one height, so that PDF text keeps its
// columns; bold uses the bold face, NLQ the regular one.
#include "vprint/render.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace vprint {

namespace {

constexpr double font_height = 10.5;  // points: a printer's 10-pitch type
constexpr double baseline = 9.5;      // below the top of the line

std::string error_text(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

// One face of the font, with its glyph numbers looked up once.
struct Face {
  cairo_font_face_t* face = nullptr;
  cairo_scaled_font_t* unit = nullptr;  // at size 1, for glyph numbers
  double advance = 0.6;                 // of a character at size 1
  // Glyph numbers by character (code page 437's are all below U+10000), and the
  // rest looked up each time.
  std::vector<long> glyphs = std::vector<long>(0x10000, -1);

  ~Face() {
    if (unit) cairo_scaled_font_destroy(unit);
    if (face) cairo_font_face_destroy(face);
  }

  unsigned long glyph(char32_t c) {
    if (c < glyphs.size() && glyphs[c] >= 0) return static_cast<unsigned long>(glyphs[c]);
    std::string utf8;
    if (c < 0x80) {
      utf8 += char(c);
    } else if (c < 0x800) {
      utf8 += char(0xc0 | (c >> 6));
      utf8 += char(0x80 | (c & 0x3f));
    } else {
      utf8 += char(0xe0 | (c >> 12));
      utf8 += char(0x80 | ((c >> 6) & 0x3f));
      utf8 += char(0x80 | (c & 0x3f));
    }
    cairo_glyph_t* found = nullptr;
    int count = 0;
    unsigned long index = 0;
    if (cairo_scaled_font_text_to_glyphs(unit, 0, 0, utf8.data(), int(utf8.size()), &found, &count,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count > 0)
      index = found[0].index;
    cairo_glyph_free(found);
    if (c < glyphs.size()) glyphs[c] = long(index);
    return index;
  }
};

// Finds the face through fontconfig: DejaVu Sans Mono, or the monospaced font that
// fontconfig puts in its place.
std::string open_face(Face& f, bool bold) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans Mono"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return "no monospaced font found (install fonts-dejavu-core)";
  f.face = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);

  cairo_matrix_t unit, identity;
  cairo_matrix_init_identity(&unit);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  f.unit = cairo_scaled_font_create(f.face, &unit, &identity, options);
  cairo_font_options_destroy(options);
  if (cairo_scaled_font_status(f.unit) != CAIRO_STATUS_SUCCESS) return "the font cannot be used";
  cairo_glyph_t zero{f.glyph(U'0'), 0, 0};
  cairo_text_extents_t extents;
  cairo_scaled_font_glyph_extents(f.unit, &zero, 1, &extents);
  if (extents.x_advance > 0) f.advance = extents.x_advance;
  return {};
}

struct Fonts {
  Face regular, bold;
};

// Draws one sheet: a run of characters in one style is one call.
void draw_sheet(cairo_t* cr, Fonts& fonts, const std::vector<Placed>& chars) {
  std::vector<cairo_glyph_t> run;
  std::size_t i = 0;
  while (i < chars.size()) {
    const Placed& first = chars[i];
    Face& face = first.weight == Weight::bold ? fonts.bold : fonts.regular;
    run.clear();
    // The blanks between words are drawn too: glyphs that follow each other at the
    // font's own advance are one string in the PDF, with no position for each,
    // which keeps both the file and the time to make it small.
    const double width = points_per_inch / first.pitch;
    const unsigned long blank = face.glyph(U' ');
    double next_x = first.x;
    std::size_t j = i;
    double line_y = first.y;
    for (; j < chars.size() && chars[j].pitch == first.pitch && chars[j].weight == first.weight; ++j) {
      if (chars[j].y != line_y) {
        line_y = chars[j].y;
        next_x = chars[j].x;
      }
      double gap = (chars[j].x - next_x) / width;
      if (gap > 0.5 && gap < 80 && std::abs(gap - std::round(gap)) < 1e-6)
        for (int k = 0; k < int(std::round(gap)); ++k)
          run.push_back(cairo_glyph_t{blank, next_x + k * width, line_y + baseline});
      run.push_back(cairo_glyph_t{face.glyph(chars[j].glyph), chars[j].x, line_y + baseline});
      next_x = chars[j].x + width;
    }
    cairo_set_font_face(cr, face.face);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, points_per_inch / first.pitch / face.advance, font_height);
    cairo_set_font_matrix(cr, &m);
    cairo_show_glyphs(cr, run.data(), int(run.size()));
    i = j;
  }
}

// A file written under a temporary name beside its final one.
struct TemporaryFile {
  std::string final_path, path;
  int fd = -1;
  bool failed = false;
  int error = 0;

  ~TemporaryFile() { discard(); }

  bool create(const std::string& target) {
    final_path = target;
    path = target + ".XXXXXX";
    fd = ::mkstemp(path.data());
    if (fd < 0) {
      error = errno;
      path.clear();
      return false;
    }
    ::fchmod(fd, 0666 & ~current_umask());
    return true;
  }
  static mode_t current_umask() {
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }
  void write(const unsigned char* data, unsigned int length) {
    while (length > 0 && !failed) {
      ssize_t n = ::write(fd, data, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed = true;
        error = n < 0 ? errno : ENOSPC;
        return;
      }
      data += n;
      length -= unsigned(n);
    }
  }
  // Closes and renames: false (error set) when the file is not whole.
  bool keep() {
    if (fd >= 0 && ::close(fd) != 0 && !failed) {
      failed = true;
      error = errno;
    }
    fd = -1;
    if (failed) return false;
    if (::rename(path.c_str(), final_path.c_str()) != 0) {
      error = errno;
      return false;
    }
    path.clear();
    return true;
  }
  void discard() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!path.empty()) ::unlink(path.c_str());
    path.clear();
  }
};

cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
  auto* file = static_cast<TemporaryFile*>(closure);
  file->write(data, length);
  return file->failed ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

std::string png_name(const std::string& directory, int sheet) {
  char name[32];
  std::snprintf(name, sizeof name, "/page-%04d.png", sheet + 1);
  return directory + name;
}

}  // namespace

void release_font_caches() {
  cairo_debug_reset_static_data();
  FcFini();
}

PixelSize png_size(Paper paper) {
  PaperSize p = paper_size(paper);
  return {int(std::lround(p.width * png_dots_per_inch / points_per_inch)),
          int(std::lround(p.height * png_dots_per_inch / points_per_inch))};
}

std::string render_stream(int in, const Options& options, const Output& output, Counts* counts) {
  Fonts fonts;
  for (auto [face, bold] : {std::pair{&fonts.regular, false}, std::pair{&fonts.bold, true}})
    if (std::string why = open_face(*face, bold); !why.empty()) return why;

  TemporaryFile pdf;
  if (!pdf.create(output.pdf)) return error_text("cannot write", output.pdf, pdf.error);
  PaperSize paper = paper_size(options.paper);
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(write_to_file, &pdf, paper.width, paper.height);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "vornrender");
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 0);

  std::vector<std::string> pngs_written;
  std::string error;
  bool stopped = false;
  PixelSize pixels = png_size(options.paper);
  auto sink = [&](const Sheet& sheet) {
    if (!error.empty() || stopped) return;
    draw_sheet(cr, fonts, sheet.chars);
    cairo_show_page(cr);
    if (pdf.failed) error = error_text("cannot write", output.pdf, pdf.error);
    if (!output.png_directory.empty() && error.empty()) {
      cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels.width, pixels.height);
      cairo_t* pc = cairo_create(image);
      cairo_set_source_rgb(pc, 1, 1, 1);
      cairo_paint(pc);
      cairo_scale(pc, png_dots_per_inch / points_per_inch, png_dots_per_inch / points_per_inch);
      cairo_set_source_rgb(pc, 0, 0, 0);
      draw_sheet(pc, fonts, sheet.chars);
      cairo_destroy(pc);
      std::string name = png_name(output.png_directory, sheet.index);
      TemporaryFile png;
      if (!png.create(name) ||
          cairo_surface_write_to_png_stream(image, write_to_file, &png) != CAIRO_STATUS_SUCCESS ||
          !png.keep())
        error = error_text("cannot write", name, png.error ? png.error : EIO);
      else
        pngs_written.push_back(name);
      cairo_surface_destroy(image);
    }
    if (output.stop && output.stop()) stopped = true;
  };

  Layout layout(options);
  std::vector<char> buffer(1 << 16);
  int read_error = 0;
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read_error = errno;
    if (n <= 0 || !error.empty() || stopped) break;
    feed(layout, std::string_view(buffer.data(), std::size_t(n)), sink);
  }
  if (read_error == 0 && error.empty() && !stopped) finish(layout, sink);
  if (counts) *counts = layout.counts;

  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (error.empty() && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    error = error_text("cannot write", output.pdf, pdf.error ? pdf.error : EIO);
  cairo_surface_destroy(surface);
  if (read_error != 0) error = std::string("cannot read the print stream: ") + std::strerror(read_error);
  if (stopped && error.empty()) error = "stopped";
  if (error.empty() && !pdf.keep()) error = error_text("cannot write", output.pdf, pdf.error);
  if (!error.empty()) {
    pdf.discard();
    for (const std::string& name : pngs_written) ::unlink(name.c_str());
  }
  return error;
}

}  // namespace vprint
