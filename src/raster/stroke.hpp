// Thick strokes drawn over a part of their length.
//
// The band between (x0, y0) and (x1, y1) is filled by parallel lines 0.1
// pixel apart across 2 * half + 1 pixels, each sampled every 0.2 pixel (every
// pixel when half is 0). Only samples strictly between the fractions `from`
// and `to` of the length, counted from the first end, are plotted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "raster/canvas.hpp"

namespace plix {

// A thick stroke, and the pixels it can touch: the box of its inked part,
// widened by the half-width, the truncations and the rounding of positions
// to floats; NO_AREA when it plots nothing. The reach follows from the rest
// and is found once, when the stroke is made (make_stroke): every stripe a
// thread draws, every band of a large canvas, asks for it.
struct Stroke {
    std::int32_t x0, y0, x1, y1;  // its ends, pixels
    double from, to;              // the fractions of its length it inks
    std::int32_t half;            // its half-width, pixels
    Area reach;
};

Stroke make_stroke(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, double from,
                   double to, std::int32_t half);

// A stroke's length in whole pixels along its longer axis, and the largest
// size of a coordinate of its ends; in 64 bits, so that ends anywhere in
// the 32-bit range cannot overflow.
inline std::int64_t stroke_length(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return std::max(std::llabs(std::int64_t{x1} - x0), std::llabs(std::int64_t{y1} - y0));
}
inline std::int64_t stroke_length(const Stroke& s) { return stroke_length(s.x0, s.y0, s.x1, s.y1); }
inline std::int64_t farthest_end(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return std::max({std::llabs(x0), std::llabs(y0), std::llabs(x1), std::llabs(y1)});
}
inline std::int64_t farthest_end(const Stroke& s) { return farthest_end(s.x0, s.y0, s.x1, s.y1); }

// The parallel lines a stroke is drawn with, and the samples each takes for
// a pixel of its length: its cost, to the engine and to the skip of a
// stroke whose pixels have its colour already.
inline long double stroke_lines(std::int32_t half) { return half == 0 ? 1 : 20.0L * half; }
inline long double samples_a_pixel(std::int32_t half) { return half == 0 ? 1 : 5; }

// The next parallel line's offset across the band: the sum is rounded to a
// float, so the offsets are not exact tenths.
float next_offset(float t);

// The stroke where it falls in `area`, through the shortcuts.
template <Colour C>
void stroke(CanvasView canvas, Area area, const Stroke& s);

// The stroke by the plain loop, every sample one after another, on the
// whole canvas: the reference the shortcuts are checked against. The
// shortcuts skip only samples that cannot change a pixel.
template <Colour C>
void stroke_plain(CanvasView canvas, const Stroke& s);

}  // namespace plix
