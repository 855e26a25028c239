// Sample positions along a parallel line, in closed form.
//
// A stroke samples its parallel lines at K_0 = 0, K_(n+1) = K_n + step, each
// sum rounded to a float. Within one binade of K the rounding adds the same
// amount every time, so the sequence is a short list of arithmetic runs;
// that lets a line jump straight to the samples it can plot instead of
// stepping through all those before them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "raster/check.hpp"

namespace plix {

// Sample spacing along a parallel line: 0.2 pixel, or 1 for a thin stroke.
float sample_step(std::int32_t half);

// The next sample's position: the sum is rounded to a float, so positions
// drift from exact multiples of the step.
float next_sample(float K, float step);

struct SampleRun {
    std::int64_t first;  // index of the run's first sample
    float K;             // its position
    float delta;         // what every step of the run adds
};

struct SampleSequence {
    std::vector<SampleRun> runs;
    std::int64_t last;        // index where K stops growing: no later sample differs
    std::vector<float> head;  // K_0, K_1, ...: most lines are short
    double head_step;         // the largest K_(n+1) - K_n within it
    double per_K;             // 1 / K_1: samples per unit of K, near enough for a guess
};

// The sequence for a sample step (0.2f or 1); built once, then shared.
const SampleSequence& sample_sequence(float step);

// K_n beyond the table of first positions, for n <= last.
float sample_position_beyond(const SampleSequence& seq, std::int64_t n);

// K_n, for 0 <= n <= last.
inline float sample_position(const SampleSequence& seq, std::int64_t n) {
    PLIX_ASSERT(n >= 0 && n <= seq.last);
    if (n < static_cast<std::int64_t>(seq.head.size())) return seq.head[static_cast<std::size_t>(n)];
    return sample_position_beyond(seq, n);
}

// The run sample n belongs to, for 0 <= n <= last.
const SampleRun* run_of(const SampleSequence& seq, std::int64_t n);

// Smallest n in [0, last + 1] whose K_n passes x (above it, or at or above
// it when `inclusive`); last + 1 when none does.
std::int64_t first_passing(const SampleSequence& seq, long double x, bool inclusive);

// A sample index near where the positions reach x, for 0 < x < K_last. A
// guess only: up to 4096 the positions stay within a sample or so of the
// multiples of the step; beyond, from the run x falls in, whose positions
// step evenly.
inline std::int64_t index_near_position(const SampleSequence& seq, double x) {
    if (x < 4096) return static_cast<std::int64_t>(x * seq.per_K);
    auto r = std::upper_bound(seq.runs.begin(), seq.runs.end(), x,
                              [](double v, const SampleRun& run) { return v < run.K; }) - 1;
    return r->first + static_cast<std::int64_t>((x - r->K) / r->delta);
}

// The same within the table of first positions, where most lines lie: a
// guess from the run, then a step or two to the exact index.
inline std::int64_t first_passing_near(const SampleSequence& seq, long double x, bool inclusive) {
    const float* head = seq.head.data();
    auto passes = [&](std::int64_t n) { return inclusive ? head[n] >= x : head[n] > x; };
    if (x <= 0) return passes(0) ? 0 : 1;  // K_0 = 0 < K_1
    if (!(x < head[seq.head.size() - 1])) return first_passing(seq, x, inclusive);
    auto last = static_cast<std::int64_t>(seq.head.size()) - 1;
    std::int64_t n = std::clamp<std::int64_t>(index_near_position(seq, static_cast<double>(x)), 0, last);
    while (n > 0 && passes(n - 1)) --n;
    while (!passes(n)) ++n;
    return n;
}

// How many of the samples K_0 .. K_last lie at or below x, or below x.
inline std::int64_t samples_at_most(const SampleSequence& seq, long double x) {
    return first_passing_near(seq, x, false);
}
inline std::int64_t samples_below(const SampleSequence& seq, long double x) {
    return first_passing_near(seq, x, true);
}

}  // namespace plix
