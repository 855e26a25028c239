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

// A stroke's length in whole pixels along its longer axis, and the largest
// size of a coordinate of its ends; in 64 bits, so that ends anywhere in
// the 32-bit range cannot overflow.
inline std::int64_t stroke_length(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return std::max(std::llabs(std::int64_t{x1} - x0), std::llabs(std::int64_t{y1} - y0));
}
inline std::int64_t farthest_end(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return std::max({std::llabs(x0), std::llabs(y0), std::llabs(x1), std::llabs(y1)});
}

// The next parallel line's offset across the band: the sum is rounded to a
// float, so the offsets are not exact tenths.
float next_offset(float t);

void stroke_black(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
                  std::int32_t y0, std::int32_t x1, std::int32_t y1, double from, double to,
                  std::int32_t half);
void stroke_white(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
                  std::int32_t y0, std::int32_t x1, std::int32_t y1, double from, double to,
                  std::int32_t half);

// A stroke of either colour, drawn only where it falls in `area`.
void stroke_in(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, Area area, bool white,
               std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, double from,
               double to, std::int32_t half);

// Pixels a stroke can touch: the box of its inked part, widened by the
// half-width, the truncations and the rounding of positions to floats;
// NO_AREA when it plots nothing.
Area stroke_reach(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, double from,
                  double to, std::int32_t half);

// The same strokes by the plain loop, every sample one after another: the
// reference the shortcuts are checked against. The shortcuts skip only
// samples that cannot change a pixel.
void stroke_black_plain(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
                        std::int32_t y0, std::int32_t x1, std::int32_t y1, double from, double to,
                        std::int32_t half);
void stroke_white_plain(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
                        std::int32_t y0, std::int32_t x1, std::int32_t y1, double from, double to,
                        std::int32_t half);

}  // namespace plix
