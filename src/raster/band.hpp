// A stroke's parallel lines drawn together.
//
// The lines of a band lie 0.1 pixel apart, and each advances one whole
// pixel per unit of K along x or along y. Among the lines that share that
// axis, a pixel column (a row, for the lines running mostly in y) crossed
// whole by every line is covered from the lowest pixel any of them reaches
// there to the highest, as long as the lines lie close enough together.
// Those ends are found from the few lines that can hold them; the pixels
// between are set without evaluating a sample. Where the lines start and
// end, they are drawn one by one.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/canvas.hpp"
#include "raster/lines.hpp"

namespace plix {

// Draws the lines where they fall in `area`, exactly as line by line. The
// order of `lines` changes. Every position along them must fit well within
// 32 bits (see BAND_SAFE_COORDINATE).
template <bool Black>
void draw_band(std::uint8_t* canvas, std::int32_t DX, Area area, std::vector<Line>& lines);

// Ends and half-widths up to this keep every sample position and K far from
// the limits the proof relies on.
constexpr std::int64_t BAND_SAFE_COORDINATE = std::int64_t{1} << 20;

}  // namespace plix
