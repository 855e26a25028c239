// The pixels a stroke can touch, row by row.
//
// Every sample a stroke plots lies near the rectangle its inked part sweeps
// across the band: x0 + l * (ddx, ddy) + t * n, l in [l0, l1], |t| <= half,
// n the unit normal of the segment. Row by row, that rectangle bounds the
// pixels far more tightly than a box does for a slanted band.
#pragma once

#include <cstdint>

#include "raster/canvas.hpp"
#include "raster/stroke.hpp"

namespace plix {

struct Footprint {
    long double x[4], y[4];  // the rectangle's corners, in order around it
    long double margin;      // how far a sample may lie from it, along x and along y
    bool known;              // false when the stroke plots nothing, or lies too far out to tell
};

Footprint stroke_footprint(const Stroke& s);

// The pixels of row y the stroke can touch, as x_lo .. x_hi; false when none.
bool footprint_row(const Footprint& f, std::int32_t y, std::int32_t& x_lo, std::int32_t& x_hi);

// Whether every pixel of `area` the stroke can touch already has its colour,
// so that drawing it there would change nothing. Reads at most `budget`
// bytes; false beyond that.
template <Colour C>
bool footprint_done(CanvasView canvas, Area area, const Footprint& f, long double budget);

}  // namespace plix
