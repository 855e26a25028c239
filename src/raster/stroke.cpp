#include "raster/stroke.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "raster/canvas.hpp"
#include "raster/clip.hpp"
#include "raster/exact.hpp"
#include "raster/samples.hpp"

namespace plix {

namespace {

constexpr double VERTICAL_BELOW = 0.00001;  // |ddx| at or below this counts as vertical
constexpr float HALF = 0.5f;
constexpr double OFFSET_STEP = 0.1;
constexpr double SAMPLE_ROUNDING = 0.49;
constexpr float SAMPLE_STEP = 0.2f;  // 0.20000000298023224: positions drift from exact fifths
constexpr float SAMPLE_STEP_THIN = 1;

// Direction in which positive offsets move: 90 degrees counter-clockwise
// from the segment, except that a segment running in -x offsets upward too.
double offset_direction(double ddx, double ddy) {
    double a;
    if (fabsl(ddx) > VERTICAL_BELOW) {
        double slope = static_cast<long double>(ddy) / ddx;
        a = atanl(slope);
        if (ddx < 0 && ddy > 0) a = static_cast<long double>(PI) + a;
        if (ddx < 0 && ddy < 0) a = static_cast<long double>(-PI) + a;
    } else {
        a = (ddy > 0 ? static_cast<long double>(PI) : static_cast<long double>(-PI)) * HALF;
    }
    return static_cast<long double>(PI) * HALF + a;
}

// One parallel line of the band: its start, its whole-pixel length L, its
// increments, and the samples strictly between kf and kt that it plots.
struct Line {
    float fx0, fy0;
    std::int64_t L;
    double incx, incy;
    std::int32_t kf, kt;
    float step;
};

// False for a line of no whole pixel, on which no sample can lie strictly
// between kf and kt.
bool line_between(float fx0, float fy0, float fx1, float fy1, double from, double to, float step,
                  Line& ln) {
    std::int32_t ldx = trunc_i32(static_cast<long double>(fx1) - fx0);
    std::int32_t ldy = trunc_i32(static_cast<long double>(fy1) - fy0);
    ln.L = std::max(std::llabs(ldx), std::llabs(ldy));
    if (ln.L == 0) return false;
    ln.fx0 = fx0;
    ln.fy0 = fy0;
    ln.incx = static_cast<long double>(ldx) / ln.L;
    ln.incy = static_cast<long double>(ldy) / ln.L;
    ln.kf = trunc_i32(static_cast<long double>(ln.L) * from);
    ln.kt = trunc_i32(static_cast<long double>(ln.L) * to);
    ln.step = step;
    return true;
}

long double sample_x(const Line& ln, float K) {
    return static_cast<long double>(K) * ln.incx + ln.fx0 + SAMPLE_ROUNDING;
}

long double sample_y(const Line& ln, float K) {
    return static_cast<long double>(K) * ln.incy + ln.fy0 + SAMPLE_ROUNDING;
}

struct Pixel {
    std::int32_t x, y;
};

Pixel pixel_of(const Line& ln, float K) {
    return {trunc_i32(sample_x(ln, K)), trunc_i32(sample_y(ln, K))};
}

template <bool Black>
void plot(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, Pixel p) {
    if (Black)
        pixel_black(canvas, DX, DY, p.x, p.y);
    else
        pixel_white(canvas, DX, DY, p.x, p.y);
}

// Whether every byte under the box spanned by two pixels on the canvas
// already has the stroke's colour, so that no sample inside it can change
// anything. A row's bytes are compared eight at a time.
template <bool Black>
bool box_done(const std::uint8_t* canvas, std::int32_t DX, Pixel a, Pixel b) {
    constexpr std::uint64_t done = Black ? 0 : ~std::uint64_t{0};
    std::int64_t x0 = std::min(a.x, b.x) / 8, x1 = std::max(a.x, b.x) / 8;
    std::int64_t y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    for (std::int64_t y = y0; y <= y1; ++y) {
        const std::uint8_t* row = canvas + y * DX;
        for (std::int64_t x = x0; x <= x1; x += 8) {
            std::int64_t n = std::min<std::int64_t>(8, x1 + 1 - x);
            std::uint64_t word = 0;
            std::memcpy(&word, row + x, static_cast<std::size_t>(n));
            std::uint64_t mask = n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
            if ((word & mask) != (done & mask)) return false;
        }
    }
    return true;
}

// Every sample from K = 0 while K <= L, one after another.
template <bool Black>
void line_plain(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, const Line& ln) {
    for (float K = 0; static_cast<long double>(K) <= ln.L;) {
        if (ln.kf < static_cast<long double>(K) && static_cast<long double>(K) < ln.kt)
            plot<Black>(canvas, DX, DY, pixel_of(ln, K));
        float next = next_sample(K, ln.step);
        if (next == K) break;  // K stopped growing: every further sample repeats this one
        K = next;
    }
}

// Bound on the distance between a position evaluated in double and in
// extended precision: three roundings each way, of values below `size`.
double rounding_slack(long double size) { return static_cast<double>(size * 0x1p-50L); }

constexpr int BLOCK = 64;  // samples evaluated together
// Runs of samples whose box is tested before any is evaluated: at least two
// blocks, doubling after each run found done, up to sixteen.
constexpr std::int64_t SHORTEST_TESTED = 2 * BLOCK;
constexpr std::int64_t LONGEST_TESTED = 16 * BLOCK;

// Pixels of up to BLOCK samples of one run, K = base + i * delta (exact in
// double: every such K is a float), evaluated in double without branches
// so that the loop vectorizes. A value within `slack` of an integer is
// flagged: only the extended evaluation can decide its truncation.
struct Block {
    std::int32_t px[BLOCK], py[BLOCK];
    std::int32_t byte[BLOCK];  // index of the pixel's byte in the canvas
    std::uint32_t bit[BLOCK];  // the pixel's bit in it
    std::int32_t risky[BLOCK];
};

void place(Block& b, int i, Pixel p, std::int32_t DX) {
    b.px[i] = p.x;
    b.py[i] = p.y;
    b.byte[i] = p.y * DX + p.x / 8;
    b.bit[i] = 0x80u >> (p.x % 8);
}

// Compiled twice and chosen when the program loads: the AVX2 copy
// vectorizes four samples at a time; both give the same results, since the
// operations are the same IEEE ones. Every sample lies on the canvas (the
// caller clips), so its byte index fits 32 bits.
__attribute__((target_clones("avx2", "default"))) void block_pixels(
    Block& b, const Line& ln, double base, double delta, int count, double slack_x, double slack_y,
    std::int32_t DX) {
    const double incx = ln.incx, incy = ln.incy, fx0 = ln.fx0, fy0 = ln.fy0;
    std::int32_t any = 0;
    for (int i = 0; i < count; ++i) {
        double K = base + i * delta;
        double vx = K * incx + fx0 + SAMPLE_ROUNDING;
        double vy = K * incy + fy0 + SAMPLE_ROUNDING;
        std::int32_t tx = static_cast<std::int32_t>(vx), ty = static_cast<std::int32_t>(vy);
        double ax = std::fabs(vx - tx), ay = std::fabs(vy - ty);
        std::int32_t r = (ax < slack_x) | (ax > 1 - slack_x) | (ay < slack_y) | (ay > 1 - slack_y);
        b.px[i] = tx;
        b.py[i] = ty;
        b.byte[i] = ty * DX + (tx >> 3);
        b.bit[i] = 0x80u >> (tx & 7);
        b.risky[i] = r;
        any |= r;
    }
    if (any) {
        for (int i = 0; i < count; ++i)
            if (b.risky[i]) place(b, i, pixel_of(ln, static_cast<float>(base + i * delta)), DX);
    }
}

// Sets the block's pixels, one read-modify-write per run of samples that
// fall in the same byte.
template <bool Black>
void block_plot(std::uint8_t* canvas, const Block& b, int count) {
    std::int32_t at = b.byte[0];
    std::uint32_t bits = 0;
    for (int i = 0; i < count; ++i) {
        if (b.byte[i] != at) {
            canvas[at] = Black ? canvas[at] & ~bits : canvas[at] | bits;
            at = b.byte[i];
            bits = 0;
        }
        bits |= b.bit[i];
    }
    canvas[at] = Black ? canvas[at] & ~bits : canvas[at] | bits;
}

// Whether samples first .. last can change nothing: the box of their first
// and last pixel has the stroke's colour already. A slanted run's box grows
// with the square of its length: one of more bytes than the run has samples
// would cost more to read than the samples, and is not read.
template <bool Black>
bool run_done(const std::uint8_t* canvas, std::int32_t DX, const Line& ln,
              const SampleSequence& seq, std::int64_t first, std::int64_t last) {
    Pixel a = pixel_of(ln, sample_position(seq, first)), b = pixel_of(ln, sample_position(seq, last));
    std::int64_t bytes = (std::llabs(std::int64_t{a.y} - b.y) + 1) * (std::llabs(std::int64_t{a.x} - b.x) / 8 + 2);
    return bytes <= last - first + 1 && box_done<Black>(canvas, DX, a, b);
}

// Plots samples first .. last, all of them on the canvas (the caller clips
// with the exact evaluation, and a double value never strays from it by
// more than the slack). Pixels move monotonically along the line, so a run
// of samples stays inside the box of its first and last pixel: where that
// box has the stroke's colour already (strokes overlap a lot around the
// centre of a ring of ticks), the run is skipped: a run before it is
// evaluated (longer after each run found done), and a block before it is
// plotted.
template <bool Black>
void plot_samples(std::uint8_t* canvas, std::int32_t DX, const Line& ln,
                  const SampleSequence& seq, std::int64_t first, std::int64_t last) {
    long double far_K = sample_position(seq, last);
    double slack_x = rounding_slack(far_K * fabsl(ln.incx) + fabsl(ln.fx0) + 1);
    double slack_y = rounding_slack(far_K * fabsl(ln.incy) + fabsl(ln.fy0) + 1);
    Block b;
    std::int64_t span = SHORTEST_TESTED;
    for (std::int64_t n0 = first; n0 <= last;) {
        std::int64_t n1 = std::min(last, n0 + span - 1);
        if (n1 - n0 + 1 >= SHORTEST_TESTED && run_done<Black>(canvas, DX, ln, seq, n0, n1)) {
            n0 = n1 + 1;
            span = std::min(2 * span, LONGEST_TESTED);  // done here: likely done further on
            continue;
        }
        span = SHORTEST_TESTED;
        n1 = std::min(last, n0 + SHORTEST_TESTED - 1);
        auto run = std::upper_bound(seq.runs.begin(), seq.runs.end(), n0,
                                    [](std::int64_t n, const SampleRun& r) { return n < r.first; }) -
                   1;
        for (std::int64_t n = n0; n <= n1; ++run) {
            std::int64_t run_end = std::min(n1, (run + 1)->first - 1);
            double delta = run->delta;
            for (; n <= run_end; n += BLOCK) {
                int count = static_cast<int>(std::min<std::int64_t>(BLOCK, run_end - n + 1));
                block_pixels(b, ln, run->K + static_cast<double>(n - run->first) * delta, delta,
                             count, slack_x, slack_y, DX);
                Pixel from{b.px[0], b.py[0]}, to{b.px[count - 1], b.py[count - 1]};
                if (!box_done<Black>(canvas, DX, from, to)) block_plot<Black>(canvas, b, count);
            }
            n = run_end + 1;
        }
        n0 = n1 + 1;
    }
}

// Only the samples that can change a pixel: those strictly between kf and
// kt, at or below L, whose pixel lies on the canvas and is not done yet.
template <bool Black>
void line_clipped(std::uint8_t* canvas, std::int32_t DX, Area area, const Line& ln) {
    const SampleSequence& seq = sample_sequence(ln.step);
    std::int64_t lo = samples_at_most(seq, ln.kf);
    std::int64_t hi =
        std::min(samples_below(seq, ln.kt), samples_at_most(seq, static_cast<long double>(ln.L))) -
        1;
    auto x_at = [&](std::int64_t n) { return sample_x(ln, sample_position(seq, n)); };
    auto y_at = [&](std::int64_t n) { return sample_y(ln, sample_position(seq, n)); };
    // Where the line's position crosses a bound, as a sample index.
    auto x_near = [&](long double bound) {
        return samples_at_most(seq, (bound - ln.fx0 - SAMPLE_ROUNDING) / ln.incx);
    };
    auto y_near = [&](long double bound) {
        return samples_at_most(seq, (bound - ln.fy0 - SAMPLE_ROUNDING) / ln.incy);
    };
    if (!clip_monotone(lo, hi, area.x_lo, area.x_hi, ln.incx >= 0, x_at, x_near)) return;
    if (!clip_monotone(lo, hi, area.y_lo, area.y_hi, ln.incy >= 0, y_at, y_near)) return;
    plot_samples<Black>(canvas, DX, ln, seq, lo, hi);
}

// The pixels a stroke's plotted samples can reach along one axis, from the
// end at a to the end at b: they lie between the points at `from` and `to`
// of the way (give or take a sample at either end), offset by up to the
// half-width, moved by the truncations and by the rounding of the parallel
// lines' ends to floats. False when no sample is plotted at all.
bool reach_between(std::int32_t a, std::int32_t b, double from, double to, std::int32_t half,
                   long double& lo, long double& hi) {
    if (std::isnan(to) || from >= to) return false;  // kf >= kt: no sample lies between
    long double f0 = std::isnan(from) ? 0 : std::clamp<long double>(from, 0, 1);
    long double f1 = std::clamp<long double>(to, 0, 1);
    long double span = static_cast<long double>(b) - a;
    long double p0 = a + f0 * span, p1 = a + f1 * span;
    long double far = std::max(std::fabs(1.0L * a), std::fabs(1.0L * b));
    long double spread = half + 6 + (far + half + 1) * 0x1p-21L;
    lo = std::min(p0, p1) - spread;
    hi = std::max(p0, p1) + spread;
    return true;
}

// The part of `area` a stroke can touch; empty when it touches none of it.
Area reach_within(Area area, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  double from, double to, std::int32_t half) {
    Area r = stroke_reach(x0, y0, x1, y1, from, to, half);
    return {std::max(r.x_lo, area.x_lo), std::min(r.x_hi, area.x_hi), std::max(r.y_lo, area.y_lo),
            std::min(r.y_hi, area.y_hi)};
}

// Whether all a stroke can touch has its colour already (strokes crowd the
// centre of a ring of ticks): then none of its lines need be set up. The box
// is read only when it has fewer bytes than the stroke has samples.
template <bool Black>
bool reach_done(const std::uint8_t* canvas, std::int32_t DX, Area r, std::int64_t length,
                std::int32_t half) {
    long double samples = (half == 0 ? 1.0L : 100.0L * half) * length;
    long double bytes = (static_cast<long double>(r.y_hi) - r.y_lo) * ((r.x_hi - 1) / 8 - r.x_lo / 8 + 1);
    return bytes <= samples &&
           box_done<Black>(canvas, DX, Pixel{r.x_lo, r.y_lo}, Pixel{r.x_hi - 1, r.y_hi - 1});
}

template <bool Black, bool Plain>
void stroke(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, Area area, std::int32_t x0,
            std::int32_t y0, std::int32_t x1, std::int32_t y1, double from, double to,
            std::int32_t half) {
    double ddx = static_cast<long double>(x1) - x0;
    double ddy = static_cast<long double>(y1) - y0;
    if (ddx == 0 && ddy == 0) return;  // coincident ends have no direction
    if (!Plain) {
        Area r = reach_within(area, x0, y0, x1, y1, from, to, half);
        if (r.x_lo >= r.x_hi || r.y_lo >= r.y_hi) return;
        auto length = static_cast<std::int64_t>(std::max(std::fabs(ddx), std::fabs(ddy)));
        if (reach_done<Black>(canvas, DX, r, length, half)) return;
    }
    double a = offset_direction(ddx, ddy);
    long double cos_a = cosl(a), sin_a = sinl(a);
    float step = sample_step(half);
    for (float t = -static_cast<long double>(half); static_cast<long double>(half) >= t;) {
        double ox = t * cos_a;
        double oy = t * sin_a;
        float fx0 = x0 + static_cast<long double>(ox);
        float fy0 = y0 + static_cast<long double>(oy);
        float fx1 = x1 + static_cast<long double>(ox);
        float fy1 = y1 + static_cast<long double>(oy);
        Line ln;
        if (line_between(fx0, fy0, fx1, fy1, from, to, step, ln)) {
            if (Plain)
                line_plain<Black>(canvas, DX, DY, ln);
            else
                line_clipped<Black>(canvas, DX, area, ln);
        }
        float next = next_offset(t);
        if (next == t) break;
        t = next;
    }
}

}  // namespace

float next_offset(float t) { return static_cast<long double>(t) + OFFSET_STEP; }

float next_sample(float K, float step) { return static_cast<long double>(K) + step; }

float sample_step(std::int32_t half) { return half != 0 ? SAMPLE_STEP : SAMPLE_STEP_THIN; }

void stroke_black(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
                  std::int32_t y0, std::int32_t x1, std::int32_t y1, double from, double to,
                  std::int32_t half) {
    stroke<true, false>(canvas, DX, DY, whole_canvas(DX, DY), x0, y0, x1, y1, from, to, half);
}

void stroke_white(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
                  std::int32_t y0, std::int32_t x1, std::int32_t y1, double from, double to,
                  std::int32_t half) {
    stroke<false, false>(canvas, DX, DY, whole_canvas(DX, DY), x0, y0, x1, y1, from, to, half);
}

void stroke_in(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, Area area, bool white,
               std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, double from,
               double to, std::int32_t half) {
    if (white)
        stroke<false, false>(canvas, DX, DY, area, x0, y0, x1, y1, from, to, half);
    else
        stroke<true, false>(canvas, DX, DY, area, x0, y0, x1, y1, from, to, half);
}

Area stroke_reach(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, double from,
                  double to, std::int32_t half) {
    long double x_lo, x_hi, y_lo, y_hi;
    if (!reach_between(x0, x1, from, to, half, x_lo, x_hi)) return NO_AREA;
    reach_between(y0, y1, from, to, half, y_lo, y_hi);
    auto pixel = [](long double v) {
        return static_cast<std::int32_t>(std::clamp<long double>(v, INT32_MIN, INT32_MAX));
    };
    return {pixel(x_lo), pixel(x_hi + 1), pixel(y_lo), pixel(y_hi + 1)};
}

void stroke_black_plain(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
                        std::int32_t y0, std::int32_t x1, std::int32_t y1, double from, double to,
                        std::int32_t half) {
    stroke<true, true>(canvas, DX, DY, whole_canvas(DX, DY), x0, y0, x1, y1, from, to, half);
}

void stroke_white_plain(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x0,
                        std::int32_t y0, std::int32_t x1, std::int32_t y1, double from, double to,
                        std::int32_t half) {
    stroke<false, true>(canvas, DX, DY, whole_canvas(DX, DY), x0, y0, x1, y1, from, to, half);
}

}  // namespace plix
