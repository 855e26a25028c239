// Reals print exactly as printf's "%7.3f" and "%f" print them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "console/fixed.hpp"

namespace plix {
namespace {

// Checks format_fixed against the C library by comparing text, so signs, padding and rounding all
// count. One helper formats through snprintf and the other through format_fixed, both taking the
// same value, width and decimals. A table pins chosen roundings as literals, then random and
// extreme values go through both helpers.
std::string printf_fixed(double v, int width, int decimals) {
    // The longest text here, -1e300 with six decimals, takes 309 characters.
    char text[400];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, v);
    return text;
}

std::string ours(double v, int width, int decimals) {
    char out[FIXED_MOST];
    // The string is bounded by what format_fixed returns, not by a terminating null.
    return std::string(out, format_fixed(out, v, width, decimals));
}

TEST(Fixed, TiesRoundToEvenOnTheExactBinaryValue) {
    // 0.0625 and 0.1875 are exact halves at three decimals; 2.675 lies below
    // its half because the double nearest 2.675 is below it.
    const struct {
        double v;
        // Width is a minimum: -123.5 fills eight characters, not seven. A negative that rounds to
        // zero keeps its sign.
        const char* three;
    } cases[] = {{0.0625, "  0.062"}, {0.1875, "  0.188"}, {2.675, "  2.675"}, {-0.0625, " -0.062"},
                 {0.0005, "  0.001"}, {-0.0004, " -0.000"}, {-0.0, " -0.000"}, {0.0, "  0.000"},
                 {-123.5, "-123.500"}, {5, "  5.000"}, {1e15, "1000000000000000.000"}};
    for (auto c : cases) EXPECT_EQ(ours(c.v, 7, 3), c.three) << c.v;
}

TEST(Fixed, AgreesWithPrintfOverEveryMagnitude) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> exponent(-40, 70);
    for (int i = 0; i < 200000; ++i) {
        // Magnitudes run from below 2^-40 up to 2^70, past the 64-bit integers.
        double v = std::ldexp(unit(rng), exponent(rng));
        if (i % 7 == 0) v = std::round(v * 2000) / 2000;  // many exact halves
        for (auto [width, decimals] : {std::pair{7, 3}, std::pair{0, 6}, std::pair{0, 0}, std::pair{5, 1}})
            ASSERT_EQ(ours(v, width, decimals), printf_fixed(v, width, decimals)) << v;
    }
    // 1.8446744073709552e19 is 2^64, and 4.9e-324 the smallest positive double. Comparing text
    // lets NaN match.
    for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300, 4.9e-324, 9.2e18,
                     1.8446744073709552e19})
        for (auto [width, decimals] : {std::pair{7, 3}, std::pair{0, 6}, std::pair{0, 0}, std::pair{5, 1}})
            EXPECT_EQ(ours(v, width, decimals), printf_fixed(v, width, decimals)) << v;
}

}  // namespace
}  // namespace plix
