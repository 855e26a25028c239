#include "raster/stroke.hpp"

#include <cmath>
#include <cstdlib>

#include "raster/canvas.hpp"
#include "raster/exact.hpp"

namespace plix {

namespace {

constexpr double VERTICAL_BELOW = 0.00001;  // |ddx| at or below this counts as vertical
constexpr float HALF = 0.5f;
constexpr double OFFSET_STEP = 0.1;
constexpr double SAMPLE_ROUNDING = 0.49;
constexpr float SAMPLE_STEP = 0.2f;  // 0.20000000298023224: positions drift from exact fifths
constexpr float SAMPLE_STEP_THIN = 1;

// Direction in which positive offsets move: 90 degrees counter-clockwise
// from the segment, except that a segment running in -x offsets upward too.
double offset_direction(double ddx, double ddy) {
    double a;
    if (fabsl(ddx) > VERTICAL_BELOW) {
        double slope = static_cast<long double>(ddy) / ddx;
        a = atanl(slope);
        if (ddx < 0 && ddy > 0) a = static_cast<long double>(PI) + a;
        if (ddx < 0 && ddy < 0) a = static_cast<long double>(-PI) + a;
    } else {
        a = (ddy > 0 ? static_cast<long double>(PI) : static_cast<long double>(-PI)) * HALF;
    }
    return static_cast<long double>(PI) * HALF + a;
}

// One parallel line of the band, from (fx0, fy0) to (fx1, fy1).
template <bool Black>
void parallel_line(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, float fx0, float fy0,
                   float fx1, float fy1, double from, double to, float step) {
    std::int32_t ldx = trunc_i32(static_cast<long double>(fx1) - fx0);
    std::int32_t ldy = trunc_i32(static_cast<long double>(fy1) - fy0);
    std::int64_t L = std::max(std::llabs(ldx), std::llabs(ldy));
    if (L == 0) return;  // no sample can lie strictly between kf and kt
    double incx = static_cast<long double>(ldx) / L;
    double incy = static_cast<long double>(ldy) / L;
    std::int32_t kf = trunc_i32(static_cast<long double>(L) * from);
    std::int32_t kt = trunc_i32(static_cast<long double>(L) * to);
    for (float K = 0; static_cast<long double>(K) <= L;) {
        if (kf < static_cast<long double>(K) && static_cast<long double>(K) < kt) {
            std::int32_t px = trunc_i32(static_cast<long double>(K) * incx + fx0 + SAMPLE_ROUNDING);
            std::int32_t py = trunc_i32(static_cast<long double>(K) * incy + fy0 + SAMPLE_ROUNDING);
            if (Black)
                pixel_black(canvas, DX, DY, px, py);
            else
                pixel_white(canvas, DX, DY, px, py);
        }
        float next = next_sample(K, step);
        if (next == K) break;  // K stopped growing: every further sample repeats this one
        K = next;
    }
}

}  // namespace

float next_offset(float t) { return static_cast<long double>(t) + OFFSET_STEP; }

float next_sample(float K, float step) { return static_cast<long double>(K) + step; }

float sample_step(std::int32_t half) { return half != 0 ? SAMPLE_STEP : SAMPLE_STEP_THIN; }

namespace {

template <bool Black>
void stroke(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
            std::int32_t y0, std::int32_t x1, std::int32_t y1, double from, double to,
            std::int32_t half) {
    double ddx = static_cast<long double>(x1) - x0;
    double ddy = static_cast<long double>(y1) - y0;
    if (ddx == 0 && ddy == 0) return;  // coincident ends have no direction
    double a = offset_direction(ddx, ddy);
    long double cos_a = cosl(a), sin_a = sinl(a);
    float step = sample_step(half);
    for (float t = -static_cast<long double>(half); static_cast<long double>(half) >= t;) {
        double ox = t * cos_a;
        double oy = t * sin_a;
        float fx0 = x0 + static_cast<long double>(ox);
        float fy0 = y0 + static_cast<long double>(oy);
        float fx1 = x1 + static_cast<long double>(ox);
        float fy1 = y1 + static_cast<long double>(oy);
        parallel_line<Black>(canvas, DX, DY, fx0, fy0, fx1, fy1, from, to, step);
        float next = next_offset(t);
        if (next == t) break;
        t = next;
    }
}

}  // namespace

void stroke_black(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
                  std::int32_t y0, std::int32_t x1, std::int32_t y1, double from, double to,
                  std::int32_t half) {
    stroke<true>(canvas, DX, DY, x0, y0, x1, y1, from, to, half);
}

void stroke_white(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
                  std::int32_t y0, std::int32_t x1, std::int32_t y1, double from, double to,
                  std::int32_t half) {
    stroke<false>(canvas, DX, DY, x0, y0, x1, y1, from, to, half);
}

}  // namespace plix
