// The thin line: a black line one pixel wide between two pixels, by a
// digital differential analyser with a fixed number of steps.
#pragma once

#include <cstdint>

#include "raster/canvas.hpp"

namespace plix {

// From (x0, y0) to (x1, y1), both ends included. Equal ends draw nothing.
void line_thin(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
               std::int32_t y0, std::int32_t x1, std::int32_t y1);

// The same line, drawn only where it falls in `area`.
void line_thin_in(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, Area area,
                  std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

// The same line by the plain loop, every step one after another: the
// reference the clipped loop is checked against.
void line_thin_plain(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
                     std::int32_t y0, std::int32_t x1, std::int32_t y1);

}  // namespace plix
