#include "engine/engine.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>
#include <utility>

namespace plix {

namespace {

// A ring's sample, a thin line from the one before, costs about as much as
// this many samples of a stroke.
constexpr long double RING_SAMPLE_COST = 30;
// A batch of figures goes to the threads once it holds this much work, or
// this many figures: the threads draw the batches one after another
// wherever they are done with the one before, and a few batches at a time
// wait (pool.hpp), so that the figures waiting take little memory: a
// figure's job holds some 500 bytes, so the batches waiting for the threads
// hold about a megabyte and a half of a long file's figures.
constexpr long double BATCH_SAMPLES = 50e6;
constexpr std::size_t BATCH_JOBS = 512;
// A figure crossing a stripe is set up again in it: a few stripes a thread,
// taken as they come.
constexpr int STRIPES_PER_THREAD = 4;
// A smaller canvas is cleared by one thread.
constexpr std::size_t SPREAD_CLEAR_ABOVE = std::size_t{1} << 20;
// What drawing and encoding a band take besides its rows, on many threads
// (40 to 80 MiB measured on 15): a band leaves this much of the budget, or
// half of a small one.
constexpr std::int64_t WORKING_MEMORY = std::int64_t{32} << 20;
// Strokes remembered at most, in a table of some 60 kilobytes.
constexpr std::size_t MOST_RECENT = 512;

std::uint64_t bits_of(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void forget_strokes(RecentStrokes& recent) {
    recent.count = 0;
    if (++recent.era != 0) return;
    for (RecentStrokes::Slot& slot : recent.slots) slot.era = 0;  // after 2^32 eras, the first again
    recent.era = 1;
}

// Forgets the strokes kept, with room for `most` in a table at most half full.
void forget_strokes(RecentStrokes& recent, std::size_t most) {
    forget_strokes(recent);
    if (recent.slots.size() >= 2 * most) return;
    std::size_t size = 1;
    while (size < 2 * most) size *= 2;
    recent.slots.assign(size, RecentStrokes::Slot{});
}

// Keeps the stroke; false when it is kept already. The table has an empty
// slot at least, so the search ends.
bool keep_stroke(RecentStrokes& recent, const Stroke& s) {
    std::size_t mask = recent.slots.size() - 1;
    for (std::size_t i = StrokeHash{}(s) & mask;; i = (i + 1) & mask) {
        RecentStrokes::Slot& slot = recent.slots[i];
        if (slot.era != recent.era) {
            slot = {s, recent.era};
            ++recent.count;
            return true;
        }
        if (SameStroke{}(slot.stroke, s)) return false;
    }
}

// Leaves out of the job the strokes drawn in its colour since the canvas
// last took the other one: a stroke plots the same pixels whenever it is
// drawn, and every one of them still has its colour, so drawing it again
// changes nothing (a drawing that repeats a figure). True when nothing is
// left to draw. A ring is black, a fill of either colour: after one the
// strokes remembered in its colour still hold, the others no longer do.
bool leave_out_repeats(RecentStrokes& recent, FigureJob& job) {
    if (recent.colour != job.colour) {
        forget_strokes(recent);
        recent.colour = job.colour;
    }
    if (job.strokes.empty()) return false;  // not strokes: nothing to leave out
    if (recent.slots.empty() || recent.count + job.strokes.size() > MOST_RECENT)
        forget_strokes(recent, std::max(MOST_RECENT, job.strokes.size()));
    auto repeat = [&](const Stroke& s) { return !keep_stroke(recent, s); };
    job.strokes.erase(std::remove_if(job.strokes.begin(), job.strokes.end(), repeat), job.strokes.end());
    return job.strokes.empty();
}

// "plix: band 3 of 40, 51200 rows a second", rewritten in place as each
// band is done, and wiped after the last, which a restarted image begins
// again.
void tell_progress(Engine& e, std::int32_t rows) {
    BandProgress& p = e.progress;
    if (!e.options.progress) return;
    auto now = std::chrono::steady_clock::now();
    ++p.done;
    p.rows += rows;
    std::int64_t total = (std::int64_t{e.canvas.DY} + e.bands.rows - 1) / e.bands.rows;
    std::int64_t band = (p.done - 1) % total + 1;
    double seconds = std::chrono::duration<double>(now - p.start).count();
    char line[96];
    if (band == total)
        std::snprintf(line, sizeof line, "\r%60s\r", "");
    else
        std::snprintf(line, sizeof line, "\rplix: band %lld of %lld, %.0f rows a second ", static_cast<long long>(band),
                      static_cast<long long>(total), seconds > 0 ? static_cast<double>(p.rows) / seconds : 0.0);
    *e.options.progress << line << std::flush;
}

// Hands the batch filled so far to the threads.
void send_batch(Engine& e) {
    FigureBatch& b = e.batch;
    b.samples = 0;
    b.figures = 0;
    if (b.filling.empty()) return;
    int threads = thread_count(e);
    b.filling = draw_batch(*e.pool, std::move(b.filling), e.canvas, threads,
                           even_stripes(whole_canvas(e.canvas.DX, e.canvas.DY), threads * STRIPES_PER_THREAD));
}

bool is_strokes(JobKind kind) { return kind == JobKind::black_strokes || kind == JobKind::white_strokes; }

// A figure of strokes that follows one of the same colour in the batch
// joins it: its strokes are drawn after that one's in every stripe, as
// they would be as a job of their own. The batch then takes a stroke's few
// dozen bytes instead of a whole job's, which on a long file of lines is
// most of what the reading thread hands on.
bool join_strokes(std::vector<FigureJob>& jobs, const FigureJob& job) {
    if (jobs.empty() || !is_strokes(job.kind) || jobs.back().kind != job.kind) return false;
    FigureJob& last = jobs.back();
    last.strokes.insert(last.strokes.end(), job.strokes.begin(), job.strokes.end());
    last.samples += job.samples;
    last.work += job.work;
    return true;
}

// Lets a figure wait for others; a full batch goes to the threads. A batch
// has its room at once: a figure moved as the vector grows costs as much as
// preparing it.
void hold_back(Engine& e, FigureJob&& job, long double samples) {
    FigureBatch& b = e.batch;
    if (b.filling.empty()) b.filling.reserve(BATCH_JOBS);
    if (!join_strokes(b.filling, job)) b.filling.push_back(std::move(job));
    b.samples += samples;
    ++b.figures;
    if (b.samples > BATCH_SAMPLES || b.figures >= BATCH_JOBS) send_batch(e);
}

// Sets the canvas's rows `rows` to white, spread over the threads when they
// are many: touching their pages for the first time is most of the work.
void clear_rows(Pool& pool, Canvas& c, Area rows, int threads) {
    std::int64_t count = std::int64_t{rows.y_hi} - rows.y_lo;
    std::uint8_t* first = c.bytes.data() + std::int64_t{rows.y_lo} * c.DX;
    if (static_cast<std::size_t>(count * c.DX) <= SPREAD_CLEAR_ABOVE || threads == 1) {
        std::fill(first, first + count * c.DX, FULL_BYTE<Colour::white>);
        return;
    }
    std::vector<FigureJob> clear(1);
    clear[0].kind = JobKind::clear;
    std::vector<Area> parts;  // a run of whole rows a thread
    for (int i = 0; i < threads; ++i)
        parts.push_back({rows.x_lo, rows.x_hi, static_cast<std::int32_t>(rows.y_lo + count * i / threads),
                         static_cast<std::int32_t>(rows.y_lo + count * (i + 1) / threads)});
    draw_striped(pool, std::move(clear), c, threads, parts);
}

// Rows of a canvas drawn in bands: made white, then every figure kept is
// drawn on them, in record order, clipped to them as to a stripe. The
// figures keep nothing from one band to the next: each draws in a band
// exactly its pixels that lie there.
bool make_band(void* owner, std::int32_t y_lo, std::int32_t y_hi) {
    Engine& e = *static_cast<Engine*>(owner);
    Canvas& c = e.canvas;
    Area band{0, static_cast<std::int32_t>(std::int64_t{8} * c.DX), y_lo, y_hi};
    int threads = thread_count(e);
    if (e.progress.done == 0) e.progress.start = std::chrono::steady_clock::now();
    try {
        clear_rows(*e.pool, c, band, threads);
        if (threads == 1)
            for (const FigureJob& job : e.kept) draw_job_in(job, c, band);
        else
            draw_kept(*e.pool, e.kept, c, threads, row_stripes(band, threads * STRIPES_PER_THREAD));
    } catch (const std::bad_alloc&) {
        return false;
    }
    tell_progress(e, y_hi - y_lo);
    return true;
}

void release_band(void* owner, std::int32_t y_lo, std::int32_t y_hi) {
    release_rows(static_cast<Engine*>(owner)->canvas, y_lo, y_hi);
}

}  // namespace

// The reach follows from the rest: it takes no part.
bool SameStroke::operator()(const Stroke& a, const Stroke& b) const {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 && a.half == b.half &&
           bits_of(a.from) == bits_of(b.from) && bits_of(a.to) == bits_of(b.to);
}

std::size_t StrokeHash::operator()(const Stroke& s) const {
    std::uint64_t h = 0;
    for (std::uint64_t v : {std::uint64_t(std::uint32_t(s.x0)), std::uint64_t(std::uint32_t(s.y0)),
                            std::uint64_t(std::uint32_t(s.x1)), std::uint64_t(std::uint32_t(s.y1)),
                            std::uint64_t(std::uint32_t(s.half)), bits_of(s.from), bits_of(s.to)})
        h = (h ^ v) * 0x100000001b3ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

int thread_count(const Engine& e) { return e.options.threads > 0 ? e.options.threads : usable_cpus(); }

Drawn draw_figure(Engine& e, FigureJob&& job) {
    Canvas& c = e.canvas;
    prepare_job(job, c);
    if (job.work > e.options.max_figure_work) return Drawn::refused;
    bool plain = e.options.plain_loops;
    if (e.options.draw && plain && plain_loop_work(job, c) <= e.options.max_plain_work)
        return draw_job_plain(job, c) ? Drawn::whole : Drawn::with_gaps;
    Drawn drawn = job.complete ? Drawn::whole : Drawn::with_gaps;
    if (!e.options.draw) return drawn;  // judged, not drawn
    // Among plain figures a stroke left out as a repeat could have been
    // drawn over since: the plain loops keep no account of what they draw.
    if (!plain && leave_out_repeats(e.recent, job)) return drawn;
    if (c.in_bands) {  // drawn as the image is written
        e.kept.push_back(std::move(job));
        return drawn;
    }
    if (plain || thread_count(e) == 1) {
        draw_job_in(job, c, whole_canvas(c.DX, c.DY));
        return drawn;
    }
    long double work = job.samples * (job.kind == JobKind::ring ? RING_SAMPLE_COST : 1);
    hold_back(e, std::move(job), work);
    return drawn;
}

void flush_figures(Engine& e) {
    send_batch(e);
    finish_batches(*e.pool);
}

void drop_figures(Engine& e) {
    try {
        finish_batches(*e.pool);
    } catch (...) {
        // The run is ending on a failure already.
    }
    e.batch.filling.clear();
    e.batch.samples = 0;
    e.kept.clear();
}

bool new_canvas(Engine& e, std::int32_t DX, std::int32_t DY, std::int32_t XPIX, std::int32_t YPIX) {
    flush_figures(e);  // they belong on the canvas about to be replaced
    std::int64_t bytes = std::int64_t{DX} * DY;
    // The plain loops draw the whole canvas: they are the bands' oracle.
    bool in_bands = bytes > e.options.memory && !e.options.plain_loops;
    Canvas made;
    made.DX = DX;
    made.DY = DY;
    try {
        // A check takes the canvas's address space only, as bands do, and
        // touches none of it: it refuses the canvases a run refuses for
        // their size.
        made.bytes = CanvasBytes(static_cast<std::size_t>(bytes), in_bands || !e.options.draw);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (e.options.draw && !in_bands) clear_rows(*e.pool, made, whole_canvas(DX, DY), thread_count(e));
    made.made = true;
    made.in_bands = in_bands;
    made.XPIX = XPIX;
    made.YPIX = YPIX;
    e.canvas = std::move(made);  // the old canvas goes only once the new one exists
    forget_strokes(e.recent);    // its pixels are all white
    e.kept.clear();
    std::int64_t band = e.options.memory - std::min(e.options.memory / 2, WORKING_MEMORY);
    std::int64_t rows = std::max<std::int64_t>(1, band / std::max(DX, 1));
    e.bands = {static_cast<std::int32_t>(std::min<std::int64_t>(rows, std::max(DY, 1))), &e, make_band, release_band};
    e.progress = {};
    return true;
}

Bitmap canvas_bitmap(Engine& e, std::int32_t dpi) {
    const Canvas& c = e.canvas;
    return {c.bytes.data(), c.DX, c.DY, c.XPIX, c.YPIX, dpi, thread_count(e), c.in_bands ? &e.bands : nullptr};
}

}  // namespace plix
