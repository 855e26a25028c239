// The thin line: a black line one pixel wide between two pixels, by a
// digital differential analyser with a fixed number of steps.
#pragma once

#include <algorithm>
#include <cstdint>

#include "raster/canvas.hpp"

namespace plix {

// From (x0, y0) to (x1, y1), both ends included. Equal ends draw nothing.
void line_thin(CanvasView canvas, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

// The same line, drawn only where it falls in `area`.
void line_thin_in(CanvasView canvas, Area area, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                  std::int32_t y1);

// The same line where both ends lie in `area` (within the canvas) and it
// has one or two steps, the rest of a ring's segments: its positions are
// exact halves in the quadrant x, y >= 0, so its pixels follow from the
// ends, the middle one at the ends' mean rounded up. Inline, since rings
// draw millions of them; false, having drawn nothing, for any other line.
inline bool line_thin_short_in(CanvasView canvas, Area area, std::int32_t x0, std::int32_t y0,
                               std::int32_t x1, std::int32_t y1) {
    if (!in_area(area, x0, y0) || !in_area(area, x1, y1)) return false;
    std::int64_t dx = std::int64_t{x1} - x0, dy = std::int64_t{y1} - y0;
    std::int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    if (n > 2) return false;
    if (n == 0) return true;  // equal ends draw nothing
    set_pixel<Colour::black>(canvas, x0, y0);
    if (n == 2)
        set_pixel<Colour::black>(canvas, static_cast<std::int32_t>((std::int64_t{x0} + x1 + 1) / 2),
                                 static_cast<std::int32_t>((std::int64_t{y0} + y1 + 1) / 2));
    set_pixel<Colour::black>(canvas, x1, y1);
    return true;
}

// The same line by the plain loop, every step one after another: the
// reference the clipped loop is checked against.
void line_thin_plain(CanvasView canvas, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                     std::int32_t y1);

}  // namespace plix
