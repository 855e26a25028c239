// The closed form of the sample positions agrees with plain accumulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "raster/samples.hpp"
#include "raster/stroke.hpp"

namespace plix {
namespace {

// Walks the whole accumulated sequence once, comparing every position with
// the closed form and finding, for each x, the first position
// above it and the first at or above it.
void check_sequence(float step, float stops_at, std::vector<long double> xs) {
    std::sort(xs.begin(), xs.end());
    const SampleSequence& seq = sample_sequence(step);
    std::vector<std::int64_t> at_most(xs.size(), -1), below(xs.size(), -1);
    std::size_t run = 0, above_x = 0, from_x = 0;
    std::int64_t n = 0;
    for (float K = 0;; ++n) {
        while (run + 1 < seq.runs.size() && seq.runs[run + 1].first <= n) ++run;
        const SampleRun& r = seq.runs[run];
        ASSERT_EQ(static_cast<long double>(K),
                  static_cast<long double>(r.K) + static_cast<long double>(n - r.first) * r.delta)
            << "sample " << n;
        for (; above_x < xs.size() && K > xs[above_x]; ++above_x) at_most[above_x] = n;
        for (; from_x < xs.size() && K >= xs[from_x]; ++from_x) below[from_x] = n;
        float next = next_sample(K, step);
        if (next == K) break;
        K = next;
    }
    EXPECT_EQ(seq.last, n);
    EXPECT_EQ(sample_position(seq, seq.last), stops_at);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        std::int64_t all = seq.last + 1;  // no position passes x
        EXPECT_EQ(samples_at_most(seq, xs[i]), at_most[i] < 0 ? all : at_most[i])
            << static_cast<double>(xs[i]);
        EXPECT_EQ(samples_below(seq, xs[i]), below[i] < 0 ? all : below[i])
            << static_cast<double>(xs[i]);
    }
}

TEST(SamplePositions, FifthsMatchAccumulationUpToWhereTheyStop) {
    check_sequence(0.2f, 4194304.0f,
                   {-1, 0, 0.1L, 0.2f, 0.2L, 0.6000000238418579L, 1, 4.999999523162842L, 5, 20,
                    19.800003051757812L, 1000, 123456.789L, 2097152, 4194303.9L, 4194304,
                    4194305, 1e30L});
}

TEST(SamplePositions, WholeStepsMatchAccumulationUpToWhereTheyStop) {
    check_sequence(1.0f, 16777216.0f, {-0.5L, 0, 0.5L, 1, 99, 99.5L, 16777215, 16777216, 1e12L});
}

TEST(SamplePositions, RandomAccessMatchesTheWalk) {
    const SampleSequence& seq = sample_sequence(0.2f);
    float K = 0;
    for (std::int64_t n = 0; n <= 200; ++n, K = next_sample(K, 0.2f))
        EXPECT_EQ(sample_position(seq, n), K) << n;
}

}  // namespace
}  // namespace plix
