// Thick strokes: which pixels a band covers, over which part of its length.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "harness.hpp"
#include "raster/samples.hpp"
#include "raster/stroke.hpp"

namespace plix {
namespace {

using test::black_pixels;
using test::Pixels;
using test::rect;
using test::white;

// DX counts bytes and DY counts rows: at eight pixels a byte, 32 bytes make a row of 256.
constexpr int DX = 32, DY = 200;  // 256 x 200 pixels

// Draws one black stroke on a new white canvas each time, so no case sees pixels left by another.
Pixels stroked(int x0, int y0, int x1, int y1, double from, double to, int half) {
    auto c = white(DX, DY);
    stroke<Colour::black>({c.data(), DX, DY}, whole_canvas(DX, DY), make_stroke(x0, y0, x1, y1, from, to, half));
    return black_pixels(c.data(), DX, DY);
}

// Both end columns count: row(11, 19, 10) is nine pixels.
Pixels row(int x0, int x1, int y) { return rect(x0, x1, y, y); }

struct StrokeCase {
    const char* what;
    int x0, y0, x1, y1;
    // Fractions of the way from the first end to the second, which may pass 0 and 1: on a length
    // of 10 from x = 10, -0.1 to 1.1 runs from x = 9 to 21, and the thin band covers 10 to 20.
    double from, to;
    // Reach to each side of the middle line: 2 around y = 10 covers rows 8 to 12, 0 covers one
    // row, and a negative value covers nothing.
    int half;
    Pixels expected;
};

TEST(Stroke, CoversThesePixels) {
    const StrokeCase cases[] = {
        {"thin: both end pixels left out", 10, 10, 20, 10, 0, 1, 0, row(11, 19, 10)},
        {"half 1: three rows, ends included", 10, 10, 20, 10, 0, 1, 1, rect(10, 20, 9, 11)},
        {"reversed ends, same band", 20, 10, 10, 10, 0, 1, 1, rect(10, 20, 9, 11)},
        {"vertical", 10, 10, 10, 20, 0, 1, 1, rect(9, 11, 10, 20)},
        {"half 2: five rows", 10, 10, 20, 10, 0, 1, 2, rect(10, 20, 8, 12)},
        {"one pixel long, thin", 10, 10, 11, 10, 0, 1, 0, {}},
        {"one pixel long, half 1", 10, 10, 11, 10, 0, 1, 1, rect(10, 11, 9, 11)},
        {"from 0.3", 10, 10, 20, 10, 0.3, 1, 0, row(13, 19, 10)},
        {"to 0.5", 10, 10, 20, 10, 0, 0.5, 0, row(11, 14, 10)},
        {"to 0.5, half 1", 10, 10, 20, 10, 0, 0.5, 1, rect(10, 15, 9, 11)},
        {"from 0.5, half 1: shares column 15", 10, 10, 20, 10, 0.5, 1, 1, rect(15, 20, 9, 11)},
        {"beyond both ends", 10, 10, 20, 10, -0.1, 1.1, 0, row(10, 20, 10)},
        {"outer fifth of a vertical", 50, 50, 50, 150, 0.8, 1, 0, rect(50, 50, 131, 149)},
        // The offset direction's cosine is 6.1e-17, not 0: on the offsets from
        // 0.1 up the first end lies just right of column 0 and L is 4.
        {"at the left edge", 0, 10, 5, 10, 0, 1, 1, test::united(rect(0, 5, 9, 10), row(0, 4, 11))},
        {"from not below to", 10, 10, 20, 10, 0.6, 0.6, 1, {}},
        {"negative half", 10, 10, 20, 10, 0, 1, -1, {}},
        {"coincident ends", 10, 10, 10, 10, 0, 1, 3, {}},
        {"wholly off the canvas", -100, -50, -10, -60, 0, 1, 2, {}},
    };
    for (const StrokeCase& c : cases)
        EXPECT_EQ(stroked(c.x0, c.y0, c.x1, c.y1, c.from, c.to, c.half), c.expected) << c.what;
}

// One pixel square to the diagonal is about 0.71 in x and in y. The corner beside the first end
// lies near (10.71, 9.29), nearest to pixel (11, 9); the one beside the second end lies near
// (19.29, 20.71), nearest to (19, 21). Hence one pixel each on rows 9 and 21 and none beyond.
TEST(Stroke, DiagonalBandOfHalfWidthOne) {
    Pixels p = stroked(10, 10, 20, 20, 0, 1, 1);
    EXPECT_EQ(p.size(), 55u);
    auto on_row = [&](int y) {
        Pixels r;
        for (auto q : p)
            if (q.second == y) r.push_back(q);
        return r;
    };
    EXPECT_EQ(on_row(9), (Pixels{{11, 9}}));
    EXPECT_EQ(on_row(21), (Pixels{{19, 21}}));
    EXPECT_TRUE(on_row(8).empty() && on_row(22).empty());
}

// Draws a band in black, then the same band in white. A pixel the white pass misses stays black
// and turns up as an extra one in the comparison.
TEST(Stroke, WhiteTurnsWhiteExactlyWhatBlackDraws) {
    const int ends[][4] = {{10, 10, 20, 10}, {13, 7, 90, 61}, {200, 150, 3, 0}, {0, 10, 5, 10}};
    for (auto& e : ends) {
        for (int half : {0, 1, 4}) {
            Pixels drawn = stroked(e[0], e[1], e[2], e[3], 0.1, 0.9, half);
            auto c = white(DX, DY);
            std::fill(c.begin(), c.begin() + 3 * DX, 0x00);  // rows 0 to 2 black
            Pixels expected;
            for (auto q : black_pixels(c.data(), DX, DY))
                if (!std::binary_search(drawn.begin(), drawn.end(), q, test::row_order))
                    expected.push_back(q);
            // Both passes share this one Stroke, so only the colour differs between them.
            Stroke s = make_stroke(e[0], e[1], e[2], e[3], 0.1, 0.9, half);
            stroke<Colour::black>({c.data(), DX, DY}, whole_canvas(DX, DY), s);
            stroke<Colour::white>({c.data(), DX, DY}, whole_canvas(DX, DY), s);
            EXPECT_EQ(black_pixels(c.data(), DX, DY), expected) << half;
        }
    }
}

// Exact tenths would give 20 * half + 1 lines, 21 for half 1. Adding in float overshoots for 1, 2
// and 10: after 0.90000015 the next offset is above 1, so the line at the far edge drops out and
// 20 remain.
TEST(StrokeArithmetic, OffsetsAcrossTheBandAreFloatTenths) {
    const struct {
        int half, lines;
        float last;
    } cases[] = {{0, 1, 0},
                 {1, 20, 0.9000001549720764f},
                 {2, 40, 1.9000005722045898f},
                 {3, 61, 2.9999988079071045f},
                 {4, 81, 3.9999969005584717f},
                 {5, 101, 4.999995231628418f},
                 {10, 200, 9.900003433227539f}};
    for (auto c : cases) {
        int lines = 0;
        float last = 0;
        for (float t = static_cast<float>(-c.half); c.half >= t; t = next_offset(t)) {
            ++lines;
            last = t;
        }
        EXPECT_EQ(lines, c.lines) << c.half;
        // Compared exactly, not within a tolerance, because the last bits decide whether one more
        // line fits.
        EXPECT_EQ(last, c.last) << c.half;
    }
}

TEST(StrokeArithmetic, SamplePositionsDriftFromExactFifths) {
    float step = sample_step(1);
    EXPECT_EQ(step, 0.2f);
    EXPECT_EQ(sample_step(0), 1.0f);
    // Each sample comes from the one before, so rounding errors add up. Multiplying instead would
    // lose the drift: 25 * 0.2f rounds to exactly 5, while the 25th sum stays just below it.
    std::vector<float> K{0};
    while (K.size() < 101) K.push_back(next_sample(K.back(), step));
    EXPECT_EQ(std::vector<float>(K.begin(), K.begin() + 6),
              (std::vector<float>{0, 0.20000000298023224f, 0.4000000059604645f,
                                  0.6000000238418579f, 0.800000011920929f, 1}));
    EXPECT_EQ(K[25], 4.999999523162842f);   // below 5: plotted when kt is 5
    EXPECT_EQ(K[99], 19.800003051757812f);  // the last at or below 20
    EXPECT_EQ(K[100], 20.000003814697266f);
}

}  // namespace
}  // namespace plix
