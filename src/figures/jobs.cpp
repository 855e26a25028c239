#include "figures/jobs.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "raster/stroke.hpp"

namespace plix {

namespace {

// A ring's sample, a thin line from the one before, costs about as much as
// this many samples of a stroke.
constexpr long double RING_SAMPLE_COST = 30;
// A batch of figures goes to the threads once it holds this much work: few
// batches, since waking a sleeping thread can take milliseconds here.
constexpr long double BATCH_SAMPLES = 50e6;
constexpr std::size_t BATCH_JOBS = 4096;
// A batch lies anywhere on the canvas, and a figure crossing a stripe is set
// up again in it: two stripes a thread, taken as they come.
constexpr int STRIPES_PER_THREAD = 2;
// A smaller canvas is cleared by one thread.
constexpr std::size_t SPREAD_CLEAR_ABOVE = std::size_t{1} << 20;

// Samples a stroke takes at most, counting only what can lie on the canvas.
long double stroke_samples(const StrokeSpec& s, const Canvas& c) {
    long double length =
        std::max(std::llabs(std::int64_t{s.x1} - s.x0), std::llabs(std::int64_t{s.y1} - s.y0));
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

// The job's cost in samples, counting also what each parallel line and each
// angle costs to set up, whether or not it reaches the canvas.
long double job_work(const FigureJob& job, const Canvas& c) {
    constexpr long double LINE_SETUP = 100, ANGLE_SETUP = 20;
    long double setup = 0;
    if (job.ring)
        setup = ANGLE_SETUP * ring_samples(job.g);
    else
        for (const StrokeSpec& s : job.strokes) setup += LINE_SETUP * (s.half == 0 ? 1 : 20.0L * s.half);
    return job_samples(job, c) + setup;
}

bool draw_plain(const FigureJob& job, Canvas& c) {
    if (job.ring) return draw_ring_plain(job.g, job.radii, c);
    for (const StrokeSpec& s : job.strokes)
        (job.white ? stroke_white_plain : stroke_black_plain)(c.bytes.data(), c.DX, c.DY, s.x0, s.y0,
                                                              s.x1, s.y1, s.from, s.to, s.half);
    return true;
}

// Sends the batch filled so far to the threads, once the one before is done.
void send_batch(DrawState& st) {
    FigureBatch& b = *st.waiting;
    if (b.in_flight) finish_striped();
    b.drawing.swap(b.filling);
    b.filling.clear();
    b.samples = 0;
    b.in_flight = !b.drawing.empty();
    if (!b.in_flight) return;
    Canvas& c = st.canvas;
    int threads = thread_count(st);
    start_striped(b.drawing.data(), b.drawing.size(), c, threads,
                  even_stripes(whole_canvas(c.DX, c.DY), threads * STRIPES_PER_THREAD));
}

// Lets a figure wait for others; a full batch goes to the threads,
// once the one before it is done.
void hold_back(FigureJob job, long double samples, DrawState& st) {
    if (!st.waiting) st.waiting = std::make_shared<FigureBatch>();
    FigureBatch& b = *st.waiting;
    b.filling.push_back(std::move(job));
    b.samples += samples;
    if (b.samples > BATCH_SAMPLES || b.filling.size() >= BATCH_JOBS) send_batch(st);
}

bool overlap(Area a, Area b) {
    return a.x_lo < b.x_hi && b.x_lo < a.x_hi && a.y_lo < b.y_hi && b.y_lo < a.y_hi;
}

}  // namespace

int thread_count(const DrawState& st) { return st.threads > 0 ? st.threads : usable_cpus(); }

void clear_canvas(Canvas& c, const DrawState& st) {
    int threads = thread_count(st);
    if (c.bytes.size() <= SPREAD_CLEAR_ABOVE || threads == 1) {
        std::fill(c.bytes.begin(), c.bytes.end(), 0xFF);
        return;
    }
    FigureJob job;
    job.clear = true;
    std::vector<Area> rows;  // a run of whole rows a thread
    Area all = whole_canvas(c.DX, c.DY);
    for (int i = 0; i < threads; ++i)
        rows.push_back({all.x_lo, all.x_hi, static_cast<std::int32_t>(std::int64_t{c.DY} * i / threads),
                        static_cast<std::int32_t>(std::int64_t{c.DY} * (i + 1) / threads)});
    draw_striped(&job, 1, c, threads, std::move(rows));
}

void draw_job_in(const FigureJob& job, Canvas& c, Area area) {
    if (job.clear) {  // whole rows
        std::memset(c.bytes.data() + std::int64_t{area.y_lo} * c.DX, 0xFF,
                    static_cast<std::size_t>(std::int64_t{area.y_hi} - area.y_lo) * c.DX);
        return;
    }
    if (job.ring) {
        if (job.reaches.empty() || overlap(job.reaches[0], area)) draw_ring_in(job.g, job.radii, c, area);
        return;
    }
    for (std::size_t i = 0; i < job.strokes.size(); ++i) {
        const StrokeSpec& s = job.strokes[i];
        if (i < job.reaches.size() && !overlap(job.reaches[i], area)) continue;
        stroke_in(c.bytes.data(), c.DX, c.DY, area, job.white, s.x0, s.y0, s.x1, s.y1, s.from,
                  s.to, s.half);
    }
}

void flush_figures(DrawState& st) {
    if (!st.waiting) return;
    send_batch(st);
    FigureBatch& b = *st.waiting;
    if (b.in_flight) finish_striped();
    b.in_flight = false;
    b.drawing.clear();
}

bool draw_job(FigureJob job, DrawState& st, Console& con, const char* command) {
    Canvas& c = st.canvas;
    if (job_work(job, c) > st.max_figure_work) {
        con_warn(con, std::string(command) + " ignored: more work than this run allows");
        return true;
    }
    if (st.plain_loops) return draw_plain(job, c);
    // What a figure prints does not depend on its drawing: a cylinder warns
    // here, in record order, when it has to leave samples out. So every
    // figure can wait in a batch.
    bool complete = !job.ring || ring_complete(job.g, job.radii);
    if (thread_count(st) == 1) {
        draw_job_in(job, c, whole_canvas(c.DX, c.DY));
        return complete;
    }
    if (job.ring) job.reaches.push_back(ring_reach(job.g, job.radii));
    for (const StrokeSpec& s : job.strokes)
        job.reaches.push_back(stroke_reach(s.x0, s.y0, s.x1, s.y1, s.from, s.to, s.half));
    long double work = job_samples(job, c) * (job.ring ? RING_SAMPLE_COST : 1);
    hold_back(std::move(job), work, st);
    return complete;
}

}  // namespace plix
