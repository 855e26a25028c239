// Sample positions along a parallel line, in closed form.
//
// A stroke samples its parallel lines at K_0 = 0, K_(n+1) = K_n + step, each
// sum rounded to a float. Within one binade of K the rounding adds the same
// amount every time, so the sequence is a short list of arithmetic runs;
// that lets a line jump straight to the samples it can plot instead of
// stepping through all those before them.
#pragma once

#include <cstdint>
#include <vector>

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
};

// The sequence for a sample step (0.2f or 1); built once, then shared.
const SampleSequence& sample_sequence(float step);

// K_n, for 0 <= n <= last.
float sample_position(const SampleSequence& seq, std::int64_t n);

// The run sample n belongs to, for 0 <= n <= last.
const SampleRun* run_of(const SampleSequence& seq, std::int64_t n);

// How many of the samples K_0 .. K_last lie at or below x, or below x.
std::int64_t samples_at_most(const SampleSequence& seq, long double x);
std::int64_t samples_below(const SampleSequence& seq, long double x);

}  // namespace plix
