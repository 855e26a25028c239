#include "figures/jobs.hpp"

#include <algorithm>
#include <cstdlib>

#include "raster/stroke.hpp"

namespace plix {

namespace {

// Below this many samples a figure is drawn on the calling thread: waking
// the others would cost more than it saves.
constexpr long double SPREAD_ABOVE = 200000;
// Each stripe clips every line anew, so a thread takes one stripe of a
// figure's reach: a straight band spreads evenly over stripes of equal
// size, and a ring's stripe walks all the ring's angles. Many strokes at
// once (the spokes of a ring of ticks crowd its centre) take interleaved
// stripes.
constexpr int MANY_STROKES_STRIPES_PER_THREAD = 4;

// Samples a stroke takes at most, counting only what can lie on the canvas.
long double stroke_samples(const StrokeSpec& s, const Canvas& c) {
    long double length = std::max(std::llabs(std::int64_t{s.x1} - s.x0), std::llabs(std::int64_t{s.y1} - s.y0));
    length = std::min<long double>(length, std::int64_t{8} * c.DX + c.DY);
    long double lines = s.half == 0 ? 1 : 20.0L * s.half;
    return lines * length * (s.half == 0 ? 1 : 5);
}

long double job_samples(const FigureJob& job, const Canvas& c) {
    if (job.ring) return job.radii.size() * ring_samples(job.g);
    long double total = 0;
    for (const StrokeSpec& s : job.strokes) total += stroke_samples(s, c);
    return total;
}

bool draw_plain(const FigureJob& job, Canvas& c) {
    if (job.ring) return draw_ring_plain(job.g, job.radii, c);
    for (const StrokeSpec& s : job.strokes)
        (job.white ? stroke_white_plain : stroke_black_plain)(c.bytes.data(), c.DX, c.DY, s.x0, s.y0,
                                                              s.x1, s.y1, s.from, s.to, s.half);
    return true;
}

// The part of the canvas a job can touch.
Area job_reach(const FigureJob& job, const Canvas& c) {
    Area all = whole_canvas(c.DX, c.DY);
    Area box = {all.x_hi, all.x_lo, all.y_hi, all.y_lo};  // empty
    if (job.ring) {
        box = ring_reach(job.g, job.radii);
    } else {
        for (const StrokeSpec& s : job.strokes) {
            Area r = stroke_reach(s.x0, s.y0, s.x1, s.y1, s.half);
            box = {std::min(box.x_lo, r.x_lo), std::max(box.x_hi, r.x_hi),
                   std::min(box.y_lo, r.y_lo), std::max(box.y_hi, r.y_hi)};
        }
    }
    return {std::max(box.x_lo, all.x_lo), std::min(box.x_hi, all.x_hi),
            std::max(box.y_lo, all.y_lo), std::min(box.y_hi, all.y_hi)};
}

}  // namespace

bool draw_job_in(const FigureJob& job, Canvas& c, Area area) {
    if (job.ring) return draw_ring_in(job.g, job.radii, c, area);
    for (const StrokeSpec& s : job.strokes)
        stroke_in(c.bytes.data(), c.DX, c.DY, area, job.white, s.x0, s.y0, s.x1, s.y1, s.from,
                  s.to, s.half);
    return true;
}

bool draw_job(const FigureJob& job, DrawState& st) {
    Canvas& c = st.canvas;
    if (st.plain_loops) return draw_plain(job, c);
    int threads = st.threads > 0 ? st.threads : usable_cpus();
    if (threads == 1 || job_samples(job, c) <= SPREAD_ABOVE)
        return draw_job_in(job, c, whole_canvas(c.DX, c.DY));
    Area span = job_reach(job, c);
    if (span.x_lo >= span.x_hi || span.y_lo >= span.y_hi) return draw_job_in(job, c, span);
    return draw_striped(job, c, threads, span, job.strokes.size() > 2 ? MANY_STROKES_STRIPES_PER_THREAD : 1);
}

}  // namespace plix
