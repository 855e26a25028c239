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
long double stroke_samples(const StrokeSpec& s, const Canvas& c) {
    long double length = std::min<long double>(stroke_length(s.x0, s.y0, s.x1, s.y1), std::int64_t{8} * c.DX + c.DY);
    long double lines = s.half == 0 ? 1 : 20.0L * s.half;
    return lines * length * (s.half == 0 ? 1 : 5);
}

bool overlap(Area a, Area b) {
    return a.x_lo < b.x_hi && b.x_lo < a.x_hi && a.y_lo < b.y_hi && b.y_lo < a.y_hi;
}

void clear_rows(Canvas& c, Area rows) {
    std::memset(c.bytes.data() + std::int64_t{rows.y_lo} * c.DX, 0xFF,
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
long double stroke_plain_work(const StrokeSpec& s) {
    constexpr long double MOST_SAMPLES_A_LINE = 0x1p25L;
    long double length = stroke_length(s.x0, s.y0, s.x1, s.y1) + 2.0L * s.half + 2;
    long double lines = s.half == 0 ? 1 : 20.0L * s.half + 1;
    return lines * std::min(length * (s.half == 0 ? 1 : 5), MOST_SAMPLES_A_LINE);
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

}  // namespace

long double plain_loop_work(const FigureJob& job, const Canvas& c) {
    if (job.kind == JobKind::clear) return 0;
    if (job.kind == JobKind::ring) return ring_plain_work(job.ring);
    if (job.kind == JobKind::disc) return fill_plain_work(disc_reach(job.disc), 0, c);
    if (job.kind == JobKind::polygon) return fill_plain_work(polygon_reach(job.polygon), job.polygon.vertices.size(), c);
    long double total = 0;
    for (const StrokeSpec& s : job.strokes) total += stroke_plain_work(s);
    return total;
}

bool job_white(const FigureJob& job) {
    switch (job.kind) {
        case JobKind::white_strokes: return true;
        case JobKind::disc: return job.disc.white;
        case JobKind::polygon: return job.polygon.white;
        default: return false;
    }
}

long double job_samples(FigureJob& job, const Canvas& c) {
    if (job.kind == JobKind::ring) return job.ring.radii.size() * ring_angles(job, c);
    if (job.kind == JobKind::disc) return fill_samples(disc_reach(job.disc), 0, c);
    if (job.kind == JobKind::polygon) return fill_samples(polygon_reach(job.polygon), job.polygon.vertices.size(), c);
    long double total = 0;
    for (const StrokeSpec& s : job.strokes) total += stroke_samples(s, c);
    return total;
}

long double job_work(FigureJob& job, const Canvas& c) {
    constexpr long double LINE_SETUP = 100, ANGLE_SETUP = 20;
    long double setup = 0;
    if (job.kind == JobKind::ring)
        setup = ANGLE_SETUP * ring_angles(job, c);
    else
        for (const StrokeSpec& s : job.strokes) setup += LINE_SETUP * (s.half == 0 ? 1 : 20.0L * s.half);
    return job_samples(job, c) + setup;
}

void find_reaches(FigureJob& job) {
    if (job.kind == JobKind::ring) job.reaches.push_back(ring_reach(job.ring));
    if (job.kind == JobKind::disc) job.reaches.push_back(disc_reach(job.disc));
    if (job.kind == JobKind::polygon) job.reaches.push_back(polygon_reach(job.polygon));
    for (const StrokeSpec& s : job.strokes)
        job.reaches.push_back(stroke_reach(s.x0, s.y0, s.x1, s.y1, s.from, s.to, s.half));
}

void draw_job_in(const FigureJob& job, Canvas& c, Area area) {
    switch (job.kind) {
        case JobKind::clear: return clear_rows(c, area);
        case JobKind::ring:
            if (job.reaches.empty() || overlap(job.reaches[0], area)) draw_ring_in(job.ring, c, area);
            return;
        case JobKind::disc:
            if (job.reaches.empty() || overlap(job.reaches[0], area)) fill_disc_in(job.disc, c, area);
            return;
        case JobKind::polygon:
            if (job.reaches.empty() || overlap(job.reaches[0], area)) fill_polygon_in(job.polygon, c, area);
            return;
        case JobKind::black_strokes:
        case JobKind::white_strokes:
            for (std::size_t i = 0; i < job.strokes.size(); ++i) {
                const StrokeSpec& s = job.strokes[i];
                if (i < job.reaches.size() && !overlap(job.reaches[i], area)) continue;
                stroke_in(c.bytes.data(), c.DX, c.DY, area, job.kind == JobKind::white_strokes, s.x0,
                          s.y0, s.x1, s.y1, s.from, s.to, s.half);
            }
            return;
    }
}

bool draw_job_plain(const FigureJob& job, Canvas& c) {
    if (job.kind == JobKind::clear) {
        std::fill(c.bytes.begin(), c.bytes.end(), 0xFF);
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
    auto stroke = job.kind == JobKind::white_strokes ? stroke_white_plain : stroke_black_plain;
    for (const StrokeSpec& s : job.strokes)
        stroke(c.bytes.data(), c.DX, c.DY, s.x0, s.y0, s.x1, s.y1, s.from, s.to, s.half);
    return true;
}

}  // namespace plix
