// The stroke font of labels: Roman simplex of the Hershey fonts, compiled
// in from a table that the build generates from the font's .jhf file.
//
// Font units: x from the left edge of a glyph's cell (where the pen stands
// when the glyph begins), y up from the baseline. Capitals stand on the
// baseline and reach the cap height.
#pragma once

#include <cstddef>
#include <cstdint>

#include "font/glyph.hpp"

namespace plix {

// What a character the font lacks is drawn as: a small box.
extern const Glyph FONT_BOX;

// The character at the start of a label's text: its glyph, nullptr when
// the font has none, and how many bytes of the text it takes (at least 1).
// Printable ASCII and the degree sign, UTF-8 C2 B0, have glyphs; any other
// byte from 0x80 up begins an unknown character that takes in the UTF-8
// continuation bytes after it (at most three), so one character of UTF-8
// text is one box, whatever its length.
struct TextChar {
    const Glyph* glyph;
    std::size_t bytes;
};
TextChar text_char(const char* text, std::size_t size);

}  // namespace plix
