// Clipping by monotonicity.
//
// Every pixel position of a line is the truncation of a value that moves
// monotonically with the sample index, so the samples that land on the
// canvas form one run of indices, found by search. Skipping the others
// changes no pixel: off the canvas nothing is drawn.
#pragma once

#include <algorithm>
#include <cstdint>

namespace plix {

// Smallest n in [lo, hi + 1] with pred(n), or hi + 1 when there is none;
// pred must be false up to some n and true from there on. The search
// gallops outward from `guess`, so a good guess costs a few calls.
template <class Pred>
std::int64_t first_true_near(std::int64_t lo, std::int64_t hi, std::int64_t guess, Pred pred) {
    if (lo > hi) return lo;
    std::int64_t f = lo - 1, t = hi + 1;  // pred is false at f and true at t, as far as known
    std::int64_t g = std::clamp(guess, lo, hi);
    if (pred(g)) {
        t = g;
        for (std::int64_t step = 1; t - step > f; step *= 2) {
            if (!pred(t - step)) {
                f = t - step;
                break;
            }
            t -= step;
        }
    } else {
        f = g;
        for (std::int64_t step = 1; f + step < t; step *= 2) {
            if (pred(f + step)) {
                t = f + step;
                break;
            }
            f += step;
        }
    }
    while (t - f > 1) {
        std::int64_t mid = f + (t - f) / 2;
        (pred(mid) ? t : f) = mid;
    }
    return t;
}

// Whether a position truncates to pixel `lo` or beyond: pixel 0 takes
// everything above -1, any other pixel its own value up.
inline bool reaches(long double v, std::int32_t lo) { return lo == 0 ? v > -1 : v >= lo; }

// Narrows [lo, hi] to the indices whose position v(n) truncates into the
// pixels first .. end - 1; v is non-decreasing in n when `rising`, else
// non-increasing. guess(p) names an index near where v crosses pixel p.
// Returns false when no index is left.
template <class Value, class Guess>
bool clip_monotone(std::int64_t& lo, std::int64_t& hi, std::int32_t first, std::int32_t end,
                   bool rising, Value v, Guess guess) {
    if (lo > hi) return false;
    auto low_ok = [&](std::int64_t n) { return reaches(v(n), first); };
    auto high_out = [&](std::int64_t n) { return v(n) >= end; };
    long double v_lo = v(lo), v_hi = v(hi);
    bool lo_low = reaches(v_lo, first), hi_low = reaches(v_hi, first);
    bool lo_high = v_lo >= end, hi_high = v_hi >= end;
    if (rising ? (!hi_low || lo_high) : (!lo_low || hi_high)) return false;  // wholly beyond one side
    if (rising) {
        if (!lo_low) lo = first_true_near(lo, hi, guess(first), low_ok);
        if (hi_high) hi = first_true_near(lo, hi, guess(end), high_out) - 1;
    } else {
        if (lo_high) lo = first_true_near(lo, hi, guess(end), [&](std::int64_t n) { return !high_out(n); });
        if (!hi_low) hi = first_true_near(lo, hi, guess(first), [&](std::int64_t n) { return !low_ok(n); }) - 1;
    }
    return lo <= hi;
}

}  // namespace plix
