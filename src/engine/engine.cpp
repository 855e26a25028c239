#include "engine/engine.hpp"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/pool.hpp"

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

// Sends the batch filled so far to the threads, once the one before is done.
void send_batch(Engine& e) {
    FigureBatch& b = e.batch;
    if (b.in_flight) finish_striped();
    b.drawing.swap(b.filling);
    b.filling.clear();
    b.samples = 0;
    b.in_flight = !b.drawing.empty();
    if (!b.in_flight) return;
    int threads = thread_count(e);
    start_striped(b.drawing.data(), b.drawing.size(), e.canvas, threads,
                  even_stripes(whole_canvas(e.canvas.DX, e.canvas.DY), threads * STRIPES_PER_THREAD));
}

// Lets a figure wait for others; a full batch goes to the threads.
void hold_back(Engine& e, FigureJob job, long double samples) {
    FigureBatch& b = e.batch;
    b.filling.push_back(std::move(job));
    b.samples += samples;
    if (b.samples > BATCH_SAMPLES || b.filling.size() >= BATCH_JOBS) send_batch(e);
}

// Sets a new canvas's bytes to white, spread over the threads when it is
// large: touching its pages for the first time is most of the work.
void clear_canvas(Canvas& c, int threads) {
    if (c.bytes.size() <= SPREAD_CLEAR_ABOVE || threads == 1) {
        std::fill(c.bytes.begin(), c.bytes.end(), 0xFF);
        return;
    }
    FigureJob job;
    job.kind = JobKind::clear;
    std::vector<Area> rows;  // a run of whole rows a thread
    Area all = whole_canvas(c.DX, c.DY);
    for (int i = 0; i < threads; ++i)
        rows.push_back({all.x_lo, all.x_hi, static_cast<std::int32_t>(std::int64_t{c.DY} * i / threads),
                        static_cast<std::int32_t>(std::int64_t{c.DY} * (i + 1) / threads)});
    draw_striped(&job, 1, c, threads, std::move(rows));
}

}  // namespace

int thread_count(const Engine& e) { return e.options.threads > 0 ? e.options.threads : usable_cpus(); }

Drawn draw_figure(Engine& e, FigureJob job) {
    Canvas& c = e.canvas;
    if (job_work(job, c) > e.options.max_figure_work) return Drawn::refused;
    if (e.options.plain_loops) return draw_job_plain(job, c) ? Drawn::whole : Drawn::with_gaps;
    // Whether a cylinder leaves samples out is found before it is drawn, so
    // every figure can wait in a batch and still be reported in record order.
    bool complete = job.kind != JobKind::ring || ring_complete(job.ring);
    Drawn drawn = complete ? Drawn::whole : Drawn::with_gaps;
    if (thread_count(e) == 1) {
        draw_job_in(job, c, whole_canvas(c.DX, c.DY));
        return drawn;
    }
    find_reaches(job);
    long double work = job_samples(job, c) * (job.kind == JobKind::ring ? RING_SAMPLE_COST : 1);
    hold_back(e, std::move(job), work);
    return drawn;
}

void flush_figures(Engine& e) {
    send_batch(e);
    FigureBatch& b = e.batch;
    if (b.in_flight) finish_striped();
    b.in_flight = false;
    b.drawing.clear();
}

void drop_figures(Engine& e) {
    FigureBatch& b = e.batch;
    if (b.in_flight) {
        try {
            finish_striped();
        } catch (...) {
            // The run is ending on a failure already.
        }
    }
    b.in_flight = false;
    b.drawing.clear();
    b.filling.clear();
}

bool new_canvas(Engine& e, std::int32_t DX, std::int32_t DY, std::int32_t XPIX, std::int32_t YPIX) {
    flush_figures(e);  // they belong on the canvas about to be replaced
    Canvas made;
    try {
        made.bytes.resize(static_cast<std::size_t>(std::int64_t{DX} * DY));
    } catch (const std::bad_alloc&) {
        return false;
    }
    made.DX = DX;
    made.DY = DY;
    clear_canvas(made, thread_count(e));
    made.made = true;
    made.XPIX = XPIX;
    made.YPIX = YPIX;
    e.canvas = std::move(made);  // the old canvas goes only once the new one exists
    return true;
}

}  // namespace plix
