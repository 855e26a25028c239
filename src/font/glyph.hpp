// The stroke font's glyphs and metrics, in font units: x from the left edge
// of a glyph's cell, y up from the baseline.
#pragma once

#include <cstdint>

namespace plix {

struct FontVertex {
    std::int8_t x, y;
};

// One polyline: the pen goes down at the first vertex and up after the last.
struct FontStroke {
    const FontVertex* vertices;
    std::uint8_t count;
};

struct Glyph {
    const FontStroke* strokes;
    std::uint8_t nstrokes;   // 0 for a blank
    std::int8_t advance;     // the cell's width: where the next glyph begins
    std::int8_t left;        // from the cell's left edge to the leftmost vertex
    std::int8_t right;       // from the rightmost vertex to the cell's right edge; 0 and 0 for a blank
};

struct FontMetrics {
    std::int8_t cap_height;  // the top of the capitals
    std::int8_t baseline;
};

extern const FontMetrics FONT_METRICS;

}  // namespace plix
