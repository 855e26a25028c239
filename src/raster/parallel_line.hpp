// The parallel lines of a stroke, one at a time: each line's samples
// evaluated exactly, and plotted with the shortcuts that skip only samples
// that cannot change a pixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "raster/canvas.hpp"
#include "raster/exact.hpp"
#include "raster/samples.hpp"

namespace plix {

// One parallel line of a band: its start, its whole-pixel length L, its
// increments, and the samples strictly between kf and kt that it plots.
struct Line {
    float fx0, fy0;
    std::int64_t L;
    double incx, incy;
    std::int32_t kf, kt;
    float step;
    std::int32_t ldx, ldy;  // the whole-pixel run the increments divide by L
};

// The lines of one stroke (one from, to and step) last made of each of a
// few runs: a stroke's ends round to floats a little differently from line
// to line, so that its lines take two to four runs.
struct RecentRuns {
    static constexpr int KEPT = 4;
    Line line[KEPT];
    int count = 0;  // of line[] filled
    int next = 0;   // the one replaced next
};

// False for a line of no whole pixel, on which no sample can lie strictly
// between kf and kt. `recent` holds lines of the same from, to and step.
bool line_between(float fx0, float fy0, float fx1, float fy1, double from, double to, float step,
                  RecentRuns& recent, Line& ln);

inline long double sample_x(const Line& ln, float K) {
    return static_cast<long double>(K) * ln.incx + ln.fx0 + SAMPLE_ROUNDING;
}

inline long double sample_y(const Line& ln, float K) {
    return static_cast<long double>(K) * ln.incy + ln.fy0 + SAMPLE_ROUNDING;
}

// The position along x (`x_axis`) or along y.
inline long double sample_along(const Line& ln, bool x_axis, float K) {
    return x_axis ? sample_x(ln, K) : sample_y(ln, K);
}

struct Pixel {
    std::int32_t x, y;
};

inline Pixel pixel_of(const Line& ln, float K) {
    return {trunc_i32(sample_x(ln, K)), trunc_i32(sample_y(ln, K))};
}

// Whether every byte under the box spanned by two pixels on the canvas
// already has the stroke's colour, so that no sample inside it can change
// anything.
template <Colour C>
bool box_done(CanvasView canvas, Pixel a, Pixel b);

// The indices of the samples the line plots: strictly between kf and kt, at
// or below L. Empty when lo > hi.
void plotted_samples(const Line& ln, const SampleSequence& seq, std::int64_t& lo,
                     std::int64_t& hi);

// Narrows [lo, hi] to the samples whose pixel falls in the columns (`x_axis`)
// or rows first .. end - 1; false when none does.
bool clip_line(const Line& ln, const SampleSequence& seq, bool x_axis, std::int32_t first,
               std::int32_t end, std::int64_t& lo, std::int64_t& hi);

// Narrows [lo, hi] to a run of samples that holds every one whose pixel
// along x (`x_axis`) or y lies in first .. last, and perhaps a few beyond:
// found from the positions K alone, without evaluating a sample. For uses
// that must take in every such sample and may take in more.
void samples_around(const Line& ln, const SampleSequence& seq, bool x_axis, std::int64_t first,
                    std::int64_t last, std::int64_t& lo, std::int64_t& hi);

// Every sample of the line, one after another: the plain loop.
template <Colour C>
void line_plain(CanvasView canvas, const Line& ln);

// Only the samples that can change a pixel: those the line plots whose
// pixel lies in `area` and is not done yet. `inside` says that all the
// stroke can touch lies in the area: then nothing need be clipped.
template <Colour C>
void line_clipped(CanvasView canvas, Area area, bool inside, const Line& ln);

// The same for the line's samples lo .. hi only.
template <Colour C>
void samples_clipped(CanvasView canvas, Area area, bool inside, const Line& ln,
                     const SampleSequence& seq, std::int64_t lo, std::int64_t hi);

// Up to BLOCK samples' pixels, evaluated together.
constexpr int BLOCK = 64;
struct Block {
    std::int32_t px[BLOCK], py[BLOCK];
    std::int64_t byte[BLOCK];  // index of the pixel's byte in the canvas
    std::uint32_t bit[BLOCK];  // the pixel's bit in it
    std::int32_t risky[BLOCK];
};

// The slack (near_integer) of the line's positions along x (`x_axis`) or y
// for the samples up to K = far_K: K * inc + start + 0.49, each below
// far_K * |inc| + |start| + 1.
inline Slack line_slack(const Line& ln, bool x_axis, double far_K) {
    return rounding_slack(far_K * std::fabs(x_axis ? ln.incx : ln.incy) + std::fabs(x_axis ? ln.fx0 : ln.fy0) + 1);
}

// The pixel along x (`x_axis`) or y of the sample at K, for positions well
// within 2^30: evaluated in double, and again exactly where the double
// value lies within `slack` (line_slack) of an integer.
inline std::int32_t pixel_along(const Line& ln, bool x_axis, float K, Slack slack) {
    double v = K * (x_axis ? ln.incx : ln.incy) + (x_axis ? ln.fx0 : ln.fy0) + SAMPLE_ROUNDING;
    return pixel_checked(v, slack, [&] { return sample_along(ln, x_axis, K); });
}

// Pixels of `count` samples at the positions K[0 .. count - 1], evaluated in
// double; a value within `slack` of an integer is evaluated again exactly.
void block_pixels(Block& b, const Line& ln, const float* K, int count, Slack slack_x, Slack slack_y,
                  std::int32_t DX);

// Hands the pixels of samples first .. last to `use(block, count)`, a block
// at a time. `canvas_dx` 0 asks for positions only, with no byte index.
// Every position must fit 32 bits; with a byte index, lie on the canvas.
template <class Use>
void for_sample_blocks(const Line& ln, const SampleSequence& seq, std::int64_t first,
                       std::int64_t last, std::int32_t canvas_dx, Use use) {
    PLIX_ASSERT(first >= 0 && last <= seq.last);
    double far_K = sample_position(seq, last);
    Slack slack_x = line_slack(ln, true, far_K), slack_y = line_slack(ln, false, far_K);
    Block b;
    auto head = static_cast<std::int64_t>(seq.head.size());
    while (first <= last && first < head) {  // positions from the table
        int count = static_cast<int>(std::min({std::int64_t{BLOCK}, last - first + 1, head - first}));
        block_pixels(b, ln, seq.head.data() + first, count, slack_x, slack_y, canvas_dx);
        use(b, count);
        first += count;
    }
    if (first > last) return;
    float K[BLOCK];
    for (const SampleRun* run = run_of(seq, first); first <= last; ++run) {
        // The closing run holds the one sample where K stopped growing.
        std::int64_t next = run->delta == 0 ? run->first + 1 : (run + 1)->first;
        std::int64_t run_end = std::min(last, next - 1);
        for (std::int64_t n = first; n <= run_end; n += BLOCK) {
            int count = static_cast<int>(std::min<std::int64_t>(BLOCK, run_end - n + 1));
            for (int i = 0; i < count; ++i)  // exact: a run's positions are floats
                K[i] = static_cast<float>(run->K + static_cast<double>(n - run->first + i) * run->delta);
            block_pixels(b, ln, K, count, slack_x, slack_y, canvas_dx);
            use(b, count);
        }
        first = run_end + 1;
    }
}

}  // namespace plix
