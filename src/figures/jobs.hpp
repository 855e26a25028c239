// A figure's drawing as plain data: a set of strokes of one colour, or the
// passes of a ring. Every pixel operation of one figure has the same
// colour, so the order of its samples does not matter; that lets several
// threads each draw the part of the canvas they own.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/state.hpp"
#include "raster/canvas.hpp"

namespace plix {

struct StrokeSpec {
    std::int32_t x0, y0, x1, y1;
    double from, to;
    std::int32_t half;
};

enum class Shape { ellipse, cylinder };

struct Ring {
    Shape shape;
    double X, Y;    // centre, millimetres
    double k;       // horizontal stretch, or cylinder radius
    double a0, a1;  // start and end angle, degrees
    double da;      // angular step, degrees
    double rate;
};

struct FigureJob {
    bool clear = false;               // sets every pixel white: a new canvas
    bool white = false;               // strokes only; a ring is black
    std::vector<StrokeSpec> strokes;
    std::vector<Area> reaches;        // of each stroke, or of the ring: found once for every thread
    bool ring = false;
    Ring g{};
    std::vector<double> radii;        // of the ring's passes
};

// Draws the job: by the plain loops when the state asks for them, at once on
// a single thread, else in a batch with the figures around it (see
// FigureBatch). A job that would cost more than the run allows is refused
// with a warning naming `command`. Returns false when cylinder samples had
// to be left out.
bool draw_job(FigureJob job, DrawState& st, Console& con, const char* command);

// The job's pixels that fall in `area`.
void draw_job_in(const FigureJob& job, Canvas& c, Area area);

// Rings, from the circle commands.
void draw_ring_in(const Ring& g, const std::vector<double>& radii, Canvas& c, Area area);
bool draw_ring_plain(const Ring& g, const std::vector<double>& radii, Canvas& c);
long double ring_samples(const Ring& g);
// Whether every pass has a sample at every angle: a cylinder has none where
// the flat offset exceeds its radius.
bool ring_complete(const Ring& g, const std::vector<double>& radii);
// The pixels a ring can touch.
Area ring_reach(const Ring& g, const std::vector<double>& radii);

// Figures wait in a batch, drawn together once it holds enough work, by the
// other threads while the drawing is read on; each applies them in record
// order to the stripes it takes.
struct FigureBatch {
    std::vector<FigureJob> filling;   // the figures read since the last batch went
    long double samples = 0;          // ... and their work
    std::vector<FigureJob> drawing;   // the batch the threads are drawing
    bool in_flight = false;
};

// Sets a new canvas's bytes to white, spread over the threads when it is
// large: touching its pages for the first time is most of the work.
void clear_canvas(Canvas& c, const DrawState& st);

// Draws the figures still waiting. The canvas is complete only after it:
// before a frame replaces the canvas and when the drawing ends.
void flush_figures(DrawState& st);

// Stripes of `span` about `count` in all: columns, whole bytes wide, when
// the span is wider than tall, else rows.
std::vector<Area> even_stripes(Area span, int count);

// Runs draw_job_in for the jobs, in order, on `threads` threads (the
// caller's included), each stripe on the thread that takes it first. The
// stripes share no byte.
void draw_striped(const FigureJob* jobs, std::size_t count, Canvas& c, int threads,
                  std::vector<Area> stripes);

// The same in two steps, with `threads` threads other than the caller's:
// they start at once and the caller goes on; finish_striped draws the
// stripes they have not taken yet and waits for them. The jobs must stay as
// they are until then. Where no thread can be started, the caller draws
// everything.
void start_striped(const FigureJob* jobs, std::size_t count, Canvas& c, int threads,
                   std::vector<Area> stripes);
void finish_striped();

// Threads to use when a run does not say: the CPUs this process may use.
int usable_cpus();

// The threads a run draws with.
int thread_count(const DrawState& st);

}  // namespace plix
