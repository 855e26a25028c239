#include "raster/footprint.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "raster/exact.hpp"

namespace plix {

namespace {

// Beyond this the floats of a line's ends are coarser than the margin allows.
constexpr long double FARTHEST = 0x1p22L;

// The part of the pixel grid a position v can land on: trunc(v + 0.49) is
// monotone in v, so the positions lo .. hi land on pixels from the first to
// the second of these.
std::int32_t pixel_at(long double v) { return trunc_i32(v + SAMPLE_ROUNDING); }

// The extent along one axis of the rectangle between the lines where the
// other axis, `cut`, equals ca and cb: its corners between them and its
// edges' crossings of them (it is convex).
bool slab_extent(const long double (&cut)[4], const long double (&along)[4], long double ca, long double cb,
                 long double& lo, long double& hi) {
    lo = INFINITY;
    hi = -INFINITY;
    auto take = [&](long double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    for (int i = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        if (ca <= cut[i] && cut[i] <= cb) take(along[i]);
        if (cut[i] == cut[j]) continue;
        for (long double c : {ca, cb})
            if ((c - cut[i]) * (c - cut[j]) <= 0)
                take(along[i] + (c - cut[i]) * (along[j] - along[i]) / (cut[j] - cut[i]));
    }
    return lo <= hi;
}

// Narrows [first, last] to the rows in which footprint_row can find pixels
// of columns x_lo .. x_hi - 1 (x_lo >= 0); false when there are none. Row
// y finds some only where the rectangle has a point in its slab (from
// 0.49 + margin below y, or 1.49 + margin for row 0, to 0.51 + margin
// above) whose x lies in [x_lo - 1.49 - margin, x_hi - 0.49 + margin] (one
// more than needed on the left but for column 0): the truncations bound
// both ends of the rows outward. Rows left out would find none, so
// the answer of footprint_done is the same.
bool rows_meeting_columns(const Footprint& f, std::int32_t x_lo, std::int32_t x_hi, std::int32_t& first,
                          std::int32_t& last) {
    long double lo, hi;
    long double xa = static_cast<long double>(x_lo) - 1 - SAMPLE_ROUNDING - f.margin;
    long double xb = static_cast<long double>(x_hi) - SAMPLE_ROUNDING + f.margin;
    if (!slab_extent(f.x, f.y, xa, xb, lo, hi)) return false;
    first = std::max(first, trunc_i32(lo - f.margin - (1 - SAMPLE_ROUNDING)));
    last = std::min(last, pixel_at(hi + f.margin));
    return true;
}

}  // namespace

// Why a sample lies within `margin` of the rectangle, along x and along y:
// - A parallel line at offset t (|t| <= half) starts at the float of
//   x0 + t * n and plots the points start + l * (ldx, ldy), l = K / L, with
//   kf < K < kt and K <= L: l in [from - 1 / L, to] and in [0, 1].
// - (ldx, ldy) is (ddx, ddy) or moved one pixel toward zero in a component,
//   since the two ends' float roundings differ by less than a pixel; so L
//   is at least the segment's length in whole pixels less one, and
//   l * (ldx, ldy) lies within one pixel of l * (ddx, ddy).
// - The rest, the floats of the starts, the double offset direction and the
//   roundings of the sums, stays below 2^-23 of the coordinates' size; the
//   margin takes twice that. A larger margin is always exact: it only reads
//   more pixels.
Footprint stroke_footprint(const Stroke& s) {
    Footprint f{};
    const double from = s.from, to = s.to;
    const std::int32_t half = s.half;
    long double far = farthest_end(s);
    long double ddx = static_cast<long double>(s.x1) - s.x0, ddy = static_cast<long double>(s.y1) - s.y0;
    long double length = std::max(std::fabs(ddx), std::fabs(ddy));
    f.known = !std::isnan(to) && !(from >= to) && length > 0 && far + half <= FARTHEST;
    if (!f.known) return f;
    long double shortest_L = std::max<long double>(1, length - 1);
    long double l0 = std::max<long double>(0, (std::isnan(from) ? 0 : std::min<double>(from, 1)) - 1 / shortest_L);
    long double l1 = std::clamp<long double>(to, 0, 1);
    long double norm = std::hypot(ddx, ddy);
    long double nx = -ddy / norm * half, ny = ddx / norm * half;
    const long double ls[] = {l0, l1, l1, l0}, ts[] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        f.x[i] = s.x0 + ls[i] * ddx + ts[i] * nx;
        f.y[i] = s.y0 + ls[i] * ddy + ts[i] * ny;
    }
    f.margin = 1 + 0x1p-22L * (far + half + 1);
    return f;
}

bool footprint_row(const Footprint& f, std::int32_t y, std::int32_t& x_lo, std::int32_t& x_hi) {
    // The positions that land on row y: [y - 0.49, y + 0.51), or
    // (-1.49, 0.51) for row 0, which takes every position truncated to 0.
    long double lo, hi;
    long double ya = (y == 0 ? -1.0L : y) - SAMPLE_ROUNDING - f.margin;
    long double yb = static_cast<long double>(y) + 1 - SAMPLE_ROUNDING + f.margin;
    if (!slab_extent(f.y, f.x, ya, yb, lo, hi)) return false;
    x_lo = pixel_at(lo - f.margin);
    x_hi = pixel_at(hi + f.margin);
    return true;
}

// The rows are read every 16th first, then the rows between in halving
// gaps, each row once: where strokes overlap, a stroke's pixels not yet set
// lie anywhere along it, and are found sooner than row after row. The
// answer is the same in any order: true only when every row is done within
// the budget, which the sum of all rows decides.
constexpr std::int32_t PROBE_STRIDE = 16;
constexpr std::int32_t PROBE_PHASES[PROBE_STRIDE] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

template <Colour C>
bool footprint_done(CanvasView canvas, Area area, const Footprint& f, long double budget) {
    if (!f.known) return false;
    long double y_min = *std::min_element(f.y, f.y + 4), y_max = *std::max_element(f.y, f.y + 4);
    std::int32_t first = std::max(area.y_lo, pixel_at(y_min - f.margin));
    std::int32_t last = std::min(area.y_hi - 1, pixel_at(y_max + f.margin));
    // A stripe of columns meets a slanted stroke in a few of its rows.
    long double x_min = *std::min_element(f.x, f.x + 4), x_max = *std::max_element(f.x, f.x + 4);
    bool within_columns = pixel_at(x_min - f.margin) >= area.x_lo && pixel_at(x_max + f.margin) < area.x_hi;
    if (!within_columns && !rows_meeting_columns(f, area.x_lo, area.x_hi, first, last)) return true;
    long double read = 0;
    for (std::int32_t phase : PROBE_PHASES)
        for (std::int64_t y = std::int64_t{first} + phase; y <= last; y += PROBE_STRIDE) {
            std::int32_t x_lo, x_hi;
            if (!footprint_row(f, static_cast<std::int32_t>(y), x_lo, x_hi)) continue;
            x_lo = std::max(x_lo, area.x_lo);
            x_hi = std::min(x_hi, area.x_hi - 1);
            if (x_lo > x_hi) continue;
            read += row_byte(x_hi) - row_byte(x_lo) + 1;
            if (read > budget || !span_done<C>(canvas, static_cast<std::int32_t>(y), x_lo, x_hi)) return false;
        }
    return true;
}

template bool footprint_done<Colour::black>(CanvasView, Area, const Footprint&, long double);
template bool footprint_done<Colour::white>(CanvasView, Area, const Footprint&, long double);

}  // namespace plix
