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

// Narrows [lo, hi] to the indices whose value v(n) lies strictly between
// `low` and `high`; v is non-decreasing in n when `rising`, else
// non-increasing. guess(bound) names an index near where v crosses bound.
// Returns false when no index is left.
template <class Value, class Guess>
bool clip_monotone(std::int64_t& lo, std::int64_t& hi, long double low, long double high,
                   bool rising, Value v, Guess guess) {
    if (lo > hi) return false;
    long double first = v(lo), last = v(hi);
    long double least = rising ? first : last, most = rising ? last : first;
    if (most <= low || least >= high) return false;  // wholly beyond one side
    if (rising) {
        if (first <= low) lo = first_true_near(lo, hi, guess(low), [&](std::int64_t n) { return v(n) > low; });
        if (last >= high)
            hi = first_true_near(lo, hi, guess(high), [&](std::int64_t n) { return v(n) >= high; }) - 1;
    } else {
        if (first >= high)
            lo = first_true_near(lo, hi, guess(high), [&](std::int64_t n) { return v(n) < high; });
        if (last <= low)
            hi = first_true_near(lo, hi, guess(low), [&](std::int64_t n) { return v(n) <= low; }) - 1;
    }
    return lo <= hi;
}

// An index near a real position, safe to convert whatever its size.
inline std::int64_t index_near(long double x, std::int64_t lo, std::int64_t hi) {
    if (!(x > lo)) return lo;  // NaN too
    if (!(x < hi)) return hi;
    return static_cast<std::int64_t>(x);
}

}  // namespace plix
