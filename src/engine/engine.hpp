// The drawing engine: it owns the canvas and draws the figures the commands
// hand it, in record order, in batches spread over the threads while the
// drawing is read on.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "engine/job.hpp"
#include "engine/pool.hpp"
#include "raster/canvas.hpp"
#include "writers/bitmap.hpp"

namespace plix {

// The reference build draws with the plain loops, sample after sample, to
// check that the shortcuts change no pixel.
#ifdef PLIX_PLAIN_LOOPS
constexpr bool PLAIN_LOOPS = true;
#else
constexpr bool PLAIN_LOOPS = false;
#endif

// How a run draws, not what: the same drawing gives the same pixels under
// any of them, but for what the limits refuse.
struct EngineOptions {
    bool plain_loops = PLAIN_LOOPS;             // every sample, without the shortcuts
    // A figure whose plain loops would take more (plain_loop_work) is drawn
    // by the shortcuts all the same: the fuzzer's oracle keeps its runs short.
    long double max_plain_work = INFINITY;
    int threads = 0;                            // 0: every usable CPU
    long double max_figure_work = INFINITY;     // a figure estimated to cost more is refused
    std::int64_t max_canvas_bytes = INT64_MAX;  // a larger canvas is refused
    // A larger canvas is drawn in bands of rows, each about this size, as
    // the image is written; the figures wait for it meanwhile.
    std::int64_t memory = std::int64_t{1} << 30;
    std::ostream* progress = nullptr;           // where the bands done are told, on a terminal
    // False to judge a drawing without drawing it: a figure is refused or
    // found to have gaps as when drawn, a canvas has its size but no pixels.
    bool draw = true;
};

// Figures wait in a batch, handed to the threads once it holds enough
// work, and drawn by them while the drawing is read on.
struct FigureBatch {
    std::vector<FigureJob> filling;   // the figures read since the last batch went
    long double samples = 0;          // ... their work
    std::size_t figures = 0;          // ... and how many they are
};

// Strokes compared field by field, the fractions by their bits.
struct SameStroke {
    bool operator()(const Stroke& a, const Stroke& b) const;
};
struct StrokeHash {
    std::size_t operator()(const Stroke& s) const;
};

// The strokes drawn since the canvas last took the other colour, or was
// made: each has set every pixel it plots to `colour`, and nothing since has
// changed that. They are kept in a table of slots found from their hash, at
// most half full, which a new era empties at once: a long file draws a
// stroke or two a record, and a node allocated for each cost more than
// finding them.
struct RecentStrokes {
    struct Slot {
        Stroke stroke;
        std::uint32_t era;  // the era the stroke was kept in
    };
    Colour colour = Colour::black;
    std::vector<Slot> slots;  // a power of two of them, or none yet
    std::uint32_t era = 1;    // a slot of another era is empty
    std::size_t count = 0;    // strokes kept
};

// The bands made so far of a canvas drawn in bands, for the progress line.
struct BandProgress {
    std::int64_t done = 0, rows = 0;
    std::chrono::steady_clock::time_point start;
};

struct Engine {
    EngineOptions options;
    Canvas canvas;
    FigureBatch batch;
    RecentStrokes recent;
    std::vector<FigureJob> kept;  // of a canvas drawn in bands: its figures, in record order
    RowBands bands{};             // ... and how its image gets its rows
    BandProgress progress;
    // Last, so that it goes first: its threads end before the canvas and
    // the figures they draw.
    PoolHandle pool = make_pool();
};

enum class Drawn {
    whole,
    with_gaps,  // a cylinder left out the samples beyond its radius
    refused,    // more work than the run allows: nothing is drawn
};

// Draws the figure: by the plain loops when the options ask for them, at
// once on a single thread, else in a batch with the figures around it.
// What it returns does not depend on the drawing, so it is known at once.
Drawn draw_figure(Engine& e, FigureJob&& job);

// Draws the figures still waiting. The canvas is complete only after it.
void flush_figures(Engine& e);

// Waits for the threads to finish the batches in hand and forgets every
// figure still waiting: for a run that ends on a failure, before the
// engine goes.
void drop_figures(Engine& e);

// Replaces the canvas, once the figures waiting are drawn on it, with a new
// white one of DX x DY bytes. False, with the old canvas kept, when there is
// no memory for it.
bool new_canvas(Engine& e, std::int32_t DX, std::int32_t DY, std::int32_t XPIX, std::int32_t YPIX);

// The canvas as the image writers take it. A canvas drawn in bands has its
// rows made band by band as they are written, each with every figure kept.
Bitmap canvas_bitmap(Engine& e, std::int32_t dpi);

// The threads the engine draws with.
int thread_count(const Engine& e);

}  // namespace plix
