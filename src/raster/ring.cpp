// Rings: the passes of a circle, an ellipse or a cylinder-wrapped circle,
// each an open polygon of thin lines through samples 0.03 mm of arc apart.
//
// Every pass visits the same angles, so the fast loop takes each angle's
// cosine and sine once for all passes (an ellipse's in double, by rotation
// from each chunk's first angle), and judges whole chunks of angles
// against the area it draws from cheap double-precision bounds.
#include "raster/ring.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/angle_walk.hpp"
#include "raster/check.hpp"
#include "raster/exact.hpp"
#include "raster/line_thin.hpp"
#include "raster/ring_bounds.hpp"

namespace plix {

namespace {

constexpr double SAMPLE_MM = 0.03;     // of arc between two samples
constexpr long double THIRD = 1.0L / 3;  // of a pixel between two passes

struct Sample {
    std::int32_t x, y;
    bool defined;  // false where the cylinder has no point for it
};

Sample ring_sample(const Ring& ring, long double cos_a, long double sin_a, double rp) {
    Sample s{0, mm_to_pixel(sin_a * rp + ring.Y, ring.rate), true};
    if (ring.shape == Shape::ellipse) {
        s.x = mm_to_pixel(cos_a * ring.k * rp + ring.X, ring.rate);
        return s;
    }
    double c = cos_a * rp;
    double q = static_cast<long double>(c) / ring.k;
    if (!(fabsl(q) <= 1)) {  // the arc sine is undefined here
        s.defined = false;
        return s;
    }
    double asin_q = asinl(q);
    double d = static_cast<long double>(ring.k) * asin_q;
    s.x = mm_to_pixel(static_cast<long double>(ring.X) + d, ring.rate);
    return s;
}

// The polygon of one pass so far.
struct Trace {
    std::int32_t xp = 0, yp = 0;
    bool started = false;
    bool end_black = false;  // the last sample's pixel is black: a segment drawn to it put it there
};

// Draws the segment from the trace's last sample to s, in `area`, or by the
// plain loop when `plain`; returns whether s's pixel is black now: a
// segment in the area, or clipped to it, sets its end wherever the end
// lies in the area.
inline bool draw_segment(const Trace& t, const Sample& s, Canvas& c, Area area, bool plain) {
    if (plain) {
        line_thin_plain(view_of(c), t.xp, t.yp, s.x, s.y);
        return false;  // not asked
    }
    if (!line_thin_short_in(view_of(c), area, t.xp, t.yp, s.x, s.y))
        line_thin_in(view_of(c), area, t.xp, t.yp, s.x, s.y);
    return in_area(area, s.x, s.y);
}

// Whether the segment to s is a step to a neighbouring pixel of the area
// from a pixel already black: it draws just its end. The thin line of one
// step sets its two ends (positions x + 0.5 truncate to x in the area's
// quadrant x, y >= 0), and a pixel set twice is set once.
inline bool step_from_black(const Trace& t, const Sample& s, Area area) {
    std::int64_t dx = std::int64_t{s.x} - t.xp, dy = std::int64_t{s.y} - t.yp;
    return t.end_black && dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1 && in_area(area, s.x, s.y);
}

// Adds a sample to a pass's polygon, drawing the segment to it; false when
// the sample is undefined. Inline: most segments of a ring are a step to a
// neighbouring pixel.
inline bool trace_to(Trace& t, const Sample& s, Canvas& c, Area area, bool plain) {
    if (!s.defined) {
        t.started = false;  // no segment spans the gap
        return false;
    }
    if (!t.started) {
        t.end_black = false;  // the first sample of a polygon draws nothing
    } else if (s.x != t.xp || s.y != t.yp) {
        if (!plain && step_from_black(t, s, area))
            set_pixel<Colour::black>(view_of(c), s.x, s.y);
        else
            t.end_black = draw_segment(t, s, c, area, plain);
    }
    t.xp = s.x;
    t.yp = s.y;
    t.started = true;
    return true;
}

// The rotation by the ring's step, da in radians, that takes an ellipse's
// double cosine and sine from one angle to the next; not `usable` for a
// cylinder, whose samples need the extended trig of every angle anyway.
struct TrigStep {
    double rad, cos_d, sin_d;
    bool usable;
};

TrigStep trig_step(const Ring& ring) {
    double rad = radians(ring.da);
    long double rad_l = rad;
    return {rad, static_cast<double>(cosl(rad_l)), static_cast<double>(sinl(rad_l)),
            ring.shape == Shape::ellipse && std::isfinite(rad)};
}

// The angles of a chunk; slot 0 holds the angle before the chunk. The sides
// come from double-precision cosines and sines, which are cheap; the exact
// ones are taken only where a pass may draw.
struct AngleChunk {
    int count = 0;
    double a[CHUNK + 1];
    double cos_d[CHUNK + 1], sin_d[CHUNK + 1];       // where `exact`: the double trig
    long double cos_a[CHUNK + 1], sin_a[CHUNK + 1];  // the extended trig, where `extended`
    bool exact[CHUNK + 1];                           // the angle's samples may be drawn
    bool extended[CHUNK + 1];
    unsigned sides[CHUNK + 1];
    bool off[CHUNK + 1];   // every pass's segment into this angle lies off the area
    bool gone[CHUNK + 1];  // no pass has a sample at this angle (beyond the cylinder)
    bool has_before = false;  // slot 0 holds an angle
    // How far the double trig of slots 1 .. count (and of slot 0) may lie
    // from the extended trig beyond the libm's own error: 0 where it is the
    // libm's, the rotation's bound where it was rotated (rotation_error).
    double rotation_err = 0, rotation_err_before = 0;
    TrigStep step{};
};

// The pass nearest the centre: where it has no cylinder sample, no pass
// has, since the flat offset grows with the radius's size.
std::size_t innermost(const std::vector<double>& radii) {
    std::size_t best = 0;
    for (std::size_t p = 1; p < radii.size(); ++p)
        if (std::fabs(radii[p]) < std::fabs(radii[best])) best = p;
    return best;
}

// The extended cosine and sine of angle j, taken once.
void extend_trig(AngleChunk& ch, int j) {
    if (ch.extended[j]) return;
    long double rad = radians(ch.a[j]);
    ch.cos_a[j] = cosl(rad);
    ch.sin_a[j] = sinl(rad);
    ch.extended[j] = true;
}

// Beyond this bound (angles of some 50,000 degrees) a chunk's double trig
// is the libm's, angle by angle: a wider bound would send too many samples
// to the extended evaluation.
constexpr double MOST_ROTATION_ERROR = 0x1p-32;

// How far the double cosine and sine of a chunk's angles, rotated from the
// first (slot 1) by the step, may lie from the extended ones of the plain
// loop, for `count` angles up to `far` degrees in size, the step `step_rad`
// radians. With u = 2^-53:
// - The anchor and the step's cosine and sine are extended values rounded
//   to double: within 1.01 u of the true ones each, 1.43 u as a vector.
// - One rotation in double: the rounded matrix has norm at most 1 + 1.45 u,
//   lies within 1.43 u of the true rotation, and its two products and one
//   sum a coordinate round by at most 2 u of values below 1, 2.9 u as a
//   vector: after k steps the pair lies within 1.43 u + 4.4 u k of the
//   true anchor turned by k steps, at most 2^-50 (k + 1).
// - The walk's angles stray from the anchor plus k da: each sum rounds by
//   at most 2^-52 of the angle's size (to extended, then to double), and
//   each angle's radians, and the step's, by 2^-52 of theirs. In radians
//   (R the size in radians) the plain loop's angle lies within
//   2^-52 (k + 2) (R + 2 |step|) of the anchor's plus k steps, and cosine
//   and sine move by no more than their argument.
// - cosl and sinl lie within 2^-63 of the true values.
// Summed, with k below count: 2^-50 (count + 1) (1 + R + 2 |step|). Its
// own roundings are covered many times over: 2^-50 is 8 u, where 4.4 u is
// needed. A larger bound is always exact: it only takes the extended
// precision more often.
double rotation_error(double far, int count, double step_rad) {
    double R = std::fabs(far) * 0.0175;  // 1 / DEG_PER_RAD, rounded up
    return 0x1p-50 * (count + 1) * (1 + R + 2 * std::fabs(step_rad));
}

// The double cosine and sine of angle j by the libm.
void libm_trig(AngleChunk& ch, int j) {
    double rad = radians(ch.a[j]);
    ch.cos_d[j] = std::cos(rad);
    ch.sin_d[j] = std::sin(rad);
}

// The double cosine and sine of every angle of the chunk: an ellipse's by
// rotation from the first angle's extended ones, where the walk's angles
// are small enough for a tight bound; else the libm's, angle by angle.
void chunk_trig(AngleChunk& ch) {
    double far = std::max(std::fabs(ch.a[1]), std::fabs(ch.a[ch.count]));  // the walk is monotonic
    double err = rotation_error(far, ch.count, ch.step.rad);
    if (!ch.step.usable || !(err <= MOST_ROTATION_ERROR)) {  // NaN too
        for (int j = 1; j <= ch.count; ++j) libm_trig(ch, j);
        ch.rotation_err = 0;
        return;
    }
    extend_trig(ch, 1);
    ch.cos_d[1] = static_cast<double>(ch.cos_a[1]);
    ch.sin_d[1] = static_cast<double>(ch.sin_a[1]);
    for (int j = 2; j <= ch.count; ++j) {
        ch.cos_d[j] = ch.cos_d[j - 1] * ch.step.cos_d - ch.sin_d[j - 1] * ch.step.sin_d;
        ch.sin_d[j] = ch.sin_d[j - 1] * ch.step.cos_d + ch.cos_d[j - 1] * ch.step.sin_d;
    }
    ch.rotation_err = err;
}

// The bound of the rotation for every slot a pass's samples use.
double chunk_rotation_err(const AngleChunk& ch) {
    return ch.has_before ? std::max(ch.rotation_err, ch.rotation_err_before) : ch.rotation_err;
}

// Fills a chunk with the angles to come; returns false when there are none.
// Every angle is judged roughly first: a sample's pixel moves monotonically
// with the pass radius, so the innermost and outermost passes bound all the
// others, and where a cylinder's sample exists at both it exists at every
// pass between; where the pass nearest the centre has none, no pass has.
bool fill_chunk(const Ring& ring, double nearest, Area area, long double until, AngleWalk& w,
                AngleChunk& ch) {
    ch.count = 0;
    for (; !w.done && w.a <= until && ch.count < CHUNK; next_angle(ring, w)) {
        ch.a[++ch.count] = w.a;
        ch.extended[ch.count] = false;
    }
    if (ch.count == 0) return false;
    // Most chunks of a large ring lie off a thread's stripe: judged whole,
    // from the arc's bounds, they need no angle's trig but the last one's.
    double from = ch.has_before ? ch.a[0] : ch.a[1];
    if (ch.a[ch.count] - from < 180) {
        if (unsigned sides = arc_beyond(ring, from, ch.a[ch.count], area)) {
            for (int j = 1; j <= ch.count; ++j) {
                ch.off[j] = true;
                ch.gone[j] = false;
                ch.exact[j] = false;
            }
            int last = ch.count;
            ch.sides[last] = sides;
            ch.exact[last] = true;  // it may start the next chunk's first segment
            libm_trig(ch, last);
            ch.rotation_err = 0;
            if (ring.shape == Shape::cylinder) extend_trig(ch, last);
            return true;
        }
    }
    chunk_trig(ch);
    if (ring.shape == Shape::ellipse && ch.a[ch.count] - from < 180 && arc_inside(ring, from, ch.a[ch.count], area)) {
        // No angle's samples lie beyond a side: the judgement of each
        // would find none. Finding none is always exact: it only draws
        // segments, clipped to the area, that could have been left out.
        for (int j = 1; j <= ch.count; ++j) {
            ch.sides[j] = 0;
            ch.off[j] = ch.gone[j] = false;
            ch.exact[j] = true;
        }
        return true;
    }
    double err = ch.rotation_err;
    for (int j = 1; j <= ch.count; ++j) {
        double cos_a = ch.cos_d[j], sin_a = ch.sin_d[j];
        ch.gone[j] = rough_sample(ring, cos_a, sin_a, nearest, err).gone;
        ch.sides[j] = ch.gone[j] ? 0
                                 : beyond(rough_sample(ring, cos_a, sin_a, ring.radii.front(), err),
                                          rough_sample(ring, cos_a, sin_a, ring.radii.back(), err), area);
        ch.off[j] = (ch.sides[j] & ch.sides[j - 1]) != 0;
    }
    // Where a segment into or out of the angle may be drawn, its samples
    // are formed: a cylinder's from the extended trig, always; an
    // ellipse's from the double trig, and from the extended only near an
    // integer (chunk_samples). The chunk's last angle may start the next
    // chunk's first segment.
    for (int j = 1; j <= ch.count; ++j) {
        ch.exact[j] = !ch.gone[j] && (!ch.off[j] || j == ch.count || !ch.off[j + 1]);
        if (ch.exact[j] && ring.shape == Shape::cylinder) {
            extend_trig(ch, j);
            ch.gone[j] = !ring_sample(ring, ch.cos_a[j], ch.sin_a[j], nearest).defined;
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

// The chunk's last angle becomes the next chunk's slot 0. A chunk's end is
// a seam that cuts nothing: each pass's last sample stays in its trace, and
// the angle before the next chunk, with its sides and trig, in slot 0, so
// the next chunk judges and joins its first angle as the plain loop does.
void carry_over(AngleChunk& ch) {
    ch.a[0] = ch.a[ch.count];
    ch.cos_d[0] = ch.cos_d[ch.count];
    ch.sin_d[0] = ch.sin_d[ch.count];
    ch.exact[0] = ch.exact[ch.count];
    ch.extended[0] = ch.extended[ch.count];
    if (ch.extended[0]) {
        ch.cos_a[0] = ch.cos_a[ch.count];
        ch.sin_a[0] = ch.sin_a[ch.count];
    }
    ch.sides[0] = ch.sides[ch.count];
    ch.rotation_err_before = ch.rotation_err;
    ch.has_before = true;
}

// One coordinate of an ellipse's samples on one pass, trig * scale +
// offset in pixels, where scale is stretch * rp * rate and offset centre *
// rate, formed in double from the double trig: the libm's cosine and sine
// lie within 2^-52 of the extended ones (both are within an ulp of the true
// value), a rotated one within `rotation_err` more; scale rounds twice,
// offset once, the product and the sum once each, each by 2^-53 of a value
// below (|stretch * rp| + |centre|) * rate. So the value lies within
// `slack`, 2^-48 of that plus the rotation's share of the reach, of the
// one formed in extended precision; 2^-53 more covers the rounding of
// 1 - slack (v - p itself is exact). A larger slack is always exact: it
// only takes the extended precision more often.
struct Axis {
    double scale, offset;
    Slack slack;
};

Axis ellipse_axis(double stretch, double rp, double centre, double rate, double rotation_err) {
    double reach = std::fabs(stretch * rp);
    double slack = rate * ((0x1p-48 + rotation_err) * reach + 0x1p-48 * (std::fabs(centre) + 1)) + 0x1p-53;
    return {stretch * rp * rate, centre * rate, slack_of(slack)};
}

// Whether every position of the axis, trig * scale + offset with trig at
// most 1 + 2^-32 in size (a rotated one, MOST_ROTATION_ERROR), lies well
// within the range the double truncation holds: then no sample needs a test
// of its own. False for NaN too.
bool axis_in_range(const Axis& axis) {
    return std::fabs(axis.scale) * 1.001 + std::fabs(axis.offset) < ROUGH_POSITION_LIMIT;
}

// The coordinate's pixel from the double trig, on an axis in range, and
// `room`, negative where the double value lies within the slack of an
// integer and the sample must be formed again exactly. Free of branches, so
// that the loop over a chunk's angles runs several angles at once.
inline std::int32_t axis_pixel(double trig_d, const Axis& axis, double& room) {
    double v = trig_d * axis.scale + axis.offset;
    auto pixel = static_cast<std::int32_t>(v);
    room = integer_room(v, pixel, axis.slack);
    return pixel;
}

// The samples of one pass at a chunk's angles, a coordinate to an array so
// that a chunk's are formed several at a time.
struct PassSamples {
    std::int32_t x[CHUNK + 1], y[CHUNK + 1];
    bool defined[CHUNK + 1];

    Sample operator[](int j) const { return {x[j], y[j], defined[j]}; }
    void set(int j, Sample s) {
        x[j] = s.x;
        y[j] = s.y;
        defined[j] = s.defined;
    }
};

// Beyond this size of the arc sine's argument a cylinder's x is formed in
// extended precision: the arc sine grows steep toward 1.
constexpr double MOST_FAST_ARC_SINE = 0.9;

// A cylinder's x on one pass, (X + k asin(cos rp / k)) * rate, formed in
// double from the double cosine, the libm's within 2^-52 of the extended
// one: the products and quotient round as the extended path's do, to
// double, each by 2^-53 of its size; the arc sine, the libm's within two
// ulps, moves by at most 2.5 times its argument's error while the argument
// stays within 0.9 (1 / sqrt(1 - 0.9^2) = 2.29); so x in pixels lies
// within `slack` of the extended path's value: 2.5 rp (2^-52 + 2^-50)
// rate for the cosine and the roundings before the arc sine, 2^-46 (|k| +
// |X| + 1) rate for those after it, and 2^-53 for the rounding of
// 1 - slack. A larger slack is always exact.
struct CylinderAxis {
    double rp, k, X, rate;
    Slack slack;
    bool in_range;  // every x within the range the double truncation holds
};

CylinderAxis cylinder_axis(const Ring& ring, double rp) {
    double slack = ring.rate * (2.5 * std::fabs(rp) * (0x1p-52 + 0x1p-50) +
                                0x1p-46 * (std::fabs(ring.k) + std::fabs(ring.X) + 1)) +
                   0x1p-53;
    bool in_range = ring.rate * (std::fabs(ring.X) + 1.6 * std::fabs(ring.k)) < ROUGH_POSITION_LIMIT;
    return {rp, ring.k, ring.X, ring.rate, slack_of(slack), in_range};
}

// The cylinder's x pixel from the double cosine, and `room`, negative where
// it must be formed again exactly: near an integer, or where the arc sine's
// argument lies beyond MOST_FAST_ARC_SINE (or is NaN).
inline std::int32_t cylinder_pixel(double cos_d, const CylinderAxis& a, double& room) {
    double q = cos_d * a.rp / a.k;
    if (!(std::fabs(q) <= MOST_FAST_ARC_SINE)) {
        room = -1;
        return 0;
    }
    double v = (a.X + a.k * std::asin(q)) * a.rate;
    auto pixel = static_cast<std::int32_t>(v);
    room = integer_room(v, pixel, a.slack);
    return pixel;
}

// The samples of a cylinder's pass at radius rp at the angles of the chunk
// whose samples may be drawn (slot 0 included): formed in double from the
// libm's cosine and sine, and from the extended trig where that is not
// exact. Where the double path holds, the sample exists: its extended
// argument lies within 1 too.
void cylinder_samples(const Ring& ring, AngleChunk& ch, double rp, PassSamples& s) {
    CylinderAxis x = cylinder_axis(ring, rp);
    Axis y = ellipse_axis(1, rp, ring.Y, ring.rate, 0);
    bool fast = x.in_range && axis_in_range(y) && ch.rotation_err == 0 && ch.rotation_err_before == 0;
    for (int j = ch.has_before ? 0 : 1; j <= ch.count; ++j) {
        if (!ch.exact[j]) continue;
        if (fast) {
            double room_x, room_y;
            s.x[j] = cylinder_pixel(ch.cos_d[j], x, room_x);
            s.y[j] = axis_pixel(ch.sin_d[j], y, room_y);
            s.defined[j] = true;
            if (!(lesser(room_x, room_y) < 0)) continue;
        }
        s.set(j, ring_sample(ring, ch.cos_a[j], ch.sin_a[j], rp));
    }
}

// The samples of the pass at radius rp at the angles of the chunk whose
// samples may be drawn (slot 0 included): for an ellipse formed in double
// at every angle, and from the extended trig where that is not exact and
// the sample may be drawn.
void chunk_samples(const Ring& ring, AngleChunk& ch, double rp, PassSamples& s) {
    int from = ch.has_before ? 0 : 1;
    if (ring.shape != Shape::ellipse) return cylinder_samples(ring, ch, rp, s);
    double err = chunk_rotation_err(ch);
    Axis x = ellipse_axis(ring.k, rp, ring.X, ring.rate, err), y = ellipse_axis(1, rp, ring.Y, ring.rate, err);
    double room[CHUNK + 1];
    bool any_near = true;
    if (axis_in_range(x) && axis_in_range(y)) {
        std::uint64_t signs = 0;  // of the rooms: bit 63 set where one is negative
        for (int j = from; j <= ch.count; ++j) {
            double room_x, room_y;
            s.x[j] = axis_pixel(ch.cos_d[j], x, room_x);
            s.y[j] = axis_pixel(ch.sin_d[j], y, room_y);
            s.defined[j] = true;
            room[j] = lesser(room_x, room_y);
            std::uint64_t bits;
            std::memcpy(&bits, &room[j], sizeof bits);
            signs |= bits;
        }
        any_near = signs >> 63;
    } else {
        std::fill(room + from, room + ch.count + 1, -1.0);  // every sample formed exactly
    }
    if (!any_near) return;
    for (int j = from; j <= ch.count; ++j) {
        if (!(room[j] < 0) || !ch.exact[j]) continue;
        extend_trig(ch, j);
        s.set(j, ring_sample(ring, ch.cos_a[j], ch.sin_a[j], rp));
    }
}

// Traces samples first .. last of a pass. A defined sample on the pixel of
// a defined one before it adds nothing to the polygon (the trace keeps its
// pixel), so the samples that move, start a polygon or have none are
// listed first, in loops free of branches, and traced alone: at a low
// resolution most samples move not. An ellipse's are `every_defined`,
// which spares the loop its tests of them.
void trace_run(Trace& t, const PassSamples& s, int first, int last, bool every_defined, Canvas& c,
               Area area) {
    std::int32_t moved[CHUNK + 1];  // 1 where the sample must be traced
    moved[first] = !s.defined[first] | !t.started | (s.x[first] != t.xp) | (s.y[first] != t.yp);
    if (every_defined)
        for (int j = first + 1; j <= last; ++j) moved[j] = (s.x[j] != s.x[j - 1]) | (s.y[j] != s.y[j - 1]);
    else
        for (int j = first + 1; j <= last; ++j)
            moved[j] = !s.defined[j] | !s.defined[j - 1] | (s.x[j] != s.x[j - 1]) | (s.y[j] != s.y[j - 1]);
    int moves[CHUNK];
    int n = 0;
    for (int j = first; j <= last; ++j) {
        moves[n] = j;
        n += moved[j];
    }
    for (int i = 0; i < n; ++i) trace_to(t, s[moves[i]], c, area, false);
}

// A run of a chunk's angles alike for every pass: drawn, left out as lying
// beyond a side of the area, or without samples.
enum class RunKind { drawn, off, gone };

struct AngleRun {
    RunKind kind;
    int first, last;
};

// The chunk's angles as runs of one kind, in order; returns their number.
int angle_runs(const AngleChunk& ch, AngleRun* runs) {
    int n = 0;
    for (int j = 1; j <= ch.count; ++j) {
        RunKind kind = ch.gone[j] ? RunKind::gone : ch.off[j] ? RunKind::off : RunKind::drawn;
        if (n > 0 && runs[n - 1].kind == kind)
            runs[n - 1].last = j;
        else
            runs[n++] = {kind, j, j};
    }
    return n;
}

// Whether the samples of angles first .. last were formed (chunk_samples),
// as every angle drawn must be.
[[maybe_unused]] bool every_formed(const AngleChunk& ch, int first, int last) {
    return std::all_of(ch.exact + first, ch.exact + last + 1, [](bool e) { return e; });
}

// One pass through the runs of a chunk.
void trace_chunk(const Ring& ring, const AngleChunk& ch, const AngleRun* runs, int count, const PassSamples& s,
                 Trace& t, char& stale, Canvas& c, Area area) {
    for (const AngleRun* r = runs; r != runs + count; ++r) {
        switch (r->kind) {
            case RunKind::gone:
                t.started = false;  // no segment spans the gap
                stale = false;
                break;
            case RunKind::off:
                // The segments into these angles lie beyond a side of the
                // area for every pass: they are left out, and the polygon
                // starts again from the first sample of the next segment
                // that may reach the area.
                stale = true;
                break;
            case RunKind::drawn:
                PLIX_ASSERT(every_formed(ch, r->first, r->last));
                if (stale) {
                    // The angle before was left out, but its sample formed:
                    // in this chunk, or as the last of the chunk before.
                    PLIX_ASSERT(ch.exact[r->first - 1] && (r->first > 1 || ch.has_before));
                    t = Trace{};
                    trace_to(t, s[r->first - 1], c, area, false);
                    stale = false;
                }
                trace_run(t, s, r->first, r->last, ring.shape == Shape::ellipse, c, area);
                break;
        }
    }
}

// The same over the angles that may reach the area.
template <class Visit>
bool walk_reaching(const Ring& ring, Area area, long double most_turns, Visit visit) {
    std::vector<Stretch> stretches = {{0, 360, 0}};
    if (turns_hold(ring)) stretches = reaching_stretches(ring, area, stretch_margin(ring));
    return walk_stretches(ring, stretches, most_turns, visit);
}

// Draws the angles of one stretch, from the walk's angle up to `until`.
void draw_stretch(const Ring& ring, Canvas& c, Area area, double nearest, long double until,
                  AngleWalk& w, AngleChunk& ch, std::vector<Trace>& traces, std::vector<char>& stale) {
    while (fill_chunk(ring, nearest, area, until, w, ch)) {
        if (nothing_drawn(ch)) {
            // Every pass ends the chunk as its last angle leaves it.
            for (std::size_t p = 0; p < ring.radii.size(); ++p) {
                if (ch.gone[ch.count]) traces[p].started = false;
                stale[p] = !ch.gone[ch.count];
            }
            carry_over(ch);
            continue;
        }
        AngleRun runs[CHUNK];
        int count = angle_runs(ch, runs);
        for (std::size_t p = 0; p < ring.radii.size(); ++p) {
            PassSamples s;
            chunk_samples(ring, ch, ring.radii[p], s);
            trace_chunk(ring, ch, runs, count, s, traces[p], stale[p], c, area);
        }
        carry_over(ch);
    }
}

}  // namespace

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

bool draw_ring_plain(const Ring& ring, Canvas& c) {
    bool complete = true;
    for (double rp : ring.radii) {
        Trace t;
        for (AngleWalk w = first_angle(ring); !w.done; next_angle(ring, w)) {
            long double rad = radians(w.a);
            complete = trace_to(t, ring_sample(ring, cosl(rad), sinl(rad), rp), c,
                                whole_canvas(c.DX, c.DY), true) &&
                       complete;
        }
    }
    return complete;
}

// All passes at once, a chunk of angles at a time, in `area` only: where
// the innermost and outermost passes lie beyond one side of the area at two
// successive angles, every pass's segment between them does too, and none
// of them is computed. Stretches of angles beyond one side all along are
// jumped over whole.
void draw_ring_in(const Ring& ring, Canvas& c, Area area) {
    if (ring.radii.empty()) return;
    // The passes rise in radius, so that the first and the last bound the
    // others (fill_chunk); the area lies where x + 0.5 truncates to x
    // (step_from_black).
    PLIX_ASSERT(std::is_sorted(ring.radii.begin(), ring.radii.end()));
    PLIX_ASSERT(area.x_lo >= 0 && area.y_lo >= 0);
    double nearest = ring.radii[innermost(ring.radii)];
    std::vector<Trace> traces(ring.radii.size());
    std::vector<char> stale(ring.radii.size(), false);  // trace must restart at the angle before
    AngleChunk ch;
    ch.step = trig_step(ring);
    walk_reaching(ring, area, INFINITY, [&](AngleWalk& w, long double until, bool jumped) {
        // Where angles were jumped over, every pass's polygon is cut: the
        // angles jumped lie at least a margin inside a run whose samples
        // all lie beyond one side of the area, and so do the last angle
        // visited before the run and the first after it, so that no
        // segment the plain loop draws from one to the next, through the
        // samples left out, reaches the area. Where nothing was jumped, the
        // polygon goes on from the last angle visited, held in slot 0.
        if (jumped) {
            ch.has_before = false;
            ch.sides[0] = 0;
            std::fill(traces.begin(), traces.end(), Trace{});
            std::fill(stale.begin(), stale.end(), false);
        }
        draw_stretch(ring, c, area, nearest, until, w, ch, traces, stale);
    });
}

long double ring_angles_reaching(const Ring& ring, Area area, long double most) {
    long double count = 0;
    bool bounded = walk_reaching(ring, area, most, [&](AngleWalk& w, long double until, bool) {
        for (; !w.done && w.a <= until && count <= most; next_angle(ring, w)) ++count;
        if (count > most) jump_to(ring, w, INFINITY);  // enough: end the walk
    });
    // A cylinder's edges are walked too, wherever they lie, to tell whether
    // samples are left out: as many turns of them at most.
    if (ring.shape == Shape::cylinder && !ring.radii.empty())
        bounded = bounded && walk_stretches(ring, cylinder_edges(ring), most, [&](AngleWalk& w, long double, bool) {
                      jump_to(ring, w, INFINITY);  // the turns are what count here
                  });
    return bounded && count <= most ? count : INFINITY;
}

bool ring_complete(const Ring& ring) {
    if (ring.shape == Shape::ellipse || ring.radii.empty()) return true;
    // The farthest pass has the largest flat offset at every angle: where
    // its sample lies well inside the cylinder, every pass's does. Elsewhere
    // (near 0 and 180 degrees only) each pass is tried exactly.
    const std::vector<double>& radii = ring.radii;
    double farthest = std::fabs(radii.front()) > std::fabs(radii.back()) ? radii.front() : radii.back();
    bool complete = true;
    walk_stretches(ring, cylinder_edges(ring), INFINITY, [&](AngleWalk& w, long double until, bool) {
        for (; complete && !w.done && w.a <= until; next_angle(ring, w)) {
            double rad = radians(w.a);
            if (rough_sample(ring, std::cos(rad), std::sin(rad), farthest, 0).trusted) continue;
            long double cos_a = cosl(rad), sin_a = sinl(rad);
            for (double rp : ring.radii)
                if (!ring_sample(ring, cos_a, sin_a, rp).defined) complete = false;
        }
        if (!complete) jump_to(ring, w, INFINITY);  // found: end the walk
    });
    return complete;
}

double ring_step(double r1, double rate) {
    return (static_cast<long double>(SAMPLE_MM) * rate * 360) /
           (static_cast<long double>(r1) * 2 * PI * rate);
}

double next_pass(double rp, double p) { return rp + p * THIRD; }

}  // namespace plix
