#include "raster/samples.hpp"

#include <algorithm>
#include <cmath>

#include "raster/exact.hpp"

namespace plix {

namespace {

constexpr float SAMPLE_STEP = 0.2f;  // 0.20000000298023224: positions drift from exact fifths
constexpr float SAMPLE_STEP_THIN = 1;

// Positions kept in a table at the step of 0.2: K up to 13107 pixels. At
// another step, as many as reach as far.
constexpr std::int64_t HEAD = 65536;

// Position `j` steps into a run, exact in long double.
long double run_position(const SampleRun& r, std::int64_t j) {
    return static_cast<long double>(r.K) + static_cast<long double>(j) * r.delta;
}

// Whether step j of run r adds delta like the steps before it. Checked
// directly, and only within the binade the run started in.
bool run_continues(const SampleRun& r, std::int64_t j, float step, long double top) {
    long double at = run_position(r, j);
    if (at >= top) return false;
    return static_cast<long double>(next_sample(static_cast<float>(at), step)) == at + r.delta;
}

// Number of steps the run takes before its step changes.
std::int64_t run_length(const SampleRun& r, float step) {
    if (r.K == 0) return 1;  // the first step leaves zero's binade at once
    long double top = 2 * std::exp2l(std::floor(std::log2l(r.K)));  // r.K's binade ends here
    long double ulp = std::ldexp(top, -24);
    // A sum that stays half an ulp below the top is exact and rounds on the
    // binade's grid, so it adds the step rounded to that grid: delta.
    long double rounded_step = std::nearbyint(step / ulp) * ulp;
    std::int64_t j = 0;
    if (rounded_step == r.delta) {
        long double clear = (top - ulp / 2 - step - r.K) / r.delta;
        if (clear > 0) j = index_near(std::ceil(clear), 0, INT64_MAX);
    }
    while (run_continues(r, j, step, top)) ++j;  // the few steps near the top
    return j;
}

SampleSequence build_sequence(float step) {
    SampleSequence seq;
    std::int64_t n = 0;
    float K = 0;
    for (;;) {
        float next = next_sample(K, step);
        if (next == K) break;
        SampleRun r{n, K, static_cast<float>(static_cast<long double>(next) - K)};
        seq.runs.push_back(r);
        std::int64_t steps = run_length(r, step);
        n += steps;
        K = static_cast<float>(run_position(r, steps));
    }
    seq.last = n;
    seq.runs.push_back(SampleRun{n, K, 0});  // the fixed point closes the list
    auto reach = static_cast<std::int64_t>(HEAD * static_cast<long double>(SAMPLE_STEP) / step);
    seq.head.resize(static_cast<std::size_t>(std::min<std::int64_t>(reach, seq.last + 1)));
    seq.per_K = 1.0 / next_sample(0, step);
    K = 0;
    seq.head_step = 0;
    for (float& h : seq.head) {
        h = K;
        K = next_sample(K, step);
        seq.head_step = std::max(seq.head_step, static_cast<double>(K) - h);  // exact: two floats
    }
    return seq;
}

}  // namespace

std::int64_t first_passing(const SampleSequence& seq, long double x, bool inclusive) {
    auto passes = [&](std::int64_t n) {
        long double K = sample_position(seq, n);
        return inclusive ? K >= x : K > x;
    };
    if (passes(0)) return 0;
    const std::vector<float>& head = seq.head;
    if (x < head.back()) {  // within the table: a guess from the step, then a step or two
        std::int64_t n = index_near(x / static_cast<long double>(head[1]), 0,
                                    static_cast<std::int64_t>(head.size()) - 1);
        while (n > 0 && passes(n - 1)) --n;
        while (!passes(n)) ++n;
        return n;
    }
    long double final_K = seq.runs.back().K;  // the closing run holds K_last
    if (inclusive ? final_K < x : final_K <= x) return seq.last + 1;
    // Now K_0 <= x < K_last: guess from the run x falls in, then search
    // exactly around the guess.
    std::int64_t lo = 0, hi = seq.last;  // passes(lo) is false, passes(hi) true
    auto it = std::upper_bound(seq.runs.begin(), seq.runs.end(), x,
                               [](long double v, const SampleRun& r) { return v < r.K; });
    const SampleRun& r = *(it - 1);
    // x at the fixed point itself falls in the closing run, which does not step.
    std::int64_t guess = r.delta == 0 ? r.first : r.first + index_near(std::floor((x - r.K) / r.delta), 0, seq.last);
    std::int64_t near_lo = std::max<std::int64_t>(lo, guess - 1);
    std::int64_t near_hi = std::min(hi, guess + 2);
    if (!passes(near_lo)) lo = near_lo;
    if (passes(near_hi)) hi = near_hi;
    while (hi - lo > 1) {
        std::int64_t mid = lo + (hi - lo) / 2;
        (passes(mid) ? hi : lo) = mid;
    }
    return hi;
}

float sample_step(std::int32_t half) { return half != 0 ? SAMPLE_STEP : SAMPLE_STEP_THIN; }

float next_sample(float K, float step) { return static_cast<long double>(K) + step; }

const SampleRun* run_of(const SampleSequence& seq, std::int64_t n) {
    PLIX_ASSERT(n >= 0 && n <= seq.last);
    auto it = std::upper_bound(seq.runs.begin(), seq.runs.end(), n,
                               [](std::int64_t v, const SampleRun& r) { return v < r.first; });
    return &*(it - 1);
}

const SampleSequence& sample_sequence(float step) {
    static const SampleSequence fifths = build_sequence(sample_step(1));
    static const SampleSequence whole = build_sequence(sample_step(0));
    return step == sample_step(0) ? whole : fifths;
}

float sample_position_beyond(const SampleSequence& seq, std::int64_t n) {
    const SampleRun& r = *run_of(seq, n);
    return static_cast<float>(run_position(r, n - r.first));
}

}  // namespace plix
