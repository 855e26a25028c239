#include "engine/job.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "raster/exact.hpp"
#include "raster/stroke.hpp"

namespace plix {

namespace {

// Samples a stroke takes at most, counting only what can lie on the canvas.
long double stroke_samples(const Stroke& s, const Canvas& c) {
    long double length = std::min<long double>(stroke_length(s), std::int64_t{8} * c.DX + c.DY);
    return stroke_lines(s.half) * length * samples_a_pixel(s.half);
}

void clear_rows(Canvas& c, Area rows) {
    std::memset(c.bytes.data() + std::int64_t{rows.y_lo} * c.DX, FULL_BYTE<Colour::white>,
                static_cast<std::size_t>(std::int64_t{rows.y_hi} - rows.y_lo) * c.DX);
}

// The angles a ring's passes visit on the canvas: those that may reach it.
long double ring_angles(FigureJob& job, const Canvas& c) {
    if (job.ring_angles < 0) job.ring_angles = ring_angles_reaching(job.ring, whole_canvas(c.DX, c.DY), INFINITY);
    return job.ring_angles;
}

// The plain loop's samples of one stroke: each parallel line takes a sample
// every 0.2 pixel (every pixel when thin) along its length, up to where its
// float counter stops growing.
long double stroke_plain_work(const Stroke& s) {
    constexpr long double MOST_SAMPLES_A_LINE = 0x1p25L;
    long double length = stroke_length(s) + 2.0L * s.half + 2;
    long double lines = s.half == 0 ? 1 : stroke_lines(s.half) + 1;  // the offsets from -half to half
    return lines * std::min(length * samples_a_pixel(s.half), MOST_SAMPLES_A_LINE);
}

// The plain loop's work for a ring: each pass visits every angle, and the
// thin lines between its samples take as many steps as the samples move;
// over a turn each coordinate of a pass moves at most twice across the
// ring's reach. A step rounded to the angle's grid adds at least half of
// da, so the walk has at most twice the angles the span holds.
long double ring_plain_work(const Ring& ring) {
    if (ring.radii.empty()) return 0;
    Area reach = ring_reach(ring);
    if (reach.x_lo == INT32_MIN || !(ring.da > 0)) return INFINITY;  // the reach of a ring past the range
    long double span = std::max(0.0L, static_cast<long double>(ring.a1) - ring.a0 + ring.da + ANGLE_END_SLACK);
    long double angles = 2 * span / ring.da + 2, turns = span / 360 + 2;
    long double across = (std::int64_t{reach.x_hi} - reach.x_lo) + (std::int64_t{reach.y_hi} - reach.y_lo);
    return ring.radii.size() * (angles + 2 * turns * across);
}

// The rows and the columns of `reach` that lie on the canvas.
void extent_on_canvas(Area reach, const Canvas& c, long double& rows, long double& columns) {
    Area all = whole_canvas(c.DX, c.DY);
    rows = std::max(0, std::min(reach.y_hi, all.y_hi) - std::max(reach.y_lo, all.y_lo));
    columns = std::max(0, std::min(reach.x_hi, all.x_hi) - std::max(reach.x_lo, all.x_lo));
}

// A fill's work: each row it meets on the canvas costs a few searches a
// break, then its pixels are set a byte at a time.
long double fill_samples(Area reach, std::size_t edges, const Canvas& c) {
    constexpr long double ROW_COST = 100, EDGE_COST = 20, PIXELS_A_SAMPLE = 32;
    long double rows, columns;
    extent_on_canvas(reach, c, rows, columns);
    return rows * (ROW_COST + EDGE_COST * edges) + rows * columns / PIXELS_A_SAMPLE;
}

// The plain loop of a fill tests every pixel of its box on the canvas, a
// polygon's against each of its edges.
long double fill_plain_work(Area reach, std::size_t edges, const Canvas& c) {
    long double rows, columns;
    extent_on_canvas(reach, c, rows, columns);
    return rows * columns * std::max<std::size_t>(edges, 1);
}

template <Colour C>
void strokes_in(const std::vector<Stroke>& strokes, Canvas& c, Area area) {
    for (const Stroke& s : strokes)
        if (overlap(s.reach, area)) stroke<C>(view_of(c), area, s);
}

template <Colour C>
void strokes_plain(const std::vector<Stroke>& strokes, Canvas& c) {
    for (const Stroke& s : strokes) stroke_plain<C>(view_of(c), s);
}

}  // namespace

long double plain_loop_work(const FigureJob& job, const Canvas& c) {
    if (job.kind == JobKind::clear) return 0;
    if (job.kind == JobKind::ring) return ring_plain_work(job.ring);
    if (job.kind == JobKind::disc) return fill_plain_work(job.reach, 0, c);
    if (job.kind == JobKind::polygon) return fill_plain_work(job.reach, job.polygon.vertices.size(), c);
    long double total = 0;
    for (const Stroke& s : job.strokes) total += stroke_plain_work(s);
    return total;
}

void prepare_job(FigureJob& job, const Canvas& c) {
    constexpr long double LINE_SETUP = 100, ANGLE_SETUP = 20;
    job.colour = Colour::black;
    job.complete = true;
    job.samples = 0;
    long double setup = 0;
    switch (job.kind) {
        case JobKind::clear: break;
        case JobKind::ring: {
            job.reach = ring_reach(job.ring);
            long double angles = ring_angles(job, c);
            job.samples = job.ring.radii.size() * angles;
            setup = ANGLE_SETUP * angles;
            job.complete = ring_complete(job.ring);
            break;
        }
        case JobKind::disc:
            job.colour = job.disc.colour;
            job.reach = disc_reach(job.disc);
            job.samples = fill_samples(job.reach, 0, c);
            break;
        case JobKind::polygon:
            job.colour = job.polygon.colour;
            job.reach = polygon_reach(job.polygon);
            job.samples = fill_samples(job.reach, job.polygon.vertices.size(), c);
            break;
        case JobKind::black_strokes:
        case JobKind::white_strokes:
            job.colour = job.kind == JobKind::white_strokes ? Colour::white : Colour::black;
            for (const Stroke& s : job.strokes) {
                job.samples += stroke_samples(s, c);
                setup += LINE_SETUP * stroke_lines(s.half);
            }
            break;
    }
    job.work = job.samples + setup;
}

void draw_job_in(const FigureJob& job, Canvas& c, Area area) {
    switch (job.kind) {
        case JobKind::clear: return clear_rows(c, area);
        case JobKind::ring:
            if (overlap(job.reach, area)) draw_ring_in(job.ring, c, area);
            return;
        case JobKind::disc:
            if (overlap(job.reach, area)) fill_disc_in(job.disc, c, area);
            return;
        case JobKind::polygon:
            if (overlap(job.reach, area)) fill_polygon_in(job.polygon, c, area);
            return;
        case JobKind::black_strokes: return strokes_in<Colour::black>(job.strokes, c, area);
        case JobKind::white_strokes: return strokes_in<Colour::white>(job.strokes, c, area);
    }
}

bool draw_job_plain(const FigureJob& job, Canvas& c) {
    if (job.kind == JobKind::clear) {
        std::fill(c.bytes.begin(), c.bytes.end(), FULL_BYTE<Colour::white>);
        return true;
    }
    if (job.kind == JobKind::ring) return draw_ring_plain(job.ring, c);
    if (job.kind == JobKind::disc) {
        fill_disc_plain(job.disc, c);
        return true;
    }
    if (job.kind == JobKind::polygon) {
        fill_polygon_plain(job.polygon, c);
        return true;
    }
    if (job.kind == JobKind::white_strokes)
        strokes_plain<Colour::white>(job.strokes, c);
    else
        strokes_plain<Colour::black>(job.strokes, c);
    return true;
}

}  // namespace plix
