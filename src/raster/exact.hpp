// The numeric rules every pixel depends on, in one place.
//
// Every real expression is evaluated with a 64-bit significand and rounded
// only where it is stored into a float or a double. On x86-64 that width is
// long double (x87); g++ evaluates float and double expressions at their own
// width, so intermediates must be written as long double explicitly.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "raster/check.hpp"

namespace plix {

static_assert(std::numeric_limits<long double>::digits == 64,
              "pixel positions need a 64-bit significand for intermediates");

constexpr double PI = 3.141592653589793;
constexpr double DEG_PER_RAD = 57.29577951308232;  // 180/pi as a double
// Degrees by which the last sample of an arc, or the last spoke of a ring
// of ticks, may pass the end angle.
constexpr double ANGLE_END_SLACK = 0.001;

// The next angle of a walk by `step` degrees: the sum in extended
// precision, stored as a double. Rings, spokes and rings of labels step
// alike, so that figures with the same start and step share their angles.
inline double step_angle(double a, double step) { return static_cast<long double>(a) + step; }

// Pixel positions a double-precision shortcut (a ring's bounds, its samples
// formed in double) leaves to the exact path at this size and beyond. Half
// the 32-bit range: the few pixels of error and margin a bound adds keep a
// position below it in that range, where truncation is defined and never
// runs backwards, and a double there still holds a pixel to 2^-22.
constexpr double ROUGH_POSITION_LIMIT = 0x1p30;

// Truncation toward zero into a signed 32-bit integer, defined for every
// input: NaN and values outside the range give INT32_MIN (what the x87
// conversion gives), which lies off every canvas.
inline std::int32_t trunc_i32(long double v) {
    if (v > -2147483649.0L && v < 2147483648.0L) return static_cast<std::int32_t>(v);
    return std::numeric_limits<std::int32_t>::min();
}

// A real truncated toward zero into [lo, hi], defined for every input (NaN
// gives lo): the index of a sample or a step near a real position.
inline std::int64_t index_near(long double x, std::int64_t lo, std::int64_t hi) {
    if (!(x > lo)) return lo;
    if (!(x < hi)) return hi;
    return static_cast<std::int64_t>(x);
}

// Added to a position before it is truncated to a pixel: a stroke's
// sample at v lands on pixel trunc(v + 0.49), a thin line's step on
// trunc(v + 0.5).
constexpr double SAMPLE_ROUNDING = 0.49;
constexpr double THIN_ROUNDING = 0.5;

// The fast loops form a position in double and truncate it; the rules form
// it in extended precision. The two truncations can differ only where the
// double value lies within the distance between the values, `slack`, of an
// integer: a bound each caller derives for its own expression (a larger
// slack is always exact: it only forms the extended value more often).
//
// A slack with its complement, formed once for the many positions a loop
// tests against it.
struct Slack {
    double width, top;  // top: 1 - width
};

inline Slack slack_of(double width) { return {width, 1 - width}; }

// Three roundings each way of values below `size`, the slack of most
// positions; the bound itself may be formed in double, it holds with room
// to spare.
inline Slack rounding_slack(double size) { return slack_of(size * 0x1p-50); }

// The lesser of two values, as one comparison: a loop of them runs several
// at once.
inline double lesser(double a, double b) { return a < b ? a : b; }

// Whether the double position v, truncated to p, lies within the slack of
// an integer: there the extended value must be formed. Both comparisons
// are made, without a branch, so that loops of them vectorize.
inline bool near_integer(double v, std::int32_t p, Slack slack) {
    double a = std::fabs(v - p);  // exact
    return (a < slack.width) | (a > slack.top);
}

// The same test as a margin, for loops that run several positions at once:
// how far v lies from the slack of an integer, negative within it. Its sign
// is exact, as the difference of two doubles rounds to zero only where they
// are equal.
inline double integer_room(double v, std::int32_t p, Slack slack) {
    double a = std::fabs(v - p);  // exact
    return lesser(a - slack.width, slack.top - a);
}

// The pixel of a position formed in double (`fast`, within 2^31), or, near
// an integer, of the extended value `exact()`.
template <class Exact>
std::int32_t pixel_checked(double fast, Slack slack, Exact exact) {
    PLIX_ASSERT(std::fabs(fast) < 0x1p31);
    auto p = static_cast<std::int32_t>(fast);
    return near_integer(fast, p, slack) ? trunc_i32(exact()) : p;
}

// Pixel position of a millimetre value: the product is truncated unrounded.
inline std::int32_t mm_to_pixel(long double mm, double rate) {
    return trunc_i32(mm * rate);
}

// Half-width of a stroke from a record's width field; an even width draws one
// pixel narrower.
inline std::int32_t half_width(std::int32_t i4) {
    std::int64_t half = (static_cast<std::int64_t>(i4) - 1) / 2;
    return half < 0 ? 0 : static_cast<std::int32_t>(half);
}

// Degrees to radians: the quotient is held as a double before cos or sin.
inline double radians(double degrees) {
    return static_cast<long double>(degrees) / DEG_PER_RAD;
}

}  // namespace plix
