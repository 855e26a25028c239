#include "raster/canvas.hpp"

#include <algorithm>
#include <cstdlib>

#include "raster/exact.hpp"

namespace plix {

namespace {

// Byte index of pixel (x, y), or -1 when the pixel lies off the canvas.
std::int64_t pixel_index(std::int32_t DX, std::int32_t DY, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= std::int64_t{8} * DX || y >= DY) return -1;
    return std::int64_t{y} * DX + x / 8;
}

std::uint8_t pixel_mask(std::int32_t x) { return static_cast<std::uint8_t>(0x80u >> (x % 8)); }

}  // namespace

void pixel_black(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x,
                 std::int32_t y) {
    std::int64_t i = pixel_index(DX, DY, x, y);
    if (i >= 0) canvas[i] &= static_cast<std::uint8_t>(~pixel_mask(x));
}

void pixel_white(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x,
                 std::int32_t y) {
    std::int64_t i = pixel_index(DX, DY, x, y);
    if (i >= 0) canvas[i] |= pixel_mask(x);
}

void line_thin(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
               std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    // 64-bit differences: ends anywhere in the 32-bit range cannot overflow.
    std::int64_t dx = std::int64_t{x1} - x0;
    std::int64_t dy = std::int64_t{y1} - y0;
    std::int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    if (n == 0) return;
    double incx = static_cast<long double>(dx) / n;
    double incy = static_cast<long double>(dy) / n;
    for (std::int64_t i = 0; i <= n; ++i) {
        std::int32_t x = trunc_i32(static_cast<long double>(i) * incx + x0 + 0.5);
        std::int32_t y = trunc_i32(static_cast<long double>(i) * incy + y0 + 0.5);
        pixel_black(canvas, DX, DY, x, y);
    }
}

}  // namespace plix
