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
#include "raster/parallel_line.hpp"

namespace plix {

// Where all the stroke of a band's lines can touch (its reach) lies: in
// part beyond the canvas, on the canvas, or in the area drawn. A band on
// the canvas has its lines a few pixels off column 0 by the margin of the
// reach, which the fill of its ends needs.
enum class Reach { past_canvas, on_canvas, in_area };

// Draws the lines where they fall in `area`, exactly as line by line. The
// order of `lines` changes. Every position along them must fit well within
// 32 bits (see BAND_SAFE_COORDINATE).
template <Colour C>
void draw_band(CanvasView canvas, Area area, Reach reach, std::vector<Line>& lines);

// The lines of a band are drawn together up to this half-width: it bounds
// how many are kept at once (20 a pixel of half-width).
constexpr std::int32_t BAND_WIDEST_HALF = 100;

// Ends and half-widths whose sum stays within this keep every sample
// position and K far from the limits the proof relies on.
constexpr std::int64_t BAND_SAFE_COORDINATE = std::int64_t{1} << 20;

// The longest parallel line such ends give: their coordinates differ by at
// most twice the bound, and a line's length truncates that difference.
constexpr std::int64_t BAND_LONGEST_LINE = 2 * BAND_SAFE_COORDINATE;

}  // namespace plix
