// Resolution, frame, origin and points; the set-up stages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "harness.hpp"
#include "raster/exact.hpp"

namespace plix {
namespace {

using test::printed;
using test::rate10;
using test::rec;
using test::run_text;

std::string frame(int dpi, double w, double h) {
    return rec("B", dpi, 0, 0, 0) + rec("F", 0, 0, 0, 0, w, h);
}

struct FrameCase {
    int dpi;
    double w, h;
    // Compared whole with the printed text, so its spacing and the blank before the newline count
    // too.
    const char* line;
};

TEST(Frame, LineAndCanvasSizes) {
    // The expected sizes fit 4 mm added to each side, with the width then rounded up to a multiple
    // of 32 pixels. For 100 x 50 at 10 pixels a millimetre, 104 * 10 = 1040 goes up to 1056, DX is
    // 1056 / 8 = 132 bytes a row, and YPIX is 54 * 10 = 540. The 210.1 mm paper prints as
    // 210.100006, its single-precision value. A resolution of 0 still makes a canvas, of no bytes.
    const FrameCase cases[] = {
        {254, 100, 50,
         " ppx=100.000000 ppy=50.000000 rate=10.000000  XPIX=1056 YPIX=540 DX=132 DY=540 \n"},
        {300, 210, 297,
         " ppx=210.000000 ppy=297.000000 rate=11.811024  XPIX=2528 YPIX=3555 DX=316 DY=3555 \n"},
        {254, 60, 30,
         " ppx=60.000000 ppy=30.000000 rate=10.000000  XPIX=640 YPIX=340 DX=80 DY=340 \n"},
        {254, 210.1, 50,
         " ppx=210.100006 ppy=50.000000 rate=10.000000  XPIX=2144 YPIX=540 DX=268 DY=540 \n"},
        {0, 100, 50, " ppx=100.000000 ppy=50.000000 rate=0.000000  XPIX=0 YPIX=0 DX=0 DY=0 \n"},
    };
    for (const FrameCase& c : cases) {
        auto r = run_text(frame(c.dpi, c.w, c.h));
        EXPECT_EQ(printed(r.out), c.line);
        EXPECT_EQ(r.st.stage, Stage::canvas);
        const Canvas& cv = r.st.engine.canvas;
        EXPECT_TRUE(cv.made);
        EXPECT_EQ(cv.bytes.size(), static_cast<std::size_t>(cv.DX) * cv.DY);
        // A fresh canvas is white throughout: a set bit is a white pixel.
        EXPECT_EQ(std::count(cv.bytes.begin(), cv.bytes.end(), 0xFF),
                  static_cast<long>(cv.bytes.size()));
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
}

TEST(Frame, RateIsDpiOver25Point4) {
    EXPECT_EQ(run_text(frame(254, 100, 50)).st.rate, 10.0);
    // The rate keeps full double precision; only the printed line shortens it to 11.811024.
    EXPECT_EQ(run_text(frame(300, 210, 297)).st.rate, 11.811023622047244);
}

TEST(Stages, FrameNeedsAResolutionBeforeIt) {
    auto r = run_text(rec("F", 0, 0, 0, 0, 100, 50), "d.txt");
    // Without a resolution not even the size line is printed, unlike a frame refused for its
    // canvas size.
    EXPECT_EQ(printed(r.out), "");
    EXPECT_EQ(r.st.stage, Stage::nothing);
    EXPECT_FALSE(r.st.engine.canvas.made);
    EXPECT_EQ(r.err, "d.txt:1: warning: F ignored: no resolution (B) before it\n");
}

TEST(Stages, SecondFrameWithoutResolutionChangesNothing) {
    // The first F uses up its resolution: the stage moves on to canvas, and another F needs
    // another B.
    auto r = run_text(frame(254, 100, 50) + rec("F", 0, 0, 0, 0, 60, 30), "d.txt");
    EXPECT_EQ(printed(r.out),
              " ppx=100.000000 ppy=50.000000 rate=10.000000  XPIX=1056 YPIX=540 DX=132 DY=540 \n");
    EXPECT_EQ(r.st.engine.canvas.XPIX, 1056);
    EXPECT_EQ(r.st.stage, Stage::canvas);
    EXPECT_NE(r.err.find("d.txt:3: warning: F ignored"), std::string::npos) << r.err;
}

TEST(Stages, ResolutionAfterFrameKeepsCanvasAndRate) {
    auto r = run_text(frame(254, 100, 50) + rec("B", 300, 0, 0, 0));
    EXPECT_EQ(r.st.stage, Stage::resolution);
    EXPECT_EQ(r.st.dpi, 300);
    // Only dpi follows the new B at once. The rate stays that of the canvas in being, 254 / 25.4,
    // until another frame is accepted.
    EXPECT_EQ(r.st.rate, 10.0);
    EXPECT_EQ(r.st.engine.canvas.XPIX, 1056);
}

TEST(Stages, NewFrameAfterNewResolutionStartsAFreshCanvas) {
    auto r = run_text(frame(254, 100, 50) + frame(300, 210, 297));
    EXPECT_EQ(printed(r.out),
              " ppx=100.000000 ppy=50.000000 rate=10.000000  XPIX=1056 YPIX=540 DX=132 DY=540 \n"
              " ppx=210.000000 ppy=297.000000 rate=11.811024  XPIX=2528 YPIX=3555 DX=316 DY=3555 \n");
    EXPECT_EQ(r.st.stage, Stage::canvas);
    EXPECT_EQ(r.st.engine.canvas.DX, 316);
    EXPECT_EQ(r.st.engine.canvas.bytes.size(), 316u * 3555u);
}

// A frame whose canvas cannot exist prints its line and leaves the state as it was.
TEST(Stages, RefusedFrameChangesNothing) {
    // The B itself is accepted, so the stage reaches resolution and only the F is refused.
    // Rounding the width to 32 pixels truncates toward zero: -1040 + 31 = -1009, / 32 gives -31,
    // and * 32 gives -992.
    auto negative = run_text(frame(-254, 100, 50), "d.txt");
    EXPECT_EQ(printed(negative.out),
              " ppx=100.000000 ppy=50.000000 rate=-10.000000  XPIX=-992 YPIX=-540 DX=-124 "
              "DY=-540 \n");
    EXPECT_EQ(negative.st.stage, Stage::resolution);
    EXPECT_FALSE(negative.st.engine.canvas.made);
    EXPECT_EQ(negative.err, "d.txt:2: warning: F ignored: canvas size is negative\n");

    // 551 dpi on 98994704 mm: 2^31 pixels, past the signed 32-bit columns.
    auto wide = run_text(rate10() + rec("B", 551, 0, 0, 0) +
                         "F      0   0   0  0 9.89947e7    10.000     0.000     0.000  \n");
    // An earlier frame was accepted here, so its canvas and rate of 10 must outlive the refusal,
    // while the stage stays where the second B put it.
    EXPECT_EQ(wide.st.stage, Stage::resolution);
    EXPECT_EQ(wide.st.rate, 10.0);
    EXPECT_EQ(wide.st.engine.canvas.XPIX, 1056);
    EXPECT_NE(printed(wide.out).find("XPIX=2147483648 YPIX=303 DX=268435456 DY=303"), std::string::npos);
    EXPECT_NE(wide.err.find("F ignored: canvas is wider than 2^31-1 pixels"), std::string::npos);

    // 15 m square at 10 pixels a millimetre: 2.8 GB of canvas, beyond 2^31
    // bytes, made in bands.
    auto huge = run_text(frame(254, 15000, 15000));
    EXPECT_EQ(huge.st.stage, Stage::canvas);
    EXPECT_TRUE(huge.st.engine.canvas.in_bands);
    EXPECT_EQ(huge.err, "");

    // One negative side is enough to refuse the frame: the width comes from (-100 + 4) * 10, while
    // the height is a valid 540.
    auto tiny_paper = run_text(frame(254, -100, 50));
    EXPECT_EQ(tiny_paper.st.stage, Stage::resolution);
    EXPECT_FALSE(tiny_paper.st.engine.canvas.made);
}

TEST(Points, AbsoluteRelativeAndSelfReferenced) {
    // Reference -1 takes the coordinates as they stand, and 0 adds the origin set by G: 10 + 5 =
    // 15. A point that refers to itself comes out doubled, (1, 2) as (2, 4), as if its new offsets
    // were stored before the reference is read, and so brings no warning of an undefined point.
    auto r = run_text(rec("PX", 5, -1, 0, 0, 10, 20) + rec("G", 0, 0, 0, 0, 5, 5) +
                      rec("PX", 1, 0, 0, 0, 10, 20) + rec("G", 0, 0, 0, 0, 0, 0) +
                      rec("PX", 3, 3, 0, 0, 1, 2) + rec("PX", 0, 0, 0, 0, 7, 8));
    EXPECT_EQ(printed(r.out),
              "  PX=10.000000, PY=20.000000 \n"
              "  PX=15.000000, PY=25.000000 \n"
              "  PX=2.000000, PY=4.000000 \n"
              "  PX=14.000000, PY=16.000000 \n");
    EXPECT_EQ(r.st.points.p[1].x, 15);  // a later G does not move it
    EXPECT_EQ(r.st.points.p[1].y, 25);
    EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(Points, PolarPointAtRightAngleIsNotQuiteOnTheAxis) {
    auto r = run_text(rec("PR", 3, -1, 0, 0, 10, 90));
    EXPECT_EQ(printed(r.out), "  PXr=0.000000, PYr=10.000000 \n");
    const Point& p = r.st.points.p[3];
    EXPECT_EQ(p.y, 10);
    // The double nearest to a right angle is not exact, so its cosine leaves a tiny positive x
    // that prints as zero.
    EXPECT_GT(p.x, 0);
    EXPECT_LT(p.x, 1e-15);
}

TEST(Points, PolarPointAtThirtyDegreesFallsJustBelowFive) {
    auto r = run_text(rec("PR", 1, -1, 0, 0, 10, 30));
    EXPECT_EQ(printed(r.out), "  PXr=8.660254, PYr=5.000000 \n");
    const Point& p = r.st.points.p[1];
    EXPECT_EQ(p.y, 4.999999999999999);
    // The point prints as 5.000000, yet 4.999999999999999 * 10 truncates to pixel 49, not 50.
    // Rounding the coordinate first would move the pixel.
    EXPECT_EQ(mm_to_pixel(p.y, 10.0), 49);
    EXPECT_EQ(mm_to_pixel(p.x, 10.0), 86);
}

TEST(Points, PolarPointRelativeToAnother) {
    // A negative radius points the opposite way: -10 at angle 0 from x = 50 gives 40.
    auto r = run_text(rec("PX", 1, -1, 0, 0, 50, 25) + rec("PR", 2, 1, 0, 0, -10, 0));
    EXPECT_EQ(r.st.points.p[2].x, 40);
    EXPECT_EQ(r.st.points.p[2].y, 25);
}

TEST(Points, NumberOutsideTheTableStoresNothing) {
    // The values include those just outside either end of the table. As a point's own number -1 is
    // an error, though as a reference it means absolute.
    for (int n : {1000, 9999, -1, -999}) {
        auto r = run_text(rec("PX", n, -1, 0, 0, 1, 2) + rec("PR", n, -1, 0, 0, 1, 2), "d.txt");
        EXPECT_EQ(printed(r.out), "") << n;
        std::string num = std::to_string(n);
        EXPECT_EQ(r.err, "d.txt:1: warning: PX ignored: point number " + num +
                             " outside 0 to 999\n"
                             "d.txt:2: warning: PR ignored: point number " + num +
                             " outside 0 to 999\n");
    }
}

TEST(Points, UndefinedReferenceReadsAsOriginWithAWarning) {
    auto r = run_text(rec("PX", 1, 7, 0, 0, 1, 2), "d.txt");
    EXPECT_EQ(printed(r.out), "  PX=1.000000, PY=2.000000 \n");
    EXPECT_EQ(r.err, "d.txt:1: warning: point 7 is not defined; (0, 0) used\n");
}

TEST(Conversions, MillimetresToPixelsTruncateTowardZero) {
    const struct {
        double mm;
        // 0.3 gives 2, not 3: the double lies just below 0.3, and a product rounded to double
        // would be exactly 3, so the multiplication has to keep more precision than that.
        std::int32_t px;
    } cases[] = {{0.05, 0}, {-0.05, 0}, {-0.15, -1}, {0.3, 2}, {1, 10}, {-1, -10}};
    for (auto c : cases) EXPECT_EQ(mm_to_pixel(c.mm, 10.0), c.px) << c.mm;
}

TEST(Conversions, HalfWidthOfAWidthField) {
    const struct {
        // The values follow (i4 - 1) / 2, never below 0. An even width thus gets the half of the
        // odd one beneath it: 3 and 4 both give 1.
        std::int32_t i4, half;
    } cases[] = {{-9, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {99, 49}};
    for (auto c : cases) EXPECT_EQ(half_width(c.i4), c.half) << c.i4;
}

TEST(Conversions, TruncationIsDefinedForEveryValue) {
    // Stands for every value that does not fit, NaN and the infinities included, where a plain C++
    // cast would be undefined. It is also a proper result: -2147483648.9 truncates to it, so it
    // cannot by itself tell a caller that the value was out of range.
    constexpr std::int32_t LOW = std::numeric_limits<std::int32_t>::min();
    const struct {
        long double v;
        std::int32_t t;
    } cases[] = {
        {2147483647.9L, 2147483647}, {2147483648.0L, LOW},  {-2147483648.9L, LOW},
        {-2147483649.0L, LOW},       {-0.9L, 0},            {1e30L, LOW},
        {-1e30L, LOW},               {std::numeric_limits<long double>::infinity(), LOW},
        {std::nanl(""), LOW},
    };
    for (auto c : cases) EXPECT_EQ(trunc_i32(c.v), c.t) << static_cast<double>(c.v);
}

}  // namespace
}  // namespace plix
