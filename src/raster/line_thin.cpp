#include "raster/line_thin.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "raster/clip.hpp"
#include "raster/exact.hpp"

namespace plix {

namespace {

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

void dda_plot(CanvasView canvas, const Dda& d, std::int32_t x0, std::int32_t y0, std::int64_t lo,
              std::int64_t hi) {
    for (std::int64_t i = lo; i <= hi; ++i)
        paint_pixel<Colour::black>(canvas, trunc_i32(dda_x(d, x0, i)), trunc_i32(dda_y(d, y0, i)));
}

// The steps of a line whose ends lie in the area, and so every step (the
// positions move monotonically): formed in double, i * inc + x0 + 0.5 lies
// within rounding_slack(|x0| + n + 1) of the extended value, three
// roundings of values below that.
void dda_plot_inside(CanvasView canvas, const Dda& d, std::int32_t x0, std::int32_t y0) {
    Slack slack_x = rounding_slack(std::fabs(static_cast<double>(x0)) + static_cast<double>(d.n) + 1);
    Slack slack_y = rounding_slack(std::fabs(static_cast<double>(y0)) + static_cast<double>(d.n) + 1);
    for (std::int64_t i = 0; i <= d.n; ++i) {
        double vx = static_cast<double>(i) * d.incx + x0 + THIN_ROUNDING;
        double vy = static_cast<double>(i) * d.incy + y0 + THIN_ROUNDING;
        std::int32_t x = pixel_checked(vx, slack_x, [&] { return dda_x(d, x0, i); });
        std::int32_t y = pixel_checked(vy, slack_y, [&] { return dda_y(d, y0, i); });
        paint_bits<Colour::black>(byte_of(canvas, x, y), pixel_bit(x));
    }
}

// Whether no pixel of the line can lie in the area (x_lo, y_lo >= 0): its
// positions run between its ends' plus 0.5, so a pixel lies between the
// ends, or is 0 where a position lies in (-1, 0), which an end at -1 allows.
bool beyond_one_side(Area area, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return std::max(x0, x1) < std::int64_t{area.x_lo} - 1 || std::min(x0, x1) >= area.x_hi ||
           std::max(y0, y1) < std::int64_t{area.y_lo} - 1 || std::min(y0, y1) >= area.y_hi;
}

}  // namespace

void line_thin_plain(CanvasView canvas, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                     std::int32_t y1) {
    Dda d;
    if (dda_between(x0, y0, x1, y1, d)) dda_plot(canvas, d, x0, y0, 0, d.n);
}

void line_thin(CanvasView canvas, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    line_thin_in(canvas, whole_canvas(canvas), x0, y0, x1, y1);
}

void line_thin_in(CanvasView canvas, Area area, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                  std::int32_t y1) {
    PLIX_ASSERT(area.x_lo >= 0 && area.y_lo >= 0 && area.x_hi <= whole_canvas(canvas).x_hi &&
                area.y_hi <= canvas.DY);
    if (beyond_one_side(area, x0, y0, x1, y1)) return;  // a ring's segments off a thread's stripe
    if (line_thin_short_in(canvas, area, x0, y0, x1, y1)) return;
    bool inside = in_area(area, x0, y0) && in_area(area, x1, y1);
    Dda d;
    if (!dda_between(x0, y0, x1, y1, d)) return;
    // Ends in the area: every pixel between lies in it too, since the
    // positions move monotonically.
    if (inside) return dda_plot_inside(canvas, d, x0, y0);
    std::int64_t lo = 0, hi = d.n;
    // The positions hold the rounding addend already.
    auto x_at = [&](std::int64_t i) { return dda_x(d, x0, i); };
    auto y_at = [&](std::int64_t i) { return dda_y(d, y0, i); };
    auto x_near = [&](long double bound) { return index_near((bound - x0 - THIN_ROUNDING) / d.incx, 0, d.n); };
    auto y_near = [&](long double bound) { return index_near((bound - y0 - THIN_ROUNDING) / d.incy, 0, d.n); };
    if (!clip_monotone(lo, hi, area.x_lo, area.x_hi, d.incx >= 0, x_at, x_near)) return;
    if (!clip_monotone(lo, hi, area.y_lo, area.y_hi, d.incy >= 0, y_at, y_near)) return;
    dda_plot(canvas, d, x0, y0, lo, hi);
}

}  // namespace plix
