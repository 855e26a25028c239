// The 1-bit canvas and its pixel operations.
//
// A canvas is DY rows of DX bytes, row 0 at the bottom of the picture; the
// most significant bit of a byte is its leftmost pixel; 1 is white, 0 black.
// Every operation skips pixels outside the canvas, so callers never clip.
#pragma once

#include <cstdint>

namespace plix {

// The pixels x_lo <= x < x_hi, y_lo <= y < y_hi of a canvas: the part of it
// one thread draws. Its x bounds are whole bytes, so that no two areas share
// a byte.
struct Area {
    std::int32_t x_lo, x_hi, y_lo, y_hi;
};

constexpr Area NO_AREA = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};

inline Area whole_canvas(std::int32_t DX, std::int32_t DY) {
    return {0, static_cast<std::int32_t>(std::int64_t{8} * DX), 0, DY};
}


// Byte index of pixel (x, y), or -1 when the pixel lies off the canvas.
inline std::int64_t pixel_index(std::int32_t DX, std::int32_t DY, std::int32_t x,
                                std::int32_t y) {
    if (x < 0 || y < 0 || x >= std::int64_t{8} * DX || y >= DY) return -1;
    return std::int64_t{y} * DX + x / 8;
}

inline std::uint8_t pixel_mask(std::int32_t x) {
    return static_cast<std::uint8_t>(0x80u >> (x % 8));
}

// Inline: the strokes call them for every sample.
inline void pixel_black(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x,
                        std::int32_t y) {
    std::int64_t i = pixel_index(DX, DY, x, y);
    if (i >= 0) canvas[i] &= static_cast<std::uint8_t>(~pixel_mask(x));
}

inline void pixel_white(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x,
                        std::int32_t y) {
    std::int64_t i = pixel_index(DX, DY, x, y);
    if (i >= 0) canvas[i] |= pixel_mask(x);
}

// A black line one pixel wide from (x0, y0) to (x1, y1), both ends included,
// by a fixed-step DDA. Equal ends draw nothing.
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
