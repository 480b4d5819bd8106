// Inside the layout: the head movements that every command set uses
// (vprint/layout.cpp), and the interpreter of control bytes and escape sequences
// of each model (vprint/commands.cpp).
#pragma once

#include <cstddef>
#include <string_view>

#include "vprint/layout.h"

namespace vprint {

// The width of a character cell at the current pitch, in points.
double advance(const Layout& l);

void carriage_return(Layout& l);
void line_feed(Layout& l, const SheetSink& sink);
void form_feed(Layout& l, const SheetSink& sink);
void horizontal_tab(Layout& l, const SheetSink& sink);
// A mark at the head; a dead key's (advances false) leaves the head where it is.
void put_character(Layout& l, char32_t glyph, bool advances, const SheetSink& sink);
void advance_blank(Layout& l, const SheetSink& sink);

// The model's power-on state: 10 characters and 6 lines per inch, no font
// settings, its own rule for long lines. The head stays where it is.
void reset_state(Layout& l);

// Sets the pitch from the Brother's and the Diconix's font flags.
void update_dot_matrix_pitch(Layout& l);

// Interprets the control byte or the escape sequence at the front of s (or a dead
// key): the number of bytes it takes, 0 when it goes on past s and at_end is false.
std::size_t interpret(Layout& l, std::string_view s, bool at_end, const SheetSink& sink);

}  // namespace vprint
