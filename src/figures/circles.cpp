// CL: circle, ellipse or arc. CZ: circle or arc wrapped onto a cylinder.
//
// Both sample the figure every 0.03 mm of arc and join successive samples
// with thin lines; a figure wider than a pixel is a set of concentric
// passes a third of a pixel apart. Every pass visits the same angles, so
// the fast loop takes each angle's cosine and sine once for all passes.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "figures/figures.hpp"
#include "figures/jobs.hpp"
#include "raster/canvas.hpp"
#include "raster/exact.hpp"

namespace plix {

namespace {

constexpr double SAMPLE_MM = 0.03;
constexpr double END_SLACK = 0.001;  // degrees the last sample may pass the end angle by
constexpr long double THIRD = 1.0L / 3;
// No real figure takes more samples a pass than a ten-turn arc whose radius
// is ten times the canvas's longer side.
constexpr double MOST_TURNS = 10;
constexpr double MOST_SIDES = 10;

struct Sample {
    std::int32_t x, y;
    bool defined;  // false where the cylinder has no point for it
};

Sample ring_sample(const Ring& g, long double cos_a, long double sin_a, double rp) {
    Sample s{0, trunc_i32((sin_a * rp + g.Y) * g.rate), true};
    if (g.shape == Shape::ellipse) {
        s.x = trunc_i32((cos_a * g.k * rp + g.X) * g.rate);
        return s;
    }
    double c = cos_a * rp;
    double q = static_cast<long double>(c) / g.k;
    if (!(fabsl(q) <= 1)) {  // the arc sine is undefined here
        s.defined = false;
        return s;
    }
    double asin_q = asinl(q);
    double d = static_cast<long double>(g.k) * asin_q;
    s.x = trunc_i32((static_cast<long double>(g.X) + d) * g.rate);
    return s;
}

// The angles of one pass, in order: a0, a0 + da, ... up to the first that
// passes a1 + 0.001, or until adding da no longer changes the angle.
struct AngleWalk {
    double a;
    bool done;
};

AngleWalk first_angle(const Ring& g) {
    return {g.a0, !(static_cast<long double>(g.a1) + g.da + END_SLACK > g.a0)};
}

void next_angle(const Ring& g, AngleWalk& w) {
    double next = static_cast<long double>(w.a) + g.da;
    w.done = next == w.a || !(static_cast<long double>(g.a1) + g.da + END_SLACK > next);
    w.a = next;
}

// The radius of every pass, from r1 - w up to r1 + w.
std::vector<double> pass_radii(double r1, double w, double p) {
    std::vector<double> radii;
    for (double rp = static_cast<long double>(r1) - w; static_cast<long double>(r1) + w >= rp;) {
        radii.push_back(rp);
        double next = next_pass(rp, p);
        if (next == rp) break;
        rp = next;
    }
    return radii;
}

// The polygon of one pass so far.
struct Trace {
    std::int32_t xp = 0, yp = 0;
    bool started = false;
};

// Adds a sample to a pass's polygon, drawing the segment to it in `area`,
// or by the plain loop when `plain`; false when the sample is undefined.
bool trace_to(Trace& t, const Sample& s, Canvas& c, Area area, bool plain) {
    if (!s.defined) {
        t.started = false;  // no segment spans the gap
        return false;
    }
    if (t.started && (s.x != t.xp || s.y != t.yp)) {
        if (plain)
            line_thin_plain(c.bytes.data(), c.DX, c.DY, t.xp, t.yp, s.x, s.y);
        else
            line_thin_in(c.bytes.data(), c.DX, c.DY, area, t.xp, t.yp, s.x, s.y);
    }
    t.xp = s.x;
    t.yp = s.y;
    t.started = true;
    return true;
}

}  // namespace

// Every pass, every angle, one after another. Returns false when a
// cylinder sample had to be left out.
bool draw_ring_plain(const Ring& g, const std::vector<double>& radii, Canvas& c) {
    bool complete = true;
    for (double rp : radii) {
        Trace t;
        for (AngleWalk w = first_angle(g); !w.done; next_angle(g, w)) {
            long double rad = radians(w.a);
            complete = trace_to(t, ring_sample(g, cosl(rad), sinl(rad), rp), c,
                                whole_canvas(c.DX, c.DY), true) &&
                       complete;
        }
    }
    return complete;
}

namespace {

// Sides of an area that every pass's sample at one angle lies beyond, far
// enough that no thin line between two such samples reaches the area.
enum : unsigned { LEFT = 1, RIGHT = 2, BELOW = 4, ABOVE = 8 };

constexpr int CHUNK = 256;

// The angles of a chunk; slot 0 holds the angle before the chunk. The sides
// come from double-precision cosines and sines, which are cheap; the exact
// ones are taken only where a pass may draw.
struct AngleChunk {
    int count = 0;
    double a[CHUNK + 1];
    long double cos_a[CHUNK + 1], sin_a[CHUNK + 1];  // where `exact`
    bool exact[CHUNK + 1];
    unsigned sides[CHUNK + 1];
    bool off[CHUNK + 1];   // every pass's segment into this angle lies off the area
    bool gone[CHUNK + 1];  // no pass has a sample at this angle (beyond the cylinder)
    bool has_before = false;  // slot 0 holds an angle
};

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
double rough_error(double reach, double centre) { return 0x1p-46 * (reach + std::fabs(centre) + 1); }

Rough rough_sample(const Ring& g, double cos_a, double sin_a, double rp) {
    Rough r{0, 0, 0, 0, true, false};
    double X = g.X * g.rate, Y = g.Y * g.rate;
    double reach = std::fabs(rp) * g.rate;
    r.y = (sin_a * rp + g.Y) * g.rate;
    r.err_y = rough_error(reach, Y);
    if (g.shape == Shape::ellipse) {
        r.x = (cos_a * g.k * rp + g.X) * g.rate;
        r.err_x = rough_error(std::fabs(g.k) * reach, X);
        return r;
    }
    double q = cos_a * rp / g.k;
    if (!(std::fabs(q) <= 0.99)) {  // the arc sine is steep here, or undefined
        r.trusted = false;
        r.gone = std::fabs(q) > 1 + 1e-9;
        return r;
    }
    double d = g.k * std::asin(q);
    r.x = (g.X + d) * g.rate;
    // The arc sine's slope is at most 7.1 where |q| <= 0.99.
    r.err_x = 8 * rough_error((std::fabs(d) + std::fabs(g.k) + std::fabs(rp)) * g.rate, X);
    return r;
}

enum class Edge { below, above, unknown };

// Where a coordinate's exact pixel lies against the pixels lo .. hi - 1,
// judged from its rough position with a margin of two pixels on top of its
// error. -1 still rounds onto pixel 0, so "below" means two pixels short of
// lo. Beyond 2^31 (infinite and NaN too) the exact truncation is -2^31,
// below every area; near 2^30 nothing is claimed.
Edge edge_of(double v, double err, std::int32_t lo, std::int32_t hi) {
    constexpr double MARGIN = 2;
    if (!std::isfinite(v) || std::fabs(v) - err >= 0x1p31 + MARGIN) return Edge::below;
    if (std::fabs(v) + err + MARGIN >= 0x1p30) return Edge::unknown;
    if (v + err + MARGIN < lo - 2.0) return Edge::below;
    if (v - err - MARGIN >= hi) return Edge::above;
    return Edge::unknown;
}

// The sides of the area both samples lie beyond. Near a cylinder's edge
// only y is known: it does not go through the arc sine.
unsigned beyond(const Rough& a, const Rough& b, Area area) {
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

// The range of cos (Sine: sin) over the angles a0 .. a1 degrees, a1 - a0
// below 180: the ends' values, or +-1 where the range holds an extreme.
// Widened for the rounding of the double cosines and of the radians.
template <bool Sine>
void trig_range(double a0, double a1, double& lo, double& hi) {
    constexpr double WIDER = 1e-9;
    auto f = [](double a) { return Sine ? std::sin(radians(a)) : std::cos(radians(a)); };
    lo = std::min(f(a0), f(a1)) - WIDER;
    hi = std::max(f(a0), f(a1)) + WIDER;
    double top = Sine ? 90 : 0;  // where the function is 1; -1 lies 180 on
    auto holds = [&](double at) { return std::ceil((a0 - WIDER - at) / 360) <= std::floor((a1 + WIDER - at) / 360); };
    if (holds(top)) hi = 1;
    if (holds(top + 180)) lo = -1;
}

// The range of values c * r over c in [c0, c1] and r in [r0, r1].
void product_range(double c0, double c1, double r0, double r1, double& lo, double& hi) {
    double corners[] = {c0 * r0, c0 * r1, c1 * r0, c1 * r1};
    lo = *std::min_element(std::begin(corners), std::end(corners));
    hi = *std::max_element(std::begin(corners), std::end(corners));
}

// The sides of the area that every pass's sample at every angle a0 .. a1
// (less than half a turn) lies beyond, and so every segment between them;
// 0 when that cannot be told cheaply. The bounds come from double-precision
// trig, widened by rough_error, and are trusted only well inside the
// 32-bit range, where truncation is monotonic.
unsigned arc_beyond(const Ring& g, const std::vector<double>& radii, double a0, double a1, Area area) {
    constexpr double WIDER = 1e-9;
    double r0 = radii.front(), r1 = radii.back();
    double reach = std::max(std::fabs(r0), std::fabs(r1)) * g.rate;
    double X = g.X * g.rate, Y = g.Y * g.rate;
    double c_lo, c_hi, s_lo, s_hi, y_lo, y_hi, x_lo, x_hi, err_x;
    trig_range<false>(a0, a1, c_lo, c_hi);
    trig_range<true>(a0, a1, s_lo, s_hi);
    product_range(s_lo, s_hi, r0, r1, y_lo, y_hi);
    double err_y = rough_error(reach, Y) + WIDER * reach;
    y_lo = (y_lo + g.Y) * g.rate;
    y_hi = (y_hi + g.Y) * g.rate;
    if (g.shape == Shape::ellipse) {
        product_range(c_lo * g.k, c_hi * g.k, r0, r1, x_lo, x_hi);
        x_lo = (x_lo + g.X) * g.rate;
        x_hi = (x_hi + g.X) * g.rate;
        err_x = rough_error(std::fabs(g.k) * reach, X) + WIDER * std::fabs(g.k) * reach;
    } else {
        double q_lo, q_hi;
        product_range(c_lo / g.k, c_hi / g.k, r0, r1, q_lo, q_hi);
        q_lo -= WIDER;
        q_hi += WIDER;
        if (!(q_lo >= -0.99 && q_hi <= 0.99)) return 0;  // steep, or beyond the cylinder
        x_lo = (g.X + g.k * std::asin(g.k > 0 ? q_lo : q_hi)) * g.rate;
        x_hi = (g.X + g.k * std::asin(g.k > 0 ? q_hi : q_lo)) * g.rate;
        err_x = 8 * rough_error((std::fabs(g.k) * 2 + std::fabs(r0) + std::fabs(r1)) * g.rate, X);
    }
    const double values[] = {x_lo - err_x, x_hi + err_x, y_lo - err_y, y_hi + err_y};
    for (double v : values)
        if (!(std::fabs(v) < 0x1p30)) return 0;  // NaN too
    unsigned sides = 0;
    if (edge_of(x_hi, err_x, area.x_lo, area.x_hi) == Edge::below) sides |= LEFT;
    if (edge_of(x_lo, err_x, area.x_lo, area.x_hi) == Edge::above) sides |= RIGHT;
    if (edge_of(y_hi, err_y, area.y_lo, area.y_hi) == Edge::below) sides |= BELOW;
    if (edge_of(y_lo, err_y, area.y_lo, area.y_hi) == Edge::above) sides |= ABOVE;
    return sides;
}

// The pass nearest the centre: where it has no cylinder sample, no pass
// has, since the flat offset grows with the radius's size.
std::size_t innermost(const std::vector<double>& radii) {
    std::size_t best = 0;
    for (std::size_t p = 1; p < radii.size(); ++p)
        if (std::fabs(radii[p]) < std::fabs(radii[best])) best = p;
    return best;
}

// Fills a chunk with the angles to come; returns false when there are none.
// Every angle is judged roughly first: a sample's pixel moves monotonically
// with the pass radius, so the innermost and outermost passes bound all the
// others, and where a cylinder's sample exists at both it exists at every
// pass between; where the pass nearest the centre has none, no pass has.
bool fill_chunk(const Ring& g, const std::vector<double>& radii, double nearest, Area area,
                AngleWalk& w, AngleChunk& ch) {
    ch.count = 0;
    for (; !w.done && ch.count < CHUNK; next_angle(g, w)) ch.a[++ch.count] = w.a;
    if (ch.count == 0) return false;
    // Most chunks of a large ring lie off a thread's stripe: judged whole,
    // from the arc's bounds, they need no angle's trig but the last one's.
    double from = ch.has_before ? ch.a[0] : ch.a[1];
    if (ch.a[ch.count] - from < 180) {
        if (unsigned sides = arc_beyond(g, radii, from, ch.a[ch.count], area)) {
            for (int j = 1; j <= ch.count; ++j) {
                ch.off[j] = true;
                ch.gone[j] = false;
                ch.exact[j] = false;
            }
            int last = ch.count;
            ch.sides[last] = sides;
            ch.exact[last] = true;  // it may start the next chunk's first segment
            long double rad = radians(ch.a[last]);
            ch.cos_a[last] = cosl(rad);
            ch.sin_a[last] = sinl(rad);
            return true;
        }
    }
    for (int j = 1; j <= ch.count; ++j) {
        double rad = radians(ch.a[j]);
        double cos_a = std::cos(rad), sin_a = std::sin(rad);
        ch.gone[j] = rough_sample(g, cos_a, sin_a, nearest).gone;
        ch.sides[j] = ch.gone[j] ? 0
                                 : beyond(rough_sample(g, cos_a, sin_a, radii.front()),
                                          rough_sample(g, cos_a, sin_a, radii.back()), area);
        ch.off[j] = (ch.sides[j] & ch.sides[j - 1]) != 0;
    }
    // The exact cosine and sine where a segment into or out of the angle may
    // be drawn; the chunk's last angle may start the next chunk's first.
    for (int j = 1; j <= ch.count; ++j) {
        ch.exact[j] = !ch.gone[j] && (!ch.off[j] || j == ch.count || !ch.off[j + 1]);
        if (ch.exact[j]) {
            long double rad = radians(ch.a[j]);
            ch.cos_a[j] = cosl(rad);
            ch.sin_a[j] = sinl(rad);
            ch.gone[j] = !ring_sample(g, ch.cos_a[j], ch.sin_a[j], nearest).defined;
        }
    }
    return true;
}

// Whether no pass draws at any angle of the chunk: each lies off the area or
// has no sample.
bool nothing_drawn(const AngleChunk& ch) {
    for (int j = 1; j <= ch.count; ++j)
        if (!ch.off[j] && !ch.gone[j]) return false;
    return true;
}

// The chunk's last angle becomes the next chunk's slot 0.
void carry_over(AngleChunk& ch) {
    ch.a[0] = ch.a[ch.count];
    ch.cos_a[0] = ch.cos_a[ch.count];
    ch.sin_a[0] = ch.sin_a[ch.count];
    ch.exact[0] = ch.exact[ch.count];
    ch.sides[0] = ch.sides[ch.count];
    ch.has_before = true;
}

}  // namespace

// All passes at once, a chunk of angles at a time, in `area` only: where
// the innermost and outermost passes lie beyond one side of the area at two
// successive angles, every pass's segment between them does too, and none
// of them is computed.
void draw_ring_in(const Ring& g, const std::vector<double>& radii, Canvas& c, Area area) {
    double nearest = radii[innermost(radii)];
    std::vector<Trace> traces(radii.size());
    std::vector<char> stale(radii.size(), false);  // trace must restart at the angle before
    AngleChunk ch;
    ch.sides[0] = 0;  // nothing before the first angle
    AngleWalk w = first_angle(g);
    while (fill_chunk(g, radii, nearest, area, w, ch)) {
        if (nothing_drawn(ch)) {
            // Every pass ends the chunk as its last angle leaves it.
            for (std::size_t p = 0; p < radii.size(); ++p) {
                if (ch.gone[ch.count]) traces[p].started = false;
                stale[p] = !ch.gone[ch.count];
            }
            carry_over(ch);
            continue;
        }
        for (std::size_t p = 0; p < radii.size(); ++p) {
            for (int j = 1; j <= ch.count; ++j) {
                if (ch.gone[j]) {
                    traces[p].started = false;  // no segment spans the gap
                    stale[p] = false;
                    continue;
                }
                if (ch.off[j]) {
                    stale[p] = true;
                    continue;
                }
                if (stale[p]) {
                    traces[p] = Trace{};
                    trace_to(traces[p], ring_sample(g, ch.cos_a[j - 1], ch.sin_a[j - 1], radii[p]), c,
                             area, false);
                    stale[p] = false;
                }
                trace_to(traces[p], ring_sample(g, ch.cos_a[j], ch.sin_a[j], radii[p]), c, area, false);
            }
        }
        carry_over(ch);
    }
}

bool ring_complete(const Ring& g, const std::vector<double>& radii) {
    if (g.shape == Shape::ellipse) return true;
    // The farthest pass has the largest flat offset at every angle: where
    // its sample lies well inside the cylinder, every pass's does. Elsewhere
    // each pass is tried exactly.
    double farthest = std::fabs(radii.front()) > std::fabs(radii.back()) ? radii.front() : radii.back();
    for (AngleWalk w = first_angle(g); !w.done; next_angle(g, w)) {
        double rad = radians(w.a);
        if (rough_sample(g, std::cos(rad), std::sin(rad), farthest).trusted) continue;
        long double cos_a = cosl(rad), sin_a = sinl(rad);
        for (double rp : radii)
            if (!ring_sample(g, cos_a, sin_a, rp).defined) return false;
    }
    return true;
}

Area ring_reach(const Ring& g, const std::vector<double>& radii) {
    // No sample lies farther from the centre than the largest pass radius
    // allows: |sin| and |cos| are at most 1, an ellipse stretches x by |k|,
    // and a cylinder's arc is at most pi/2 times its flat offset. Thin lines
    // between samples stay between them; two pixels more cover the
    // truncations.
    // A sample beyond the 32-bit range truncates to -2^31, and the thin
    // line to it from a sample in range can cross anything: such a ring may
    // reach every pixel.
    constexpr Area EVERYWHERE = {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
    long double reach = std::max(std::fabs(radii.front()), std::fabs(radii.back()));
    long double across = g.shape == Shape::ellipse ? reach * fabsl(g.k) : reach * 2;
    const long double bounds[] = {(g.X - across) * g.rate - 2, (g.X + across) * g.rate + 3,
                                  (g.Y - reach) * g.rate - 2, (g.Y + reach) * g.rate + 3};
    for (long double v : bounds)
        if (!(v > INT32_MIN && v < INT32_MAX)) return EVERYWHERE;  // NaN too
    auto pixel = [](long double v) { return static_cast<std::int32_t>(v); };
    return {pixel(bounds[0]), pixel(bounds[1]), pixel(bounds[2]), pixel(bounds[3])};
}

long double ring_samples(const Ring& g) {
    return (static_cast<long double>(g.a1) + g.da + END_SLACK - g.a0) / g.da;
}

namespace {

// Whether one pass would take more samples than any real figure needs.
bool too_many_samples(const Ring& g, const Canvas& c) {
    double longest_mm = std::max(c.XPIX, c.YPIX) / g.rate;
    long double most = MOST_TURNS * 360 / ring_step(MOST_SIDES * longest_mm, g.rate);
    return ring_samples(g) > most;
}

void draw_ring(Shape shape, const char* command, const DrawingRecord& rec, DrawState& st,
               Console& con) {
    if (!canvas_ready(st, con, command)) return;
    const Point* centre = point_at(st, con, rec.i2);
    if (!centre) return;
    if (!(rec.r1 > 0 && std::isfinite(rec.r1))) {
        con_warn(con, std::string(command) + " ignored: the radius must be a positive number");
        return;
    }
    if (st.canvas.bytes.empty()) return;  // a canvas without pixels: nothing to draw
    bool full = rec.r2 == 0 && rec.r3 == 0;
    FigureJob job;
    job.ring = true;
    Ring& g = job.g;
    g = Ring{shape, centre->x, centre->y, rec.r4 == 0 ? 1 : rec.r4, full ? 0 : rec.r2,
             full ? 360 : rec.r3, ring_step(rec.r1, st.rate), st.rate};
    if (too_many_samples(g, st.canvas)) {
        con_warn(con, std::string(command) +
                          " ignored: more samples than a ten-turn arc ten times the canvas's size");
        return;
    }
    double w = static_cast<long double>(half_width(rec.i4)) / st.rate;
    double p = 1.0L / st.rate;
    job.radii = pass_radii(rec.r1, w, p);
    if (!draw_job(std::move(job), st, con, command))
        con_warn(con, "CZ: parts of the figure lie beyond the cylinder's reach and are left out");
}

}  // namespace

double ring_step(double r1, double rate) {
    return (static_cast<long double>(SAMPLE_MM) * rate * 360) /
           (static_cast<long double>(r1) * 2 * PI * rate);
}

double next_pass(double rp, double p) { return rp + p * THIRD; }

void handle_cl(const DrawingRecord& rec, DrawState& st, Console& con) {
    draw_ring(Shape::ellipse, "CL", rec, st, con);
}

void handle_cz(const DrawingRecord& rec, DrawState& st, Console& con) {
    draw_ring(Shape::cylinder, "CZ", rec, st, con);
}

}  // namespace plix
