#include "raster/line_thin.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "raster/clip.hpp"
#include "raster/exact.hpp"

namespace plix {

namespace {

// Added to a step's position before it is truncated to a pixel.
constexpr double THIN_ROUNDING = 0.5;

// The DDA's increments and step count; false for equal ends.
struct Dda {
    std::int64_t n;
    double incx, incy;
};

bool dda_between(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Dda& d) {
    // 64-bit differences: ends anywhere in the 32-bit range cannot overflow.
    std::int64_t dx = std::int64_t{x1} - x0;
    std::int64_t dy = std::int64_t{y1} - y0;
    d.n = std::max(std::llabs(dx), std::llabs(dy));
    if (d.n == 0) return false;
    d.incx = static_cast<long double>(dx) / d.n;
    d.incy = static_cast<long double>(dy) / d.n;
    return true;
}

long double dda_x(const Dda& d, std::int32_t x0, std::int64_t i) {
    return static_cast<long double>(i) * d.incx + x0 + THIN_ROUNDING;
}

long double dda_y(const Dda& d, std::int32_t y0, std::int64_t i) {
    return static_cast<long double>(i) * d.incy + y0 + THIN_ROUNDING;
}

void dda_plot(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, const Dda& d,
              std::int32_t x0, std::int32_t y0, std::int64_t lo, std::int64_t hi) {
    for (std::int64_t i = lo; i <= hi; ++i)
        pixel_black(canvas, DX, DY, trunc_i32(dda_x(d, x0, i)), trunc_i32(dda_y(d, y0, i)));
}

// The steps of a line whose ends lie in the area, and so every step (the
// positions move monotonically): formed in double, i * inc + x0 + 0.5 lies
// within 2^-50 of (|x0| + n + 1) of the extended value, three roundings of
// values below that; where the double value lies that near an integer it is
// formed again exactly. A larger slack is always exact.
void dda_plot_inside(std::uint8_t* canvas, std::int32_t DX, const Dda& d, std::int32_t x0,
                     std::int32_t y0) {
    double slack_x = (std::fabs(static_cast<double>(x0)) + static_cast<double>(d.n) + 1) * 0x1p-50;
    double slack_y = (std::fabs(static_cast<double>(y0)) + static_cast<double>(d.n) + 1) * 0x1p-50;
    auto near_integer = [](double v, std::int32_t p, double slack) {
        double a = v - p;  // the positions are positive: the ends lie on the canvas
        return a < slack || a > 1 - slack;
    };
    for (std::int64_t i = 0; i <= d.n; ++i) {
        double vx = static_cast<double>(i) * d.incx + x0 + THIN_ROUNDING;
        double vy = static_cast<double>(i) * d.incy + y0 + THIN_ROUNDING;
        auto x = static_cast<std::int32_t>(vx), y = static_cast<std::int32_t>(vy);
        if (near_integer(vx, x, slack_x)) x = trunc_i32(dda_x(d, x0, i));
        if (near_integer(vy, y, slack_y)) y = trunc_i32(dda_y(d, y0, i));
        canvas[pixel_byte(DX, x, y)] &= static_cast<std::uint8_t>(~pixel_bit(x));
    }
}

}  // namespace

void line_thin_plain(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
                     std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    Dda d;
    if (dda_between(x0, y0, x1, y1, d)) dda_plot(canvas, DX, DY, d, x0, y0, 0, d.n);
}

void line_thin(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
               std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    line_thin_in(canvas, DX, DY, whole_canvas(DX, DY), x0, y0, x1, y1);
}

void line_thin_in(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, Area area,
                  std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    if (line_thin_short_in(canvas, DX, DY, area, x0, y0, x1, y1)) return;
    bool inside = in_area(area, x0, y0) && in_area(area, x1, y1);
    Dda d;
    if (!dda_between(x0, y0, x1, y1, d)) return;
    // Ends in the area: every pixel between lies in it too, since the
    // positions move monotonically.
    if (inside) return dda_plot_inside(canvas, DX, d, x0, y0);
    std::int64_t lo = 0, hi = d.n;
    // The positions hold the rounding addend already.
    auto x_at = [&](std::int64_t i) { return dda_x(d, x0, i); };
    auto y_at = [&](std::int64_t i) { return dda_y(d, y0, i); };
    auto x_near = [&](long double bound) { return index_near((bound - x0 - THIN_ROUNDING) / d.incx, 0, d.n); };
    auto y_near = [&](long double bound) { return index_near((bound - y0 - THIN_ROUNDING) / d.incy, 0, d.n); };
    if (!clip_monotone(lo, hi, area.x_lo, area.x_hi, d.incx >= 0, x_at, x_near)) return;
    if (!clip_monotone(lo, hi, area.y_lo, area.y_hi, d.incy >= 0, y_at, y_near)) return;
    dda_plot(canvas, DX, DY, d, x0, y0, lo, hi);
}

}  // namespace plix
