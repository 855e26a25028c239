#include "raster/parallel_line.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "raster/clip.hpp"

namespace plix {

namespace {

// Runs of samples whose box is tested before any is evaluated: at least two
// blocks, doubling after each run found done, up to sixteen.
constexpr std::int64_t SHORTEST_TESTED = 2 * BLOCK;
constexpr std::int64_t LONGEST_TESTED = 16 * BLOCK;
constexpr int FEWEST_BOXED = 16;
constexpr std::int64_t FEWEST_BLOCKED = 12;

void place(Block& b, int i, Pixel p, std::int32_t DX) {
    b.px[i] = p.x;
    b.py[i] = p.y;
    b.byte[i] = pixel_byte(DX, p.x, p.y);
    b.bit[i] = pixel_bit(p.x);
}

// Sets the block's pixels, one read-modify-write per run of samples that
// fall in the same byte.
template <Colour C>
void block_plot(CanvasView canvas, const Block& b, int count) {
    std::int64_t at = b.byte[0];
    std::uint32_t bits = 0;
    for (int i = 0; i < count; ++i) {
        PLIX_ASSERT(on_canvas(canvas, b.px[i], b.py[i]));
        if (b.byte[i] != at) {
            paint_bits<C>(canvas.bytes[at], static_cast<std::uint8_t>(bits));
            at = b.byte[i];
            bits = 0;
        }
        bits |= b.bit[i];
    }
    paint_bits<C>(canvas.bytes[at], static_cast<std::uint8_t>(bits));
}

// Whether samples first .. last can change nothing: the box of their first
// and last pixel has the stroke's colour already. A slanted run's box grows
// with the square of its length: one of more bytes than the run has samples
// would cost more to read than the samples, and is not read.
template <Colour C>
bool run_done(CanvasView canvas, const Line& ln, const SampleSequence& seq, std::int64_t first,
              std::int64_t last) {
    Pixel a = pixel_of(ln, sample_position(seq, first)), b = pixel_of(ln, sample_position(seq, last));
    std::int64_t bytes = (std::llabs(std::int64_t{a.y} - b.y) + 1) * (std::llabs(std::int64_t{a.x} - b.x) / 8 + 2);
    return bytes <= last - first + 1 && box_done<C>(canvas, a, b);
}

// A few samples within the table of first positions, all on the canvas,
// plotted one by one: a band's ends hold a handful a line.
template <Colour C>
void plot_few(CanvasView canvas, const Line& ln, const float* K, std::int64_t first, std::int64_t last) {
    Slack slack_x = line_slack(ln, true, K[last]), slack_y = line_slack(ln, false, K[last]);
    for (std::int64_t n = first; n <= last; ++n) {
        std::int32_t x = pixel_along(ln, true, K[n], slack_x), y = pixel_along(ln, false, K[n], slack_y);
        paint_bits<C>(byte_of(canvas, x, y), pixel_bit(x));
    }
}

// Plots samples first .. last, all of them on the canvas (the caller clips
// with the exact evaluation, and a double value never strays from it by
// more than the slack). Pixels move monotonically along the line, so a run
// of samples stays inside the box of its first and last pixel: where that
// box has the stroke's colour already (strokes overlap a lot around the
// centre of a ring of ticks), the run is skipped: a run before it is
// evaluated (longer after each run found done), and a block before it is
// plotted.
template <Colour C>
void plot_samples(CanvasView canvas, const Line& ln, const SampleSequence& seq, std::int64_t first,
                  std::int64_t last) {
    if (last - first < FEWEST_BLOCKED && last < static_cast<std::int64_t>(seq.head.size()))
        return plot_few<C>(canvas, ln, seq.head.data(), first, last);
    std::int64_t span = SHORTEST_TESTED;
    for (std::int64_t n0 = first; n0 <= last;) {
        std::int64_t n1 = std::min(last, n0 + span - 1);
        if (n1 - n0 + 1 >= SHORTEST_TESTED && run_done<C>(canvas, ln, seq, n0, n1)) {
            n0 = n1 + 1;
            span = std::min(2 * span, LONGEST_TESTED);  // done here: likely done further on
            continue;
        }
        span = SHORTEST_TESTED;
        n1 = std::min(last, n0 + SHORTEST_TESTED - 1);
        for_sample_blocks(ln, seq, n0, n1, canvas.DX, [&](const Block& b, int count) {
            // A few samples cost less to plot than their box to read.
            Pixel from{b.px[0], b.py[0]}, to{b.px[count - 1], b.py[count - 1]};
            if (count < FEWEST_BOXED || !box_done<C>(canvas, from, to)) block_plot<C>(canvas, b, count);
        });
        n0 = n1 + 1;
    }
}

}  // namespace

// A row's bytes are compared eight at a time.
template <Colour C>
bool box_done(CanvasView canvas, Pixel a, Pixel b) {
    PLIX_ASSERT(on_canvas(canvas, a.x, a.y) && on_canvas(canvas, b.x, b.y));
    constexpr std::uint64_t done = C == Colour::black ? 0 : ~std::uint64_t{0};
    std::int64_t x0 = row_byte(std::min(a.x, b.x)), x1 = row_byte(std::max(a.x, b.x));
    std::int64_t y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    for (std::int64_t y = y0; y <= y1; ++y) {
        const std::uint8_t* row = canvas.bytes + y * canvas.DX;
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

template bool box_done<Colour::black>(CanvasView, Pixel, Pixel);
template bool box_done<Colour::white>(CanvasView, Pixel, Pixel);

bool line_between(float fx0, float fy0, float fx1, float fy1, double from, double to, float step,
                  RecentRuns& recent, Line& ln) {
    std::int32_t ldx = trunc_i32(static_cast<long double>(fx1) - fx0);
    std::int32_t ldy = trunc_i32(static_cast<long double>(fy1) - fy0);
    std::int64_t L = std::max(std::llabs(ldx), std::llabs(ldy));
    if (L == 0) return false;
    // L, the increments and kf, kt follow from the run, from, to and step
    // alone: a line of a run made before lends them.
    for (int i = 0; i < recent.count; ++i) {
        const Line& r = recent.line[i];
        if (r.ldx == ldx && r.ldy == ldy) {
            ln = r;
            ln.fx0 = fx0;
            ln.fy0 = fy0;
            return true;
        }
    }
    ln.fx0 = fx0;
    ln.fy0 = fy0;
    ln.ldx = ldx;
    ln.ldy = ldy;
    ln.L = L;
    ln.incx = static_cast<long double>(ldx) / ln.L;
    ln.incy = static_cast<long double>(ldy) / ln.L;
    ln.kf = trunc_i32(static_cast<long double>(ln.L) * from);
    ln.kt = trunc_i32(static_cast<long double>(ln.L) * to);
    ln.step = step;
    recent.line[recent.next] = ln;
    recent.next = (recent.next + 1) % RecentRuns::KEPT;
    recent.count = std::min(recent.count + 1, RecentRuns::KEPT);
    return true;
}

void plotted_samples(const Line& ln, const SampleSequence& seq, std::int64_t& lo,
                     std::int64_t& hi) {
    lo = samples_at_most(seq, ln.kf);
    hi = std::min(samples_below(seq, ln.kt), samples_at_most(seq, static_cast<long double>(ln.L))) - 1;
}

bool clip_line(const Line& ln, const SampleSequence& seq, bool x_axis, std::int32_t first,
               std::int32_t end, std::int64_t& lo, std::int64_t& hi) {
    float start = x_axis ? ln.fx0 : ln.fy0;
    double inc = x_axis ? ln.incx : ln.incy;
    auto at = [&](std::int64_t n) { return sample_along(ln, x_axis, sample_position(seq, n)); };
    // Where the line's position crosses a bound, as a sample index.
    auto near = [&](long double bound) {
        return samples_at_most(seq, (bound - start - SAMPLE_ROUNDING) / inc);
    };
    return clip_monotone(lo, hi, first, end, inc >= 0, at, near);
}

// Why samples_around is exact: with its u increment +-1, a line's position
// along u is start + 0.49 +- K, and the sample lands on pixel c only when
// that lies in [c, c + 1), or in (-1, 1) for pixel 0. The bounds on K take
// a thousandth more each way for the roundings of the sums, which stay far
// below that; a wider margin is always exact, it only takes in more samples.
void samples_around(const Line& ln, const SampleSequence& seq, bool x_axis, std::int64_t first,
                    std::int64_t last, std::int64_t& lo, std::int64_t& hi) {
    constexpr double MARGIN = 1e-3;
    double start = static_cast<double>(x_axis ? ln.fx0 : ln.fy0) + SAMPLE_ROUNDING;
    double u_lo = static_cast<double>(first == 0 ? -1 : first) - MARGIN;
    double u_hi = static_cast<double>(last) + 1 + MARGIN;
    bool rising = (x_axis ? ln.incx : ln.incy) > 0;
    double K_lo = rising ? u_lo - start : start - u_hi, K_hi = rising ? u_hi - start : start - u_lo;
    lo = std::max(lo, samples_below(seq, K_lo));
    hi = std::min(hi, samples_at_most(seq, K_hi) - 1);
}

template <Colour C>
void line_plain(CanvasView canvas, const Line& ln) {
    for (float K = 0; static_cast<long double>(K) <= ln.L;) {
        if (ln.kf < static_cast<long double>(K) && static_cast<long double>(K) < ln.kt)
        {
            Pixel p = pixel_of(ln, K);
            paint_pixel<C>(canvas, p.x, p.y);
        }
        float next = next_sample(K, ln.step);
        if (next == K) break;  // K stopped growing: every further sample repeats this one
        K = next;
    }
}

template <Colour C>
void samples_clipped(CanvasView canvas, Area area, bool inside, const Line& ln,
                     const SampleSequence& seq, std::int64_t lo, std::int64_t hi) {
    if (inside ? lo <= hi
               : clip_line(ln, seq, true, area.x_lo, area.x_hi, lo, hi) &&
                     clip_line(ln, seq, false, area.y_lo, area.y_hi, lo, hi))
        plot_samples<C>(canvas, ln, seq, lo, hi);
}

template <Colour C>
void line_clipped(CanvasView canvas, Area area, bool inside, const Line& ln) {
    const SampleSequence& seq = sample_sequence(ln.step);
    std::int64_t lo, hi;
    plotted_samples(ln, seq, lo, hi);
    samples_clipped<C>(canvas, area, inside, ln, seq, lo, hi);
}

template void line_plain<Colour::black>(CanvasView, const Line&);
template void line_plain<Colour::white>(CanvasView, const Line&);
template void line_clipped<Colour::black>(CanvasView, Area, bool, const Line&);
template void line_clipped<Colour::white>(CanvasView, Area, bool, const Line&);
template void samples_clipped<Colour::black>(CanvasView, Area, bool, const Line&, const SampleSequence&,
                                             std::int64_t, std::int64_t);
template void samples_clipped<Colour::white>(CanvasView, Area, bool, const Line&, const SampleSequence&,
                                             std::int64_t, std::int64_t);

// Compiled twice and chosen when the program loads: the AVX2 copy
// vectorizes four samples at a time; both give the same results, since the
// operations are the same IEEE ones.
__attribute__((target_clones("avx2", "default"))) void block_pixels(
    Block& b, const Line& ln, const float* K, int count, Slack slack_x, Slack slack_y,
    std::int32_t DX) {
    const double incx = ln.incx, incy = ln.incy, fx0 = ln.fx0, fy0 = ln.fy0;
    std::int32_t any = 0;
    for (int i = 0; i < count; ++i) {
        double vx = K[i] * incx + fx0 + SAMPLE_ROUNDING;
        double vy = K[i] * incy + fy0 + SAMPLE_ROUNDING;
        std::int32_t tx = static_cast<std::int32_t>(vx), ty = static_cast<std::int32_t>(vy);
        // Both tests, without a branch: the loop vectorizes.
        std::int32_t r = std::int32_t{near_integer(vx, tx, slack_x)} | std::int32_t{near_integer(vy, ty, slack_y)};
        b.px[i] = tx;
        b.py[i] = ty;
        b.byte[i] = pixel_byte(DX, tx, ty);
        b.bit[i] = pixel_bit(tx);
        b.risky[i] = r;
        any |= r;
    }
    if (any) {
        for (int i = 0; i < count; ++i)
            if (b.risky[i]) place(b, i, pixel_of(ln, K[i]), DX);
    }
}

}  // namespace plix
