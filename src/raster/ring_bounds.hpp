// Bounds on where a ring's samples lie, from cheap double-precision trig:
// one angle's samples, an arc's, and the stretches of a turn that may reach
// an area. Inline where the fast loop asks for every angle.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "raster/angle_walk.hpp"
#include "raster/canvas.hpp"
#include "raster/exact.hpp"
#include "raster/ring.hpp"

namespace plix {

// Sides of an area that every pass's sample at one angle lies beyond, far
// enough that no thin line between two such samples reaches the area.
enum : unsigned { LEFT = 1, RIGHT = 2, BELOW = 4, ABOVE = 8 };

// Angles the fast loop judges and draws at once.
constexpr int CHUNK = 256;

// Pixel positions, before truncation, of one angle's sample at one radius,
// from double-precision cosine and sine: within `err` of the exact ones.
// `trusted` is false near a cylinder's edge, where the arc sine is steep,
// and beyond it: then x is unknown, y still holds. `gone` says the sample
// certainly does not exist.
struct Rough {
    double x, y, err_x, err_y;
    bool trusted, gone;
};

// How far a position from double-precision trig may lie from the exact one,
// for a reach from the centre and a centre, both in pixels. A double cosine
// or sine lies within 2^-52 of the extended one; each of the few roundings
// adds 2^-53 of its result. 2^-46 of the sizes involved covers both many
// times over.
inline double rough_error(double reach, double centre) { return 0x1p-46 * (reach + std::fabs(centre) + 1); }

// `rotation_err` is the trig's error beyond the libm's (an ellipse's only,
// see TrigStep): it moves a position by that share of its reach.
inline Rough rough_sample(const Ring& ring, double cos_a, double sin_a, double rp, double rotation_err) {
    Rough r{0, 0, 0, 0, true, false};
    double X = ring.X * ring.rate, Y = ring.Y * ring.rate;
    double reach = std::fabs(rp) * ring.rate;
    r.y = (sin_a * rp + ring.Y) * ring.rate;
    r.err_y = rough_error(reach, Y) + rotation_err * reach;
    if (ring.shape == Shape::ellipse) {
        r.x = (cos_a * ring.k * rp + ring.X) * ring.rate;
        r.err_x = rough_error(std::fabs(ring.k) * reach, X) + rotation_err * std::fabs(ring.k) * reach;
        return r;
    }
    double q = cos_a * rp / ring.k;
    if (!(std::fabs(q) <= 0.99)) {  // the arc sine is steep here, or undefined
        r.trusted = false;
        r.gone = std::fabs(q) > 1 + 1e-9;
        return r;
    }
    double d = ring.k * std::asin(q);
    r.x = (ring.X + d) * ring.rate;
    // The arc sine's slope is at most 7.1 where |q| <= 0.99.
    r.err_x = 8 * rough_error((std::fabs(d) + std::fabs(ring.k) + std::fabs(rp)) * ring.rate, X);
    return r;
}

enum class Edge { below, above, unknown };

// Where a coordinate's exact pixel lies against the pixels lo .. hi - 1,
// judged from its rough position with a margin of two pixels on top of its
// error. -1 still rounds onto pixel 0, so "below" means two pixels short of
// lo. Beyond 2^31 (infinite and NaN too) the exact truncation is -2^31,
// below every area; from ROUGH_POSITION_LIMIT on nothing is claimed.
inline Edge edge_of(double v, double err, std::int32_t lo, std::int32_t hi) {
    // Truncation moves a pixel by less than one: a larger margin is always
    // exact, it only judges fewer samples off the area.
    constexpr double MARGIN = 2;
    if (!std::isfinite(v) || std::fabs(v) - err >= 0x1p31 + MARGIN) return Edge::below;
    if (std::fabs(v) + err + MARGIN >= ROUGH_POSITION_LIMIT) return Edge::unknown;
    if (v + err + MARGIN < lo - 2.0) return Edge::below;
    if (v - err - MARGIN >= hi) return Edge::above;
    return Edge::unknown;
}

// The sides of the area both samples lie beyond. Near a cylinder's edge
// only y is known: it does not go through the arc sine.
inline unsigned beyond(const Rough& a, const Rough& b, Area area) {
    Edge ay = edge_of(a.y, a.err_y, area.y_lo, area.y_hi), by = edge_of(b.y, b.err_y, area.y_lo, area.y_hi);
    unsigned sides = 0;
    if (ay == Edge::below && by == Edge::below) sides |= BELOW;
    if (ay == Edge::above && by == Edge::above) sides |= ABOVE;
    if (!a.trusted || !b.trusted) return sides;
    Edge ax = edge_of(a.x, a.err_x, area.x_lo, area.x_hi), bx = edge_of(b.x, b.err_x, area.x_lo, area.x_hi);
    if (ax == Edge::below && bx == Edge::below) sides |= LEFT;
    if (ax == Edge::above && bx == Edge::above) sides |= RIGHT;
    return sides;
}

// The sides of the area that every pass's sample at every angle a0 .. a1
// (less than half a turn) lies beyond, and so every segment between them;
// 0 when that cannot be told cheaply. The bounds are trusted only well
// inside the 32-bit range, where truncation is monotonic. Near a
// cylinder's edge only y is known, as for one sample (`beyond`).
unsigned arc_beyond(const Ring& ring, double a0, double a1, Area area);

// Whether every pass's sample at every angle a0 .. a1 lies in the area, two
// pixels in, so that no angle's samples lie beyond a side of it.
bool arc_inside(const Ring& ring, double a0, double a1, Area area);

// The stretches of a turn, in degrees from 0 to 360, that the walk visits in
// `area`: between them lie runs of angles beyond one side of it all along,
// less `margin` at either end, so that a sample just outside a stretch, and
// the segment to its neighbour, lie beyond that side too. Empty when the
// ring cannot reach the area at all; the whole turn when the bounds cannot
// tell (positions near ROUGH_POSITION_LIMIT, angles beyond 1e10 degrees,
// parts past MOST_PARTS).
std::vector<Stretch> reaching_stretches(const Ring& ring, Area area, double margin);

// The stretches of a turn where a cylinder's farthest pass may have no
// sample, or a steep one (the flat offset above 0.99 of the cylinder's
// radius): within acos of that share of 0 and 180 degrees; none when it
// stays below everywhere. Widened by a part in a million for the rounding.
std::vector<Stretch> cylinder_edges(const Ring& ring);

}  // namespace plix
