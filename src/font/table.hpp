// The glyphs of the generated table (font_table.cpp in the build tree),
// for the font layer alone.
#pragma once

#include "font/glyph.hpp"

namespace plix {

constexpr int FONT_FIRST = 32, FONT_LAST = 126;  // printable ASCII
extern const Glyph FONT_ASCII[FONT_LAST - FONT_FIRST + 1];
extern const Glyph FONT_DEGREE;

}  // namespace plix
