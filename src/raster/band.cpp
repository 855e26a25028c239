#include "raster/band.hpp"

#include <algorithm>
#include <cmath>

#include "raster/check.hpp"
#include "raster/clip.hpp"
#include "raster/exact.hpp"
#include "raster/per_thread.hpp"

namespace plix {

namespace {

// Fewer lines are drawn one by one: filling would save little.
constexpr std::size_t FEWEST_FILLED = 4;
// Successive sample positions lie at most this far apart while K < 2^22:
// a float's spacing there is at most 2^-2, and 0.2 rounds to no more than
// that. A band whose samples all lie in the table of first positions takes
// the table's largest step instead (SampleSequence::head_step, some 0.2006).
// A larger value is always safe (it only fills less).
constexpr double LARGEST_STEP = 0.25;
// K runs at most one step past L.
static_assert(BAND_LONGEST_LINE + 1 < (std::int64_t{1} << 22),
              "a band's positions must stay where LARGEST_STEP bounds the step");
// Covers the rounding of the positions compared, all far below 2^22, and
// held in doubles (2^-30 of a pixel at most). A larger margin is always
// exact: lines must lie closer to be filled, and more of them are taken as
// bounding the band.
constexpr double ROUNDING_MARGIN = 1e-6;

// Along one axis, u, a line advances a whole pixel per unit of K (its
// increment there is +-1); w is the other axis. "Column" below means a
// pixel position along u, whichever axis that is.
bool u_is_x(const Line& ln) { return std::fabs(ln.incx) == 1; }

// A line seen across the band: w = across + slope * u at every sample.
struct Track {
    const Line* ln;
    double slope;   // dw/du, at most 1 in size
    double across;
    std::int64_t lo, hi;  // the samples it plots
    std::int64_t first, last;  // the columns it crosses whole
    // Its w at the centre of the band's first, middle and last column.
    double at[3];
    // Of a run drawn by its end columns (draw_ends): the columns just
    // before its first whole column and after its last, in its direction,
    // and the edges of each its samples there come near (Touch).
    std::int64_t lead_column, trail_column;
    unsigned lead_touch, trail_touch;

    double half_spread() const { return std::fabs(slope) / 2; }
    double at_column(std::int64_t c) const { return across + slope * (static_cast<double>(c) + 0.5); }
};

enum Where { FIRST, MIDDLE, LAST };

// A run of tracks next to each other, b.tracks[begin .. end - 1]; the
// columns all of them cross whole, and those any of them does.
struct Run {
    std::size_t begin, end;
    std::int64_t first, last;
    std::int64_t any_first, any_last;
    std::size_t size() const { return end - begin; }
};

// The lines sharing one u axis that cross a column whole, in runs that each
// cover their columns without a gap, and the lines that cross none; the
// lines of a run that can hold its lowest and its highest pixels. Kept from
// band to band on each thread, so that a short band allocates nothing.
struct Band {
    bool ux;
    const SampleSequence* seq;  // every line of a stroke has the same step
    std::vector<Track> tracks;
    std::int64_t middle;             // the column of the tracks' at[MIDDLE]
    double least_slope, most_slope;  // of the tracks
    double steepest;                 // the largest |slope|
    double step;                     // the largest step between its tracks' successive samples
    std::vector<Run> runs;
    std::vector<const Line*> loose;
    std::vector<const Track*> lows, highs;
    std::vector<std::int32_t> low, high;  // per column
};

// Lines of one length plot the same samples, and a band's lines have one or
// two lengths: the samples of the last two lengths are kept, with the
// positions just outside them.
struct PlottedSamples {
    std::int64_t L = -1, lo = 0, hi = -1;
    float before = 0, after = 0;  // K of samples lo - 1 (0 for none) and hi + 1
};
using RecentLengths = PlottedSamples[2];

const PlottedSamples& plotted_by_length(RecentLengths& recent, const Line& ln,
                                        const SampleSequence& seq) {
    for (const PlottedSamples& p : recent)
        if (p.L == ln.L) return p;
    recent[1] = recent[0];
    PlottedSamples& p = recent[0];
    p.L = ln.L;
    plotted_samples(ln, seq, p.lo, p.hi);
    if (p.lo <= p.hi) {
        p.before = sample_position(seq, p.lo > 0 ? p.lo - 1 : 0);
        p.after = sample_position(seq, p.hi + 1);
    }
    return p;
}

// The columns, from 1 up, in which the line plots every sample that falls
// in them and has samples on both sides beyond them.
void cross_whole(const Line& ln, bool ux, const PlottedSamples& p, std::int64_t& first,
                 std::int64_t& last) {
    // Sample 0 has none before it: its column does not count.
    Slack slack = line_slack(ln, ux, p.after);
    std::int64_t before = pixel_along(ln, ux, p.before, slack);
    std::int64_t after = pixel_along(ln, ux, p.after, slack);
    bool rising = (ux ? ln.incx : ln.incy) > 0;
    first = std::max<std::int64_t>(1, (rising ? before : after) + 1);
    last = (rising ? after : before) - 1;
}

// Two lines cover pixels that touch or overlap in every column both cross
// whole while their positions there differ by at most this much.
double touching_distance(const Track& a, const Track& b, double step) {
    return 1 + (std::fabs(a.slope) + std::fabs(b.slope)) * (0.5 - step) - ROUNDING_MARGIN;
}

// Orders the tracks by their w at the middle column. The lines come in the
// order of their offsets, so the tracks mostly are in order already, or in
// the reverse order.
void sort_tracks(std::vector<Track>& tracks) {
    auto below = [](const Track& s, const Track& t) { return s.at[MIDDLE] < t.at[MIDDLE]; };
    if (std::is_sorted(tracks.begin(), tracks.end(), below)) return;
    std::reverse(tracks.begin(), tracks.end());
    if (!std::is_sorted(tracks.begin(), tracks.end(), below)) std::sort(tracks.begin(), tracks.end(), below);
}

// Sets up the band: its runs, and the lines that cross no column whole (a
// line that plots no sample is left out). Why the fill of a run is exact,
// in a column c >= 1, from the lines of the run that cross it whole (pixel
// 0 is left out, since it takes two units of position):
// - A line's samples in c have u-values in [c, c + 1), the lowest and the
//   highest within a step (Band::step) of the edges. w moves monotonically, by
//   less than a pixel a sample, so the line covers every pixel from its
//   lowest w in c to its highest. With `at` its w at u = c + 1/2, the lowest
//   lies in [at - |slope| / 2, at - |slope| / 2 + |slope| step), the highest
//   likewise below at + |slope| / 2.
// - So two lines whose `at` differ by at most touching_distance cover pixels
//   that touch or overlap in c. That difference is linear in c: checked at
//   the first and last column any line crosses whole, it holds in between.
//   If it holds for each two lines next to each other in one order, those
//   of them that cross c whole and come one after another in that order
//   cover every pixel from their lowest in c to their highest: a run does,
//   in the columns all its lines cross whole, and a stretch of it does in
//   the columns some of them cross (where the lines start and end). Where
//   the lines have several lengths and slopes, they part by up to a pixel
//   along a long band, and an outer line may stray from the others: it
//   starts a run of its own.
void set_up_band(const Line* begin, const Line* end, bool ux, Band& b) {
    // A thread's band is kept from stroke to stroke for its memory only:
    // everything read later is set here, or per run and per stretch.
    b.ux = ux;
    b.seq = &sample_sequence(begin->step);
    b.tracks.clear();
    b.runs.clear();
    b.loose.clear();
    std::int64_t any_first = INT64_MAX, any_last = INT64_MIN, last_sample = 0;
    RecentLengths recent;
    for (const Line* p = begin; p != end; ++p) {
        const PlottedSamples& plotted = plotted_by_length(recent, *p, *b.seq);
        if (plotted.lo > plotted.hi) continue;
        // Built in place: a copy assembled field by field stalls the loads
        // that move it.
        Track& t = b.tracks.emplace_back();
        t.ln = p;
        t.slope = p->incx * p->incy;  // the u increment is +-1
        t.lo = plotted.lo;
        t.hi = plotted.hi;
        // At K = 0 the positions are the start's, plus 0.49.
        double u0 = static_cast<double>(ux ? p->fx0 : p->fy0) + SAMPLE_ROUNDING;
        double w0 = static_cast<double>(ux ? p->fy0 : p->fx0) + SAMPLE_ROUNDING;
        t.across = w0 - t.slope * u0;
        cross_whole(*p, ux, plotted, t.first, t.last);
        if (t.first > t.last) {
            b.tracks.pop_back();
            b.loose.push_back(p);
            continue;
        }
        any_first = std::min(any_first, t.first);
        any_last = std::max(any_last, t.last);
        last_sample = std::max(last_sample, t.hi);
    }
    if (b.tracks.empty()) return;
    b.step = last_sample < static_cast<std::int64_t>(b.seq->head.size()) ? b.seq->head_step : LARGEST_STEP;
    std::int64_t columns[3] = {any_first, any_first + (any_last - any_first) / 2, any_last};
    b.middle = columns[MIDDLE];
    b.least_slope = INFINITY;
    b.most_slope = -INFINITY;
    for (Track& t : b.tracks) {
        for (int i = 0; i < 3; ++i) t.at[i] = t.at_column(columns[i]);
        b.least_slope = std::min(b.least_slope, t.slope);
        b.most_slope = std::max(b.most_slope, t.slope);
    }
    b.steepest = std::max(std::fabs(b.least_slope), std::fabs(b.most_slope));
    sort_tracks(b.tracks);
    auto extend_run = [&](Run& r, const Track& t) {
        r.first = std::max(r.first, t.first);
        r.last = std::min(r.last, t.last);
        r.any_first = std::min(r.any_first, t.first);
        r.any_last = std::max(r.any_last, t.last);
    };
    const Run fresh = {0, 0, INT64_MIN, INT64_MAX, INT64_MAX, INT64_MIN};
    b.runs.push_back(fresh);
    for (std::size_t i = 0; i < b.tracks.size(); ++i) {
        const Track& t = b.tracks[i];
        if (i > 0) {
            const Track& s = b.tracks[i - 1];
            double reach = touching_distance(s, t, b.step);
            if (std::fabs(t.at[FIRST] - s.at[FIRST]) > reach || std::fabs(t.at[LAST] - s.at[LAST]) > reach) {
                b.runs.push_back(fresh);
                b.runs.back().begin = i;
            }
        }
        b.runs.back().end = i + 1;
        extend_run(b.runs.back(), t);
    }
}

// The least w a line can reach in column c (Lowest), or the greatest
// negated: the smaller, the nearer the line lies to that edge of the band.
template <bool Lowest>
double inward(const Track& t, std::int64_t c) {
    double at = t.at_column(c);
    return Lowest ? at - t.half_spread() : -(at + t.half_spread());
}

// A bound below inward<Lowest>(t, c) for every line of the band, from its
// w at the middle column alone: at_column(c) and at[MIDDLE] differ by
// slope * (c - middle), which lies between the band's least and most slope
// times that, give or take the roundings (far below ROUNDING_MARGIN). The
// bound is least_inward(t, inward_offset(b, c)).
template <bool Lowest>
double inward_offset(const Band& b, std::int64_t c) {
    double d = static_cast<double>(c - b.middle);
    double drift = Lowest ? std::min(b.least_slope * d, b.most_slope * d) : -std::max(b.least_slope * d, b.most_slope * d);
    return drift - b.steepest / 2 - ROUNDING_MARGIN;
}

template <bool Lowest>
double least_inward(const Track& t, double offset) {
    return (Lowest ? t.at[MIDDLE] : -t.at[MIDDLE]) + offset;
}

// The k-th of the lines begin .. end - 1 from the edge of the band inward:
// from the first for the lowest edge, from the last for the highest. The
// lines are in the order of their at[MIDDLE], so that way the bound above
// never falls.
template <bool Lowest>
const Track& from_edge(const Track* begin, const Track* end, std::ptrdiff_t k) {
    return Lowest ? begin[k] : end[-1 - k];
}

// How far inward the line nearest the edge at c0, c1 or between reaches at
// c0 and at c1, and the step's worth by which another line must stay
// beyond it to be ruled out.
struct Anchor {
    double at_c0, at_c1, margin;
};

// Whether line `t` can hold the run's lowest pixel (Lowest) or highest in
// some column of c0 .. c1: not when another line stays lower (higher) than
// `t` can reach, by more than a step's worth, at both c0 and c1, and so in
// between. Compared with the lines lowest (highest) at c0, c1 and between.
template <bool Lowest>
bool may_bound(const Track& t, const Anchor* anchors, std::int64_t c0, std::int64_t c1) {
    double t0 = inward<Lowest>(t, c0), t1 = inward<Lowest>(t, c1);
    for (int i = 0; i < 3; ++i) {
        const Anchor& e = anchors[i];
        if (t0 - e.at_c0 > e.margin && t1 - e.at_c1 > e.margin) return false;
    }
    return true;
}

// The lines of the run that can hold its lowest (highest) pixel in some
// column of c0 .. c1. Taken from the edge inward: once a line's bound
// (least_inward) lies beyond the nearest yet found at each of the three
// columns, no further line is nearer; once it rules a line out against an
// anchor at c0 and at c1, it rules out every further line too.
template <bool Lowest>
void bounding_tracks(const Band& b, Run run, std::int64_t c0, std::int64_t c1,
                     std::vector<const Track*>& out) {
    const Track *begin = b.tracks.data() + run.begin, *end = b.tracks.data() + run.end;
    auto count = static_cast<std::ptrdiff_t>(run.size());
    const Track* nearest[3] = {begin, begin, begin};
    const std::int64_t columns[3] = {c0, c0 + (c1 - c0) / 2, c1};
    double least[3] = {INFINITY, INFINITY, INFINITY}, offset[3];
    for (int i = 0; i < 3; ++i) offset[i] = inward_offset<Lowest>(b, columns[i]);
    for (std::ptrdiff_t k = 0; k < count; ++k) {
        const Track& t = from_edge<Lowest>(begin, end, k);
        bool may_be_nearer = false;
        for (int i = 0; i < 3; ++i) may_be_nearer = may_be_nearer || least_inward<Lowest>(t, offset[i]) < least[i];
        if (!may_be_nearer) break;
        for (int i = 0; i < 3; ++i) {
            double v = inward<Lowest>(t, columns[i]);
            if (v < least[i]) {
                least[i] = v;
                nearest[i] = &t;
            }
        }
    }
    // The same values may_bound would find for each line, found once.
    Anchor anchors[3];
    for (int i = 0; i < 3; ++i) {
        const Track& e = *nearest[i];
        double margin = b.step * std::fabs(e.slope) + ROUNDING_MARGIN;
        anchors[i] = {inward<Lowest>(e, c0), inward<Lowest>(e, c1), margin};
    }
    auto ruled_out_from_here = [&](const Track& t) {
        double t0 = least_inward<Lowest>(t, offset[0]), t1 = least_inward<Lowest>(t, offset[2]);
        for (const Anchor& e : anchors)
            if (t0 - e.at_c0 > e.margin && t1 - e.at_c1 > e.margin) return true;
        return false;
    };
    out.clear();
    for (std::ptrdiff_t k = 0; k < count; ++k) {
        const Track& t = from_edge<Lowest>(begin, end, k);
        if (ruled_out_from_here(t)) break;
        if (may_bound<Lowest>(t, anchors, c0, c1)) out.push_back(&t);
    }
}

// The integers c in [lo, hi] with a < m c < b, give or take one.
void narrow_linear(long double m, long double a, long double b, std::int64_t& lo,
                   std::int64_t& hi) {
    if (m == 0) {
        if (!(a < 0 && 0 < b)) hi = lo - 1;
        return;
    }
    long double c0 = a / m, c1 = b / m;
    if (m < 0) std::swap(c0, c1);
    std::int64_t from = index_near(std::floor(c0), lo, hi), to = index_near(std::ceil(c1), lo, hi);
    lo = from;
    hi = to;
}

struct Span {
    std::int32_t u_lo, u_hi;  // of the area, end excluded
    std::int32_t w_lo, w_hi;
};

Span span_of(Area a, bool ux) {
    return ux ? Span{a.x_lo, a.x_hi, a.y_lo, a.y_hi} : Span{a.y_lo, a.y_hi, a.x_lo, a.x_hi};
}

// Whether any sample of line t can fall in the span: its w lies on the
// line w = across + slope * u, for u in the span's columns give or take one.
bool may_meet(const Track& t, Span s) {
    if (s.u_lo >= s.u_hi) return false;
    long double w0 = t.across + t.slope * (s.u_lo - 1.0L), w1 = t.across + t.slope * (s.u_hi + 1.0L);
    // A sample's pixel truncates its w (the 0.49 included) and so lies within
    // one of it; the margins add a pixel for the rounding of `across` and
    // `slope`. Wider margins are always exact: they only draw more lines.
    return std::max(w0, w1) > s.w_lo - 2 && std::min(w0, w1) < s.w_hi + 1;
}

// Widens [from, to] to take in the columns of [first, last] where line t's
// lowest pixel may lie below the area's top (Lowest), or its highest pixel
// above the area's bottom.
template <bool Lowest>
void add_reaching(const Track& t, Span s, std::int64_t first, std::int64_t last,
                  std::int64_t& from, std::int64_t& to) {
    constexpr long double BEYOND = 1e30L;
    long double a = -BEYOND, b = BEYOND;
    // Half a column of slope, the truncation and the rounding: a larger spread
    // is always exact, it only takes in more columns.
    long double spread = std::fabs(t.slope) / 2 + 0.5L + 2;
    if (Lowest)
        b = s.w_hi + spread - t.across - t.slope / 2;
    else
        a = s.w_lo - spread - t.across - t.slope / 2;
    std::int64_t lo = first, hi = last;
    narrow_linear(t.slope, a, b, lo, hi);
    if (lo > hi) return;
    from = std::min(from, lo);
    to = std::max(to, hi);
}

// About how many samples a column holds: per_K, rounded (it lies just
// below a whole number).
std::int64_t samples_a_column(const SampleSequence& seq) { return std::llround(seq.per_K); }

// A line's way along u through the table of first positions K, column
// by column: from a column's first sample to the first beyond it.
struct ColumnWalk {
    const Line* ln;
    const float* K;
    std::int64_t hi;  // its last sample
    bool ux, rising;
    Slack slack;      // of its u
    double start_u;   // its u at K = 0: start + 0.49
    std::int64_t per_column;
};

// The walk of a line of the band whose samples up to `hi` lie in the table.
ColumnWalk column_walk(const Band& b, const Line& ln, std::int64_t hi) {
    const float* K = b.seq->head.data();
    bool rising = (b.ux ? ln.incx : ln.incy) > 0;
    double start_u = static_cast<double>(b.ux ? ln.fx0 : ln.fy0) + SAMPLE_ROUNDING;
    return {&ln, K, hi, b.ux, rising, line_slack(ln, b.ux, K[hi]), start_u, samples_a_column(*b.seq)};
}

// Where the line's u leaves column c >= 1, as a position K: its samples
// below the boundary lie in c or before it, those at or above it beyond.
// A sample's u is start + 0.49 +- K, formed in extended precision with a
// single rounding far below 2^-40, and it leaves c at c + 1 rising, below
// c falling (a pixel >= 1 spans one unit of position). So the boundary is
// c + 1 - (start + 0.49) rising and (start + 0.49) - c falling, here formed
// in double: within 2^-30 of the exact one, far inside ROUNDING_MARGIN.
double column_boundary(const ColumnWalk& cw, std::int32_t c) {
    return cw.rising ? static_cast<double>(c) + 1 - cw.start_u : cw.start_u - static_cast<double>(c);
}

// The first sample beyond column c, from its first one, by evaluating u
// from a guess on: a sample moves u by less than a pixel, so the column's
// samples come one after another.
[[gnu::cold]] std::int64_t first_beyond_evaluated(const ColumnWalk& cw, std::int64_t start,
                                                  std::int32_t c, std::int64_t guess) {
    auto in_column = [&](std::int64_t n) { return n <= cw.hi && pixel_along(*cw.ln, cw.ux, cw.K[n], cw.slack) == c; };
    std::int64_t end = guess;
    if (in_column(end)) {
        do ++end;
        while (in_column(end));
    } else {
        while (end - 1 > start && !in_column(end - 1)) --end;
    }
    return end;
}

// The same, most often from the positions K alone: where the samples a
// column usually holds end just below its boundary, and the next lies at
// or above it, each clear of it by ROUNDING_MARGIN.
std::int64_t first_beyond(const ColumnWalk& cw, std::int64_t start, std::int32_t c) {
    PLIX_ASSERT(pixel_along(*cw.ln, cw.ux, cw.K[start], cw.slack) == c);
    std::int64_t guess = std::min(start + cw.per_column, cw.hi + 1);
    if (c >= 1 && guess <= cw.hi) {
        double boundary = column_boundary(cw, c);
        if (cw.K[guess - 1] < boundary - ROUNDING_MARGIN && cw.K[guess] >= boundary + ROUNDING_MARGIN) return guess;
    }
    return first_beyond_evaluated(cw, start, c, guess);
}

// Lowers ends[u - first] (Lowest) or raises it to the w of every sample of
// the line in columns first .. last. w moves one way along the line, so
// the lowest (highest) pixel of the samples in a column is that of the
// column's first sample or of its last: only that one's w is evaluated.
// Within the table of first positions the columns are walked one by one
// (ColumnWalk); beyond it, every sample is evaluated.
template <bool Lowest>
void extend(const Band& b, const Track& t, std::int64_t first, std::int64_t last,
            std::int32_t* ends) {
    std::int64_t lo = t.lo, hi = t.hi;
    samples_around(*t.ln, *b.seq, b.ux, first, last, lo, hi);
    if (lo > hi) return;
    const Line& ln = *t.ln;
    if (hi < static_cast<std::int64_t>(b.seq->head.size())) {
        const float* K = b.seq->head.data();
        bool ux = b.ux;
        ColumnWalk cw = column_walk(b, ln, hi);
        double inc_w = ux ? ln.incy : ln.incx;
        bool take_first = Lowest == (inc_w >= 0);
        Slack slack_w = line_slack(ln, !ux, K[hi]);
        // A sample moves u by a step, less than a pixel: each column after
        // the first is the one next to the column before.
        std::int32_t next = cw.rising ? 1 : -1;
        std::int32_t column = pixel_along(ln, ux, K[lo], cw.slack);
        for (std::int64_t start = lo; start <= hi; column += next) {  // the first sample of a column
            std::int64_t end = first_beyond(cw, start, column);
            if (column >= first && column <= last) {  // samples_around takes in a few more
                std::int32_t w = pixel_along(ln, !ux, K[take_first ? start : end - 1], slack_w);
                std::int32_t& e = ends[static_cast<std::size_t>(column - first)];
                e = Lowest ? std::min(e, w) : std::max(e, w);
            }
            start = end;
        }
        return;
    }
    for_sample_blocks(*t.ln, *b.seq, lo, hi, 0, [&](const Block& blk, int count) {
        const std::int32_t* u = b.ux ? blk.px : blk.py;
        const std::int32_t* w = b.ux ? blk.py : blk.px;
        for (int i = 0; i < count; ++i) {
            if (u[i] < first || u[i] > last) continue;  // samples_around takes in a few more
            std::int32_t& e = ends[static_cast<std::size_t>(u[i] - first)];
            e = Lowest ? std::min(e, w[i]) : std::max(e, w[i]);
        }
    });
}

template <Colour C>
void set_column(CanvasView canvas, std::int32_t x, std::int32_t y0,
                std::int32_t y1) {
    std::uint8_t bit = pixel_bit(x);
    PLIX_ASSERT(y0 <= y1 && on_canvas(canvas, x, y0) && on_canvas(canvas, x, y1));
    std::uint8_t* p = canvas.bytes + pixel_byte(canvas.DX, x, y0);
    for (std::int32_t y = y0; y <= y1; ++y, p += canvas.DX) paint_bits<C>(*p, bit);
}

template <Colour C>
void set_across(CanvasView canvas, bool ux, std::int32_t u, std::int32_t w0,
                std::int32_t w1) {
    if (ux)
        set_column<C>(canvas, u, w0, w1);
    else
        paint_row<C>(canvas, u, w0, w1);
}

// Rows a group of columns sharing a byte spans at most, for the masks of
// paint_columns; a taller group is set column by column.
constexpr std::int32_t MASKED_ROWS = 64;

// Sets, in the columns x = c0 + i of the span, the pixels of rows low[i] ..
// high[i] within it. The (up to) eight columns of one byte are set
// together, each byte of a row written once with the bits of all of them,
// instead of once for each column: a slanted band's columns share their
// bytes.
template <Colour C>
void paint_columns(CanvasView canvas, Span s, std::int64_t c0, const std::int32_t* low,
                   const std::int32_t* high, std::size_t columns) {
    for (std::size_t i = 0; i < columns;) {
        auto x = static_cast<std::int32_t>(c0 + static_cast<std::int64_t>(i));
        std::size_t n = std::min<std::size_t>(columns - i, static_cast<std::size_t>(8 - (x & 7)));
        std::int32_t w0[8], w1[8];
        std::int32_t top = INT32_MAX, bottom = INT32_MIN;
        for (std::size_t k = 0; k < n; ++k) {
            w0[k] = std::max(low[i + k], s.w_lo);
            w1[k] = std::min(high[i + k], s.w_hi - 1);
            if (w0[k] > w1[k]) continue;
            top = std::min(top, w0[k]);
            bottom = std::max(bottom, w1[k]);
        }
        if (top <= bottom && std::int64_t{bottom} - top < MASKED_ROWS) {
            // Each column's bit toggled where its rows begin and just past
            // where they end: the running exclusive or of the toggles, row
            // by row, holds the bits of the columns that cover that row.
            std::uint8_t toggles[MASKED_ROWS + 1] = {};
            for (std::size_t k = 0; k < n; ++k) {
                if (w0[k] > w1[k]) continue;
                std::uint8_t bit = pixel_bit(x + static_cast<std::int32_t>(k));
                toggles[w0[k] - top] ^= bit;
                toggles[w1[k] + 1 - top] ^= bit;
            }
            PLIX_ASSERT(on_canvas(canvas, x, top) && on_canvas(canvas, x, bottom));
            std::uint8_t* p = canvas.bytes + pixel_byte(canvas.DX, x, top);
            std::uint8_t mask = 0;
            for (std::int32_t y = top; y <= bottom; ++y, p += canvas.DX) paint_bits<C>(*p, mask ^= toggles[y - top]);
        } else if (top <= bottom) {
            for (std::size_t k = 0; k < n; ++k)
                if (w0[k] <= w1[k]) set_column<C>(canvas, x + static_cast<std::int32_t>(k), w0[k], w1[k]);
        }
        i += n;
    }
}

// Sets, in every column of the area the run's lines all cross whole, the
// pixels from the run's lowest to its highest, as found from the lines that
// can bound it.
template <Colour C>
void fill_run(CanvasView canvas, Span s, bool inside, Band& b, Run run) {
    std::int64_t from = std::max<std::int64_t>(run.first, s.u_lo);
    std::int64_t to = std::min<std::int64_t>(run.last, std::int64_t{s.u_hi} - 1);
    if (from > to) return;
    std::vector<const Track*>&lows = b.lows, &highs = b.highs;
    bounding_tracks<true>(b, run, from, to, lows);
    bounding_tracks<false>(b, run, from, to, highs);
    if (!inside) {
        // Only columns where the lowest line may pass below the area's top and
        // the highest above its bottom.
        std::int64_t below_from = INT64_MAX, below_to = INT64_MIN, above_from = INT64_MAX, above_to = INT64_MIN;
        for (const Track* t : lows) add_reaching<true>(*t, s, from, to, below_from, below_to);
        for (const Track* t : highs) add_reaching<false>(*t, s, from, to, above_from, above_to);
        from = std::max(below_from, above_from);
        to = std::min(below_to, above_to);
    }
    // A stretch of columns at a time, so that a band a million pixels long
    // needs no more memory than a short one. Its ends are seams that carry
    // nothing: a column's lowest and highest pixel come from that column's
    // own samples, found afresh in each stretch.
    constexpr std::int64_t STRETCH = 1024;
    std::vector<std::int32_t>&low = b.low, &high = b.high;
    for (std::int64_t c0 = from; c0 <= to; c0 += STRETCH) {
        std::int64_t c1 = std::min(to, c0 + STRETCH - 1);
        auto columns = static_cast<std::size_t>(c1 - c0 + 1);
        low.assign(columns, INT32_MAX);
        high.assign(columns, INT32_MIN);
        for (const Track* t : lows) extend<true>(b, *t, c0, c1, low.data());
        for (const Track* t : highs) extend<false>(b, *t, c0, c1, high.data());
        if (b.ux) {
            paint_columns<C>(canvas, s, c0, low.data(), high.data(), columns);
            continue;
        }
        for (std::size_t i = 0; i < columns; ++i) {
            std::int32_t w0 = std::max(low[i], s.w_lo), w1 = std::min(high[i], s.w_hi - 1);
            if (w0 <= w1) paint_row<C>(canvas, static_cast<std::int32_t>(c0 + static_cast<std::int64_t>(i)), w0, w1);
        }
    }
}

// A sample index near the first at which the line, within the table of
// first positions, reaches column c in its direction: the positions K step
// about 1 / per_K apart, from a u of start + 0.49 at K = 0. A guess only.
std::int64_t index_near_column(const Band& b, const Line& ln, std::int64_t c, std::int64_t lo,
                               std::int64_t hi) {
    double start = static_cast<double>(b.ux ? ln.fx0 : ln.fy0) + SAMPLE_ROUNDING;
    bool rising = (b.ux ? ln.incx : ln.incy) > 0;
    double K_edge = rising ? static_cast<double>(c) - start : start - static_cast<double>(c + 1);
    return K_edge > 0 ? std::clamp(index_near_position(*b.seq, K_edge), lo, hi) : lo;
}

// Lowers `edge` (Lowest) or raises it to the w of the line's samples in
// column c, which it crosses whole. Within the table of first positions the
// column's first sample lies near (c - start) / step along the line: found
// from there with a u or two, then, walking the column, its last one.
template <bool Lowest>
void edge_of_line(const Band& b, const Track& t, std::int64_t c, std::int32_t& edge) {
    PLIX_ASSERT(c >= t.first && c <= t.last);
    const Line& ln = *t.ln;
    if (t.hi >= static_cast<std::int64_t>(b.seq->head.size())) return extend<Lowest>(b, t, c, c, &edge);
    const float* K = b.seq->head.data();
    bool ux = b.ux;
    double inc_w = ux ? ln.incy : ln.incx;
    ColumnWalk cw = column_walk(b, ln, t.hi);
    Slack slack_w = line_slack(ln, !ux, K[t.hi]);
    auto column = [&](std::int64_t n) { return pixel_along(ln, ux, K[n], cw.slack); };
    // Before column c in the line's direction, or in it.
    auto reached = [&](std::int64_t n) { return cw.rising ? column(n) >= c : column(n) <= c; };
    std::int64_t n = index_near_column(b, ln, c, t.lo, t.hi);
    while (n > t.lo && reached(n - 1)) --n;
    while (!reached(n)) ++n;  // the line crosses c whole: a sample lies in it
    // The edge lies at the column's first sample or at its last, the one
    // before the first beyond it.
    if (Lowest != (inc_w >= 0)) n = first_beyond(cw, n, static_cast<std::int32_t>(c)) - 1;
    std::int32_t w = pixel_along(ln, !ux, K[n], slack_w);
    edge = Lowest ? std::min(edge, w) : std::max(edge, w);
}

// The lowest pixel (Lowest) or the highest that lines begin .. end - 1, all
// crossing column c whole, reach there: the line nearest that edge at c,
// and those that lie within a step of it (may_bound, at one column), are
// evaluated. The lines are in the order of their w at the middle column, so
// a line's w at c is bounded from that and the band's slopes: from the edge
// inward, once that bound lies beyond the nearest line found by more than a
// step, no further line can hold the edge.
template <bool Lowest>
std::int32_t edge_in_column(const Band& b, const Track* begin, const Track* end, std::int64_t c) {
    double offset = inward_offset<Lowest>(b, c);
    double widest = b.step * b.steepest + ROUNDING_MARGIN;
    auto count = static_cast<std::ptrdiff_t>(end - begin);
    const Track* e = &from_edge<Lowest>(begin, end, 0);
    double nearest = inward<Lowest>(*e, c);
    std::ptrdiff_t seen = 0;
    for (; seen < count; ++seen) {
        const Track& t = from_edge<Lowest>(begin, end, seen);
        if (least_inward<Lowest>(t, offset) > nearest + widest) break;
        double v = inward<Lowest>(t, c);
        if (v < nearest) {
            nearest = v;
            e = &t;
        }
    }
    double limit = nearest + b.step * std::fabs(e->slope) + ROUNDING_MARGIN;
    std::int32_t edge = Lowest ? INT32_MAX : INT32_MIN;
    for (std::ptrdiff_t k = 0; k < seen; ++k) {
        const Track& t = from_edge<Lowest>(begin, end, k);
        if (inward<Lowest>(t, c) <= limit) edge_of_line<Lowest>(b, t, c, edge);
    }
    return edge;
}

// Sets, in a column c of the area where only some of the run's lines cross
// whole, the pixels of each stretch of them that come one after another.
template <Colour C>
void fill_partly(CanvasView canvas, Span s, const Band& b, Run run, std::int64_t c) {
    const Track* t = b.tracks.data() + run.begin;
    const Track* end = b.tracks.data() + run.end;
    auto crosses = [c](const Track& k) { return k.first <= c && c <= k.last; };
    while (t != end) {
        if (!crosses(*t)) {
            ++t;
            continue;
        }
        const Track* from = t;
        while (t != end && crosses(*t)) ++t;
        std::int32_t w0 = std::max(edge_in_column<true>(b, from, t, c), s.w_lo);
        std::int32_t w1 = std::min(edge_in_column<false>(b, from, t, c), s.w_hi - 1);
        if (w0 <= w1) set_across<C>(canvas, b.ux, static_cast<std::int32_t>(c), w0, w1);
    }
}

// Draws a line's samples in the columns of `ends`, and perhaps a few more
// (samples_around): every one is a sample the line plots, so taking in more
// is exact.
template <Colour C>
void draw_end(CanvasView canvas, Area area, bool inside, const Track& t, bool ux,
              const SampleSequence& seq, Span ends) {
    if (ends.u_lo >= ends.u_hi || (!inside && !may_meet(t, ends))) return;
    std::int64_t lo = t.lo, hi = t.hi;
    samples_around(*t.ln, seq, ux, ends.u_lo, ends.u_hi - 1, lo, hi);
    samples_clipped<C>(canvas, area, inside, *t.ln, seq, lo, hi);
}

// Lines of a run that lie within the table of first positions and all on
// the canvas are drawn in the columns where some of them start or end (the
// run's end columns) column by column, as the band is, rather than line by
// line. Why that is exact, in an end column c >= 1:
// - A line's samples in c cover every pixel from the lowest w among them
//   to the highest (w moves one way, by less than a pixel a sample). A line
//   that crosses c whole has samples within a step (Band::step) of both
//   edges of c; one that starts in c (its lead column) has its last sample
//   there within a step of the edge it leaves by, one that ends in c (its
//   trail column) its first within a step of the edge it enters by.
// - Two lines next to each other in the run's order that touch the same
//   edge have samples there whose w differ by less than the `at` of the two
//   at c differ, plus half the difference of their slopes and a step's
//   worth of the larger slope (joining_spread, taken for the whole band):
//   below one pixel, their pixels there touch or overlap. So the lines of c
//   that come one after another, each two next to each other so joined,
//   cover every pixel from their lowest to their highest. A stretch cut
//   where it need not be is always exact: each part is filled on its own.
// - Those ends are found from the few lines least_inward cannot rule out,
//   from the edge of the band inward: a line's samples in c lie within
//   at(c) -+ |slope| / 2 whether it crosses c whole or not.
// Column 0, which takes two units of position, is never an end column
// there: a stroke whose reach lies on the canvas keeps its samples a few
// pixels off the canvas's edges (the margin of its reach). In an area that
// cuts the band, each end column's pixels are those of the whole canvas
// that lie in the area.
enum Touch : unsigned { TOUCHES_NONE = 0, TOUCHES_LOW = 1, TOUCHES_HIGH = 2, TOUCHES_BOTH = 3 };

// The edges of column c whose neighbourhood a line's samples in c reach.
unsigned touching(const Track& t, std::int64_t c) {
    if (t.first <= c && c <= t.last) return TOUCHES_BOTH;
    if (c == t.lead_column) return t.lead_touch;
    if (c == t.trail_column) return t.trail_touch;
    return TOUCHES_NONE;
}

// What two lines of the band near the same edge of a column may lie
// apart by, beyond the difference of their `at` there.
double joining_spread(const Band& b) {
    return (b.most_slope - b.least_slope) / 2 + b.step * b.steepest + ROUNDING_MARGIN;
}

// Whether the pixels of two lines next to each other, which touch the
// edges touch_s and touch_t of a column and whose `at` there are at_s and
// at_t, touch or overlap.
bool joined(unsigned touch_s, double at_s, unsigned touch_t, double at_t, double spread) {
    return (touch_s & touch_t) != 0 && std::fabs(at_s - at_t) + spread < 1;
}

// Finds where the lines of a run have samples outside their whole columns:
// by how cross_whole found those columns from the samples before and after
// the line, and since all its samples lie at u >= 0, only in its lead and
// trail columns; its first and last samples tell whether it has any there.
void find_end_columns(const Band& b, Track& t) {
    const Line& ln = *t.ln;
    const float* K = b.seq->head.data();
    Slack slack_u = line_slack(ln, b.ux, K[t.hi]);
    bool rising = (b.ux ? ln.incx : ln.incy) > 0;
    t.lead_column = rising ? t.first - 1 : t.last + 1;
    t.trail_column = rising ? t.last + 1 : t.first - 1;
    std::int32_t u_first = pixel_along(ln, b.ux, K[t.lo], slack_u), u_last = pixel_along(ln, b.ux, K[t.hi], slack_u);
    PLIX_ASSERT(u_first == t.lead_column || (t.first <= u_first && u_first <= t.last));
    PLIX_ASSERT(u_last == t.trail_column || (t.first <= u_last && u_last <= t.last));
    t.lead_touch = u_first != t.lead_column ? TOUCHES_NONE : rising ? TOUCHES_HIGH : TOUCHES_LOW;
    t.trail_touch = u_last != t.trail_column ? TOUCHES_NONE : rising ? TOUCHES_LOW : TOUCHES_HIGH;
}

// The samples n0 .. n1 of line t in its lead column (`lead`) or its trail
// column: from its first sample on, or its last back, while they lie there.
void end_samples(const Band& b, const Track& t, bool lead, std::int64_t& n0, std::int64_t& n1) {
    const Line& ln = *t.ln;
    const float* K = b.seq->head.data();
    Slack slack_u = line_slack(ln, b.ux, K[t.hi]);
    std::int64_t c = lead ? t.lead_column : t.trail_column;
    auto in_column = [&](std::int64_t n) { return pixel_along(ln, b.ux, K[n], slack_u) == c; };
    n0 = n1 = lead ? t.lo : t.hi;
    if (lead)
        while (n1 < t.hi && in_column(n1 + 1)) ++n1;
    else
        while (n0 > t.lo && in_column(n0 - 1)) --n0;
}

// Lowers `edge` (Lowest) or raises it to the w of line t's samples in its
// lead or trail column c. w moves one way: the lowest (highest) lies at the
// first of them or at the last, and where that is the line's own first or
// last sample, the others need not be found.
template <bool Lowest>
void edge_of_end(const Band& b, const Track& t, std::int64_t c, std::int32_t& edge) {
    const Line& ln = *t.ln;
    const float* K = b.seq->head.data();
    bool lead = c == t.lead_column;
    bool at_first = Lowest == ((b.ux ? ln.incy : ln.incx) >= 0);  // of the samples in c
    std::int64_t n = lead ? t.lo : t.hi;
    if (at_first != lead) {
        std::int64_t n0, n1;
        end_samples(b, t, lead, n0, n1);
        n = lead ? n1 : n0;
    }
    std::int32_t w = pixel_along(ln, !b.ux, K[n], line_slack(ln, !b.ux, K[t.hi]));
    edge = Lowest ? std::min(edge, w) : std::max(edge, w);
}

// The lowest pixel (Lowest) or the highest that the lines begin .. end - 1
// with samples in end column c reach there, taken from the edge inward
// until least_inward rules out every further line.
template <bool Lowest>
std::int32_t edge_of_joined(const Band& b, const Track* begin, const Track* end, std::int64_t c) {
    double offset = inward_offset<Lowest>(b, c);
    std::int32_t edge = Lowest ? INT32_MAX : INT32_MIN;
    for (std::ptrdiff_t k = 0; k < end - begin; ++k) {
        const Track& t = from_edge<Lowest>(begin, end, k);
        unsigned touch = touching(t, c);
        if (touch == TOUCHES_NONE) continue;
        // Every sample of t in c lies at w >= bound (Lowest), or <= -bound.
        double bound = least_inward<Lowest>(t, offset);
        std::int32_t reach = trunc_i32(Lowest ? bound : -bound);
        if (Lowest ? reach >= edge : reach <= edge) break;
        if (touch == TOUCHES_BOTH)
            edge_of_line<Lowest>(b, t, c, edge);
        else
            edge_of_end<Lowest>(b, t, c, edge);
    }
    return edge;
}

// Sets the pixels of end column c >= 1 within the span: for each stretch of
// the run's lines with samples there, each joined to the one before, from
// their lowest pixel to their highest.
template <Colour C>
void fill_end_column(CanvasView canvas, Span s, const Band& b, Run run, std::int64_t c) {
    const Track* t = b.tracks.data() + run.begin;
    const Track* end = b.tracks.data() + run.end;
    double spread = joining_spread(b);
    while (t != end) {
        unsigned touch = touching(*t, c);
        if (touch == TOUCHES_NONE) {
            ++t;
            continue;
        }
        const Track* from = t;
        const Track* last = t;  // the last line of the stretch with samples in c
        double at = t->at_column(c);
        for (++t; t != end; ++t) {
            unsigned next = touching(*t, c);
            if (next == TOUCHES_NONE) continue;
            double at_next = t->at_column(c);
            if (!joined(touch, at, next, at_next, spread)) break;
            last = t;
            touch = next;
            at = at_next;
        }
        std::int32_t w0 = std::max(edge_of_joined<true>(b, from, last + 1, c), s.w_lo);
        std::int32_t w1 = std::min(edge_of_joined<false>(b, from, last + 1, c), s.w_hi - 1);
        if (w0 <= w1) set_across<C>(canvas, b.ux, static_cast<std::int32_t>(c), w0, w1);
    }
}

// Column c, or where c lies among the columns every line of the run
// crosses whole (which fill_run fills), the first column after them.
std::int64_t past_whole(Run run, std::int64_t c) { return run.first <= c && c <= run.last ? run.last + 1 : c; }

// Whether some sample of the run in column c may fall in the span's rows
// (its w range): every sample of a line there lies within least_inward of
// both edges, and the run's first line has the least at[MIDDLE], its last
// the greatest. The margin of a pixel is always exact: it only takes in
// more columns.
bool run_may_meet(const Band& b, Run run, Span s, std::int64_t c) {
    double lowest = least_inward<true>(b.tracks[run.begin], inward_offset<true>(b, c));
    double highest = -least_inward<false>(b.tracks[run.end - 1], inward_offset<false>(b, c));
    return lowest < s.w_hi + 1 && highest > s.w_lo - 1;
}

// The run's lines, all within the table and on the canvas, in its end
// columns within the span: every column from the one before the first any
// line crosses whole to the one after the last, but those fill_run fills.
template <Colour C>
void draw_ends(CanvasView canvas, Span s, bool inside, Band& b, Run run) {
    // The stroke's reach lies on the canvas, and so, by its margin, the
    // lines lie some pixels off column 0.
    PLIX_ASSERT(run.any_first > 1);
    std::int64_t from = std::max<std::int64_t>(run.any_first - 1, s.u_lo);
    std::int64_t to = std::min<std::int64_t>(run.any_last + 1, std::int64_t{s.u_hi} - 1);
    if (from > to) return;
    for (std::size_t i = run.begin; i < run.end; ++i) find_end_columns(b, b.tracks[i]);
    for (std::int64_t c = from; c <= to; ++c) {
        c = past_whole(run, c);
        if (c > to) break;
        if (inside || run_may_meet(b, run, s, c)) fill_end_column<C>(canvas, s, b, run, c);
    }
}

// The columns every line of the run crosses whole are filled from the
// lines that can bound them. The end columns of a stroke on the canvas are
// filled column by column (draw_ends); those of a stroke partly beyond it
// or beyond the table of first positions are drawn by each line's samples
// there, and the columns some lines cross whole are filled one by one.
template <Colour C>
void draw_run(CanvasView canvas, Area area, Reach reach, Band& b, Run run) {
    Span s = span_of(area, b.ux);
    bool inside = reach == Reach::in_area;
    bool in_table = reach != Reach::past_canvas;
    for (std::size_t i = run.begin; i < run.end; ++i)
        in_table = in_table && b.tracks[i].hi < static_cast<std::int64_t>(b.seq->head.size());
    fill_run<C>(canvas, s, inside, b, run);
    if (in_table) return draw_ends<C>(canvas, s, inside, b, run);
    for (std::size_t i = run.begin; i < run.end; ++i) {
        const Track& t = b.tracks[i];
        Span before = s, after = s;
        before.u_hi = static_cast<std::int32_t>(std::min<std::int64_t>(s.u_hi, t.first));
        after.u_lo = static_cast<std::int32_t>(std::max<std::int64_t>(s.u_lo, t.last + 1));
        draw_end<C>(canvas, area, inside, t, b.ux, *b.seq, before);
        draw_end<C>(canvas, area, inside, t, b.ux, *b.seq, after);
    }
    std::int64_t lo = std::max<std::int64_t>(run.any_first, s.u_lo);
    std::int64_t hi = std::min<std::int64_t>(run.any_last, std::int64_t{s.u_hi} - 1);
    for (std::int64_t c = lo; c <= hi; ++c) {
        c = past_whole(run, c);
        if (c > hi) break;
        fill_partly<C>(canvas, s, b, run, c);
    }
}

template <Colour C>
void draw_lines(CanvasView canvas, Area area, Reach reach, const Line* begin,
                const Line* end, bool ux) {
    Band& b = per_thread<Band>();  // kept from band to band: no allocation each time
    bool inside = reach == Reach::in_area;
    if (static_cast<std::size_t>(end - begin) < FEWEST_FILLED) {
        for (const Line* p = begin; p != end; ++p) line_clipped<C>(canvas, area, inside, *p);
        return;
    }
    set_up_band(begin, end, ux, b);
    for (const Line* p : b.loose) line_clipped<C>(canvas, area, inside, *p);
    for (Run run : b.runs) {
        if (run.size() >= FEWEST_FILLED) {
            draw_run<C>(canvas, area, reach, b, run);
            continue;
        }
        for (std::size_t i = run.begin; i < run.end; ++i) {
            const Track& t = b.tracks[i];
            samples_clipped<C>(canvas, area, inside, *t.ln, *b.seq, t.lo, t.hi);
        }
    }
}

}  // namespace

template <Colour C>
void draw_band(CanvasView canvas, Area area, Reach reach, std::vector<Line>& lines) {
    // A float end of a line rounds its coordinate by at most 2^-4 near the bound.
    for ([[maybe_unused]] const Line& ln : lines)
        PLIX_ASSERT(std::fabs(ln.fx0) <= BAND_SAFE_COORDINATE + 1 && std::fabs(ln.fy0) <= BAND_SAFE_COORDINATE + 1 &&
                    ln.L <= BAND_LONGEST_LINE + 1);
    // The lines of a band mostly share one axis, in order already: then
    // they are not partitioned again (that takes a buffer from the heap).
    auto split = std::is_partitioned(lines.begin(), lines.end(), u_is_x)
                     ? std::partition_point(lines.begin(), lines.end(), u_is_x)
                     : std::stable_partition(lines.begin(), lines.end(), u_is_x);
    const Line* all = lines.data();
    const Line* mid = all + (split - lines.begin());
    draw_lines<C>(canvas, area, reach, all, mid, true);
    draw_lines<C>(canvas, area, reach, mid, all + lines.size(), false);
}

template void draw_band<Colour::black>(CanvasView, Area, Reach, std::vector<Line>&);
template void draw_band<Colour::white>(CanvasView, Area, Reach, std::vector<Line>&);

}  // namespace plix
