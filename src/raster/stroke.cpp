#include "raster/stroke.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "raster/band.hpp"
#include "raster/canvas.hpp"
#include "raster/check.hpp"
#include "raster/exact.hpp"
#include "raster/footprint.hpp"
#include "raster/parallel_line.hpp"
#include "raster/per_thread.hpp"

namespace plix {

namespace {

constexpr double VERTICAL_BELOW = 0.00001;  // |ddx| at or below this counts as vertical
constexpr float HALF = 0.5f;
constexpr double OFFSET_STEP = 0.1;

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

// The pixels a stroke's plotted samples can reach along one axis, from the
// end at a to the end at b: they lie between the points at the fractions f0
// and f1 (both in 0 .. 1) of the way, give or take a sample at either end,
// offset by up to the half-width, moved by the truncations and by the
// rounding of the parallel lines' ends to floats.
void reach_between(std::int32_t a, std::int32_t b, long double f0, long double f1, std::int32_t half,
                   long double& lo, long double& hi) {
    long double span = static_cast<long double>(b) - a;
    long double p0 = a + f0 * span, p1 = a + f1 * span;
    long double far = std::max(std::fabs(1.0L * a), std::fabs(1.0L * b));
    // A sample, the 0.49 and the truncation move a pixel by less than 2, the
    // offsets' cosine by far less than one; the float ends move by 2^-24 of
    // their size. A larger spread is always exact: it only draws in more areas.
    long double spread = half + 6 + (far + half + 1) * 0x1p-21L;
    lo = std::min(p0, p1) - spread;
    hi = std::max(p0, p1) + spread;
}

// Whether some parallel line's kf = trunc(L * from) lies below all its
// samples however large `from` is: where the product leaves the 32-bit
// range (NaN included), trunc_i32 gives INT32_MIN, and the line plots from
// its start. A line is at most `longest` whole pixels long. A lower bound
// on the product's reach is always exact: it only takes more lines as
// plotting from their start.
bool from_below_every_sample(double from, long double longest) {
    return std::isnan(from) || longest * from >= 0x1p31L;
}

// Whether all a stroke can touch in the area has its colour already
// (strokes crowd the centre of a ring of ticks; a drawing may repeat a
// figure): then none of its lines need be set up. The pixels are read only
// while they are fewer bytes than the stroke has samples.
template <Colour C>
bool stroke_done(CanvasView canvas, Area area, const Stroke& s) {
    // Most strokes fall on pixels not of their colour yet: where the first
    // end is inked, its pixel lies in the footprint and tells so before the
    // footprint is found. A false is always exact: the stroke is drawn.
    if (!(s.from > 0) && in_area(area, s.x0, s.y0) && !span_done<C>(canvas, s.y0, s.x0, s.x0)) return false;
    long double samples = stroke_lines(s.half) * samples_a_pixel(s.half) * stroke_length(s);
    return footprint_done<C>(canvas, area, stroke_footprint(s), samples);
}

// Where the stroke's reach lies, for its band (`inside`: in the area).
Reach band_reach(CanvasView canvas, bool inside, const Stroke& s) {
    if (inside) return Reach::in_area;
    return same_area(meet(s.reach, whole_canvas(canvas)), s.reach) ? Reach::on_canvas : Reach::past_canvas;
}

// Whether the lines can be drawn together: a band of several lines, all of
// its positions well within range.
bool band_fits(const Stroke& s) {
    return s.half >= 1 && s.half <= BAND_WIDEST_HALF && farthest_end(s) + s.half <= BAND_SAFE_COORDINATE;
}

template <Colour C, bool Plain>
void draw_stroke(CanvasView canvas, Area area, const Stroke& s) {
    double ddx = static_cast<long double>(s.x1) - s.x0;
    double ddy = static_cast<long double>(s.y1) - s.y0;
    if (ddx == 0 && ddy == 0) return;  // coincident ends have no direction
    bool inside = false;  // all the stroke can touch lies in the area
    if (!Plain) {
        Area r = meet(s.reach, area);
        if (r.x_lo >= r.x_hi || r.y_lo >= r.y_hi) return;
        inside = same_area(r, s.reach);
        if (stroke_done<C>(canvas, r, s)) return;
    }
    // A thin stroke's one line lies at offset 0, where the direction's
    // cosine and sine are multiplied by zero: they need not be found.
    long double cos_a = 0, sin_a = 0;
    if (Plain || s.half != 0) {
        double a = offset_direction(ddx, ddy);
        cos_a = cosl(a);
        sin_a = sinl(a);
    }
    float step = sample_step(s.half);
    bool together = !Plain && band_fits(s);
    auto& lines = per_thread<std::vector<Line>>();  // kept from stroke to stroke: no allocation each time
    lines.clear();
    RecentRuns recent;
    for (float t = -static_cast<long double>(s.half); static_cast<long double>(s.half) >= t;) {
        double ox = t * cos_a;
        double oy = t * sin_a;
        float fx0 = s.x0 + static_cast<long double>(ox);
        float fy0 = s.y0 + static_cast<long double>(oy);
        float fx1 = s.x1 + static_cast<long double>(ox);
        float fy1 = s.y1 + static_cast<long double>(oy);
        Line ln;
        if (line_between(fx0, fy0, fx1, fy1, s.from, s.to, step, recent, ln)) {
            if (Plain)
                line_plain<C>(canvas, ln);
            else if (together)
                lines.push_back(ln);
            else
                line_clipped<C>(canvas, area, inside, ln);
        }
        float next = next_offset(t);
        if (next == t) break;
        t = next;
    }
    if (together) draw_band<C>(canvas, area, band_reach(canvas, inside, s), lines);
}

// Pixels a stroke can touch (Stroke::reach).
Area stroke_reach(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, double from,
                  double to, std::int32_t half) {
    long double far = farthest_end(x0, y0, x1, y1);
    // The float ends of a parallel line move its length by 2^-23 of their size at most.
    bool from_start = from_below_every_sample(from, stroke_length(x0, y0, x1, y1) + 2 + (far + half + 1) * 0x1p-22L);
    if (std::isnan(to) || (!from_start && from >= to)) return NO_AREA;  // kf >= kt: no sample lies between
    long double f0 = from_start ? 0 : std::clamp<long double>(from, 0, 1), f1 = std::clamp<long double>(to, 0, 1);
    long double x_lo, x_hi, y_lo, y_hi;
    reach_between(x0, x1, f0, f1, half, x_lo, x_hi);
    reach_between(y0, y1, f0, f1, half, y_lo, y_hi);
    auto pixel = [](long double v) { return trunc_i32(std::clamp<long double>(v, INT32_MIN, INT32_MAX)); };
    return {pixel(x_lo), pixel(x_hi + 1), pixel(y_lo), pixel(y_hi + 1)};
}

}  // namespace

float next_offset(float t) { return static_cast<long double>(t) + OFFSET_STEP; }

Stroke make_stroke(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, double from,
                   double to, std::int32_t half) {
    return {x0, y0, x1, y1, from, to, half, stroke_reach(x0, y0, x1, y1, from, to, half)};
}

template <Colour C>
void stroke(CanvasView canvas, Area area, const Stroke& s) {
    PLIX_ASSERT(same_area(s.reach, stroke_reach(s.x0, s.y0, s.x1, s.y1, s.from, s.to, s.half)));
    draw_stroke<C, false>(canvas, area, s);
}

template <Colour C>
void stroke_plain(CanvasView canvas, const Stroke& s) {
    draw_stroke<C, true>(canvas, whole_canvas(canvas), s);
}

template void stroke<Colour::black>(CanvasView, Area, const Stroke&);
template void stroke<Colour::white>(CanvasView, Area, const Stroke&);
template void stroke_plain<Colour::black>(CanvasView, const Stroke&);
template void stroke_plain<Colour::white>(CanvasView, const Stroke&);

}  // namespace plix
