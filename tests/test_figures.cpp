// Figure commands at 10 pixels a millimetre (B 254, F 100 x 50): lines and
// crosses, circles and arcs, radial ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "commands/commands.hpp"
#include "raster/ring.hpp"
#include "harness.hpp"

namespace plix {
namespace {

using test::black_pixels;
using test::Pixels;
using test::printed;
using test::rate10;
using test::rec;
using test::rect;
using test::run_more;
using test::run_text;

// Defines point n at (x, y) millimetres; the -1 places it from the canvas corner.
std::string point(int n, double x, double y) { return rec("PX", n, -1, 0, 0, x, y); }

// The canvas after drawing `figures` with point 1 at (50, 25): pixel (500, 250).
Pixels around_centre(const std::string& figures) {
    return black_pixels(run_text(rate10() + point(1, 50, 25) + figures));
}

bool has(const Pixels& p, int x, int y) {
    return std::find(p.begin(), p.end(), std::make_pair(x, y)) != p.end();
}

// The smallest and largest column and row that hold a pixel, both ends included.
struct Box {
    int x0, x1, y0, y1;
    bool operator==(const Box& o) const {
        return x0 == o.x0 && x1 == o.x1 && y0 == o.y0 && y1 == o.y1;
    }
};

Box bounds(const Pixels& p) {
    // Starts inside out so that the first pixel sets all four sides. For an empty list it stays
    // that way, with x0 = 2^30 and x1 = -2^30.
    Box b{1 << 30, -(1 << 30), 1 << 30, -(1 << 30)};
    for (auto [x, y] : p) {
        b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    }
    return b;
}

// --- lines and crosses ------------------------------------------------------

TEST(Line, PrintsItsEndsAndDrawsTheBand) {
    // The points fall on pixels (10, 10) and (20, 10).
    const std::string ends = rate10() + point(1, 1, 1) + point(2, 2, 1);
    // The band reaches (i4 - 1) / 2 pixels, in whole numbers, to either side: 3 gives rows 9 to 11
    // and 5 gives rows 8 to 12. Widths 1 and 2 both give a single row, which leaves out the two
    // end pixels.
    const struct {
        std::string record;
        Pixels expected;
    } cases[] = {
        {rec("LI", 0, 1, 2, 3), rect(10, 20, 9, 11)},
        {rec("LI", 0, 1, 2, 1), rect(11, 19, 10, 10)},
        {rec("LI", 0, 1, 2, 2), rect(11, 19, 10, 10)},
        {rec("LI", 0, 1, 2, 5), rect(10, 20, 8, 12)},
        {rec("LI", 0, 1, 2, 3, 0, 0, 0, 'W'), rect(10, 20, 9, 11)},  // always black
    };
    for (auto& c : cases) {
        auto r = run_text(ends + c.record);
        // Taken from the last "  x0=" to the end, so the line must be the final thing printed.
        EXPECT_EQ(printed(r.out).substr(printed(r.out).rfind("  x0=")),
                  "  x0=10, y0=10, x1=20, y1=10 \n");
        EXPECT_EQ(black_pixels(r), c.expected) << c.record;
    }
    // With the ends exchanged the printed coordinates follow the record's order, while the pixels
    // stay the same.
    auto back = run_text(ends + rec("LI", 0, 2, 1, 3));
    EXPECT_NE(back.out.find("  x0=20, y0=10, x1=10, y1=10 \n"), std::string::npos);
    EXPECT_EQ(black_pixels(back), rect(10, 20, 9, 11));
}

// A line of no length gives no direction for a band, so even a width of 9 leaves the canvas empty.
TEST(Line, CoincidentEndsPrintButDrawNothing) {
    auto r = run_text(rate10() + point(1, 3, 3) + rec("LI", 0, 1, 1, 9));
    EXPECT_NE(r.out.find("  x0=30, y0=30, x1=30, y1=30 \n"), std::string::npos);
    EXPECT_TRUE(black_pixels(r).empty());
}

using test::united;

TEST(Cross, TwoBarsCentredOnThePoint) {
    // The centre is pixel (15, 15). The 1 mm of r1 is the whole length of a bar, so it reaches 5
    // pixels each way, from 10 to 20.
    const std::string centre = rate10() + point(1, 1.5, 1.5);
    auto wide = run_text(centre + rec("J", 0, 1, 0, 3, 1));
    Pixels wide_cross = united(rect(10, 20, 14, 16), rect(14, 16, 10, 20));
    // Two bars of 11 x 3 pixels share a square of 3 x 3: 33 + 33 - 9 = 57. The check shows that
    // united() counts the shared pixels once.
    EXPECT_EQ(wide_cross.size(), 57u);
    EXPECT_EQ(black_pixels(wide), wide_cross);
    EXPECT_EQ(printed(wide.out), printed(run_text(centre).out));  // J prints nothing

    auto thin = run_text(centre + rec("J", 0, 1, 0, 1, 1));
    // Thin bars leave out their end pixels, as thin lines do: 11 to 19 instead of 10 to 20.
    EXPECT_EQ(black_pixels(thin), united(rect(11, 19, 15, 15), rect(15, 15, 11, 19)));

    // Only a capital W erases; a small w draws in black like the other letters here.
    for (char col : {'w', ' ', 'B'})
        EXPECT_EQ(black_pixels(run_text(centre + rec("J", 0, 1, 0, 3, 1, 0, 0, col))), wide_cross);
}

TEST(Cross, WhiteCrossErasesExactlyItsPixels) {
    auto r = run_text(rate10() + point(1, 1.5, 1.5));
    // A clear bit is black, so this blackens the whole canvas and the white cross has something to
    // erase.
    std::fill(r.st.engine.canvas.bytes.begin(), r.st.engine.canvas.bytes.end(), 0x00);
    // Goes on with the state of the first run, which keeps both the point and the blackened
    // canvas.
    run_more(r, rec("J", 0, 1, 0, 3, 1, 0, 0, 'W'));
    Pixels whites;
    const auto& c = r.st.engine.canvas;
    // Row by row and left to right within a row, since the lists are compared in order. DX counts
    // bytes, hence the 8.
    for (int y = 0; y < c.DY; ++y)
        for (int x = 0; x < 8 * c.DX; ++x)
            if (!test::is_black(c.bytes.data(), c.DX, x, y)) whites.emplace_back(x, y);
    EXPECT_EQ(whites, united(rect(10, 20, 14, 16), rect(14, 16, 10, 20)));
}

// --- circles and arcs -------------------------------------------------------

TEST(CircleArithmetic, StepAndSamplesOfARadiusOf10) {
    // 10 mm at 10 pixels a millimetre is a radius of 100 pixels. The step is 0.3 pixel along the
    // ring: 0.3 / 100 = 0.003 radians, or 0.17189 degrees.
    double da = ring_step(10, 10);
    EXPECT_EQ(da, 0.17188733853924695);
    int samples = 0;
    double last = 0;
    // The limit lies a step and a little more past 360, so one sample falls beyond the full turn:
    // 2095 steps reach 360.104, and with the sample at 0 that makes 2096. The sum is formed in
    // extended precision and rounded to double at each step, so the rounding accumulates.
    for (double a = 0; 360 + static_cast<long double>(da) + 0.001 > a;
         a = static_cast<long double>(a) + da) {
        ++samples;
        last = a;
    }
    EXPECT_EQ(samples, 2096);
    EXPECT_NEAR(last, 360.104, 0.0005);
}

TEST(CircleArithmetic, PassesAThirdOfAPixelApart) {
    // Half-width 1 at 10 pixels a millimetre: from r1 - 0.1 to r1 + 0.1 mm.
    // Whether the pass at r1 + 0.1 is drawn depends on the rounding on the way.
    const struct {
        double r1;
        // From r1 - 0.1 to r1 + 0.1 mm there are six steps of a third of a pixel, hence seven
        // passes. At r1 = 20 rounding carries the last one past the limit and six remain.
        int passes;
    } cases[] = {{10, 7}, {20, 6}};
    for (auto c : cases) {
        int passes = 0;
        // rp is a double while both limits are long double; that difference in precision decides
        // whether the last pass counts.
        for (double rp = c.r1 - 0.1L; c.r1 + 0.1L >= rp; rp = next_pass(rp, 0.1)) ++passes;
        EXPECT_EQ(passes, c.passes) << c.r1;
    }
}

TEST(Circle, FullCircleWhateverTheEndAngleSays) {
    Pixels full = around_centre(rec("CL", 0, 1, 0, 1, 10));
    EXPECT_EQ(around_centre(rec("CL", 0, 1, 0, 1, 10, 0, 360)), full);
    // Positions are cut down to whole pixels. No sample falls exactly on 90 degrees, so the top
    // comes to just under 350 and is cut to 349, while the bottom, just over 150, stays in row
    // 150.
    EXPECT_EQ(bounds(full), (Box{400, 600, 150, 349}));
    EXPECT_TRUE(has(full, 600, 250));  // the sample at 0 degrees
}

TEST(Circle, ArcsRunCounterClockwiseAndNeverBackwards) {
    // An end angle below the start gives no arc; it is not carried on by a full turn.
    EXPECT_TRUE(around_centre(rec("CL", 0, 1, 0, 1, 10, 90, 0)).empty());
    // 420 degrees is 60 degrees a turn later, so this arc of 120 degrees crosses the positive x
    // axis.
    Pixels across = around_centre(rec("CL", 0, 1, 0, 1, 10, 300, 420));
    EXPECT_TRUE(has(across, 599, 250));  // the samples on either side of 360 degrees
    Box b = bounds(across);
    // cx + r/2 is column 550; one less allows for the cut to whole pixels and for a sample just
    // past the end angle.
    EXPECT_GE(b.x0, 549);  // 300 and 60 degrees lie at cx + r/2
    EXPECT_LT(b.y0, 250);
    EXPECT_GT(b.y1, 250);
}

TEST(Circle, StretchAlongX) {
    Pixels circle = around_centre(rec("CL", 0, 1, 0, 1, 10));
    // A factor of 1 equals the field left at 0, which therefore means no stretch. A factor of 2
    // doubles the reach in x to 200 pixels and leaves y alone.
    EXPECT_EQ(around_centre(rec("CL", 0, 1, 0, 1, 10, 0, 0, ' ', 1)), circle);
    EXPECT_EQ(bounds(around_centre(rec("CL", 0, 1, 0, 1, 10, 0, 0, ' ', 2))),
              (Box{300, 700, 150, 349}));
    // Mirrored about the centre's column, up to the truncation of positions;
    // the last sample lies just beyond 90 degrees.
    EXPECT_EQ(bounds(around_centre(rec("CL", 0, 1, 0, 1, 10, 0, 90, ' ', 1))),
              (Box{499, 600, 250, 349}));
    EXPECT_EQ(bounds(around_centre(rec("CL", 0, 1, 0, 1, 10, 0, 90, ' ', -1))),
              (Box{400, 500, 250, 349}));
}

TEST(Circle, WidthFieldGivesPasses) {
    Pixels one = around_centre(rec("CL", 0, 1, 0, 0, 10));
    // Widths up to 2, negative ones included, give one pass. 3 and 4 both give a half-width of 1
    // pixel and so the same set of passes.
    for (int i4 : {-3, 1, 2}) EXPECT_EQ(around_centre(rec("CL", 0, 1, 0, i4, 10)), one) << i4;
    Pixels three = around_centre(rec("CL", 0, 1, 0, 3, 10));
    EXPECT_EQ(around_centre(rec("CL", 0, 1, 0, 4, 10)), three);
    EXPECT_GT(three.size(), 2 * one.size());
    // The passes lie between 9.9 and 10.1 mm, so the ring's outline does too.
    EXPECT_EQ(bounds(three), (Box{399, 600, 149, 350}));
}

TEST(Circle, WithinOnePixelDrawsNothing) {
    // The centre is at 500.5 and 250.5 in pixels and the radius is 0.1 pixel, so the whole ring
    // stays inside one pixel.
    EXPECT_TRUE(black_pixels(run_text(rate10() + point(1, 50.05, 25.05) +
                                      rec("CL", 0, 1, 0, 1, 0.01))).empty());
}

TEST(Circle, RadiusMustBePositive) {
    for (double r1 : {0.0, -10.0}) {
        auto r = run_text(rate10() + point(1, 50, 25) + rec("CL", 0, 1, 0, 1, r1), "d.txt");
        EXPECT_TRUE(black_pixels(r).empty());
        // The whole text is compared: one warning for the record, not one for each sample or pass.
        EXPECT_EQ(r.err, "d.txt:4: warning: CL ignored: the radius must be a positive number\n");
    }
}

TEST(Cylinder, FarCylinderIsNearlyThePlainCircle) {
    Pixels plain = around_centre(rec("CL", 0, 1, 0, 1, 10));
    // With a cylinder of 1e6 mm the bend over 10 mm is far below a pixel. What differs is a
    // position close to a pixel's edge that is cut to the other side, hence a limit of one in a
    // hundred.
    Pixels wrapped = around_centre(rec("CZ", 0, 1, 0, 1, 10, 0, 0, ' ', 1e6));
    Pixels differ;
    // Both lists must already be sorted by row_order, the order passed here, or the difference
    // would be wrong.
    std::set_symmetric_difference(plain.begin(), plain.end(), wrapped.begin(), wrapped.end(),
                                  std::back_inserter(differ), test::row_order);
    EXPECT_LT(differ.size(), plain.size() / 100);
}

TEST(Cylinder, SignOfTheRadiusDoesNotMatter) {
    EXPECT_EQ(around_centre(rec("CZ", 0, 1, 0, 3, 10, 0, 0, ' ', -30)),
              around_centre(rec("CZ", 0, 1, 0, 3, 10, 0, 0, ' ', 30)));
}

TEST(Cylinder, RadiusEqualToTheCylinderReachesAQuarterTurn) {
    // At 0 degrees q = 1 and the offset is k * pi / 2 = 15.708 mm.
    Pixels p = around_centre(rec("CZ", 0, 1, 0, 1, 10, 0, 0, ' ', 10));
    // 15.708 mm is 157.08 pixels, and 500 + 157.08 is cut to column 657.
    EXPECT_TRUE(has(p, 657, 250));
    EXPECT_EQ(bounds(p).x1, 657);
}

TEST(Cylinder, SamplesBeyondTheCylinderAreLeftOutWithOneWarning) {
    // k = 1 mm: only the samples within 1 mm of the centre's column exist.
    auto r = run_text(rate10() + point(1, 50, 25) + rec("CZ", 0, 1, 0, 3, 10), "d.txt");
    // Three passes lose samples, yet the record warns once.
    EXPECT_EQ(r.err,
              "d.txt:4: warning: CZ: parts of the figure lie beyond the cylinder's reach and are "
              "left out\n");
    Box b = bounds(black_pixels(r));
    // The furthest a sample can go is 1 x pi / 2 = 1.571 mm, about 15.7 pixels, which keeps the
    // figure within columns 484 to 516.
    EXPECT_GE(b.x0, 484);
    EXPECT_LE(b.x1, 516);
}

// --- radial ticks -----------------------------------------------------------

TEST(Ticks, RaSpreadsSpokesEvenly) {
    // Four spokes are 90 degrees apart, at 45, 135, 225 and 315, so the pixels on the axes checked
    // below stay white.
    Pixels p = around_centre(rec("RA", 0, 1, 4, 1, 10, 45));
    // Thin spokes to (570, 320), (429, 320), (429, 179) and (570, 179),
    // without their end pixels: 69 + 70 + 70 + 70 pixels.
    EXPECT_EQ(p.size(), 279u);
    for (auto [x, y] : Pixels{{535, 285}, {465, 284}, {465, 215}, {534, 215}})
        EXPECT_TRUE(has(p, x, y)) << x << ',' << y;
    EXPECT_FALSE(has(p, 550, 250));
    EXPECT_FALSE(has(p, 500, 300));
}

TEST(Ticks, InkedPartOfASpoke) {
    // RA takes the start of the ink from r3 and its end from r4, as parts of the spoke. RS packs
    // both into r4: the whole part is the start in hundredths, the fraction is the end, so 85.95
    // runs from 0.85 to 0.95. Ink covers the pixels between kf and kt without either: 84 and 95
    // give 585 to 594. When both are zero the whole spoke is inked; an end not beyond the start
    // inks nothing.
    const struct {
        std::string record;
        Pixels expected;
    } cases[] = {
        {rec("RA", 0, 1, 1, 1, 10, 0, 0, ' ', 0), rect(501, 599, 250, 250)},
        {rec("RA", 0, 1, 1, 1, 10, 0, 0, ' ', 1), rect(501, 599, 250, 250)},
        {rec("RA", 0, 1, 1, 1, 10, 0, 0.8, ' ', 1), rect(581, 599, 250, 250)},
        {rec("RA", 0, 1, 1, 1, 10, 0, 0.8, ' ', 0), {}},
        {rec("RS", 0, 1, 1, 1, 10, 0, 0, ' ', 0), rect(501, 599, 250, 250)},
        {rec("RS", 0, 1, 1, 1, 10, 0, 0, ' ', 0.9), rect(501, 589, 250, 250)},
        // from 0.85 (kf 84) and to 0.9500000000000028 (kt 95, where 0.95 would give 94)
        {rec("RS", 0, 1, 1, 1, 10, 0, 0, ' ', 85.95), rect(585, 594, 250, 250)},
        // from 70 hundredths, the hundredth extended: 0.7 as a double, just below
        // (kf 69); a 64-bit hundredth gives 0.7000000000000001 (kf 70)
        {rec("RS", 0, 1, 1, 1, 10, 0, 0, ' ', 70.95), rect(570, 594, 250, 250)},
        {rec("RS", 0, 1, 1, 1, 10, 0, 0, ' ', 80), {}},
        {rec("RS", 0, 1, 1, 1, 10, 0, 0, ' ', 50.5), {}},
        {rec("RS", 0, 1, 1, 1, 10, 0, 0, ' ', 99.99), {}},
        {rec("RS", 0, 1, 1, 1, 10, 0, 0, ' ', -20.5), {}},  // from -0.2, to -0.5
    };
    for (auto& c : cases) EXPECT_EQ(around_centre(c.record), c.expected) << c.record;
}

TEST(Ticks, RsStepsFromTheStartAngle) {
    // Three spokes from 10 degrees in steps of 5 stand at 10, 15 and 20, drawn on the right as
    // three single RA spokes.
    EXPECT_EQ(around_centre(rec("RS", 0, 1, 3, 3, 10, 10, 5)),
              around_centre(rec("RA", 0, 1, 1, 3, 10, 10) + rec("RA", 0, 1, 1, 3, 10, 15) +
                            rec("RA", 0, 1, 1, 3, 10, 20)));
}

TEST(Ticks, RsStepsThatNeverReachTheEnd) {
    Pixels one = around_centre(rec("RS", 0, 1, 1, 3, 10, 20));
    // Five spokes with no step between them fall on one another and look like one.
    EXPECT_EQ(around_centre(rec("RS", 0, 1, 5, 3, 10, 20, 0)), one);   // zero step
    EXPECT_EQ(around_centre(rec("RS", 0, 1, 1, 3, 10, 20, -5)), one);  // one spoke, backwards
    // Three spokes a ten-thousandth of a degree apart: the first passes the end test.
    EXPECT_FALSE(around_centre(rec("RS", 0, 1, 3, 3, 10, 20, -0.0001)).empty());
    // The end test fails for the first spoke already.
    EXPECT_TRUE(around_centre(rec("RS", 0, 1, 3, 3, 10, 20, -5)).empty());
}

TEST(Ticks, SpokeCountBelowOneIsAnError) {
    for (const char* code : {"RA", "RS"}) {
        for (int i3 : {0, -5}) {
            auto r = run_text(rate10() + point(1, 50, 25) + rec(code, 0, 1, i3, 1, 10));
            // Searching back from the last but one character skips the final line feed, so the cut
            // leaves exactly the last line printed.
            EXPECT_EQ(printed(r.out).substr(printed(r.out).rfind('\n', printed(r.out).size() - 2) + 1),
                      "      err data !!!!  \n");
            EXPECT_TRUE(black_pixels(r).empty());
        }
    }
}

TEST(Ticks, SpokeWithinTheCentrePixelDrawsNothing) {
    // The twelve spokes begin and end inside pixel (500, 250), as the spoke's length is a tenth of
    // a pixel.
    EXPECT_TRUE(black_pixels(run_text(rate10() + point(1, 50.05, 25.05) +
                                      rec("RA", 0, 1, 12, 5, 0.01))).empty());
}

// --- what every figure does without a canvas or a point --------------------

TEST(Figures, WithoutCanvasOrPointNothingIsDrawnOrPrinted) {
    const char* codes[] = {"LI", "J", "CL", "CZ", "RA", "RS"};
    for (const char* code : codes) {
        // B alone makes no canvas; F does that, and it is left out here.
        auto before = run_text(rec("B", 254, 0, 0, 0) + rec(code, 0, 1, 1, 3, 10), "d.txt");
        EXPECT_EQ(printed(before.out), "") << code;
        EXPECT_EQ(before.err, std::string("d.txt:2: warning: ") + code +
                                  " ignored: no canvas yet (B and F must come first)\n");

        // LI takes its second point from i3; the others their spoke count.
        int i3 = std::string(code) == "LI" ? -5 : 1;
        auto bad_point = run_text(rate10() + rec(code, 0, -5, i3, 3, 10, 0, 0, ' ', 5), "d.txt");
        // Equal to what rate10() prints by itself, so the figure adds no line of its own, not even
        // the ends that LI would print.
        EXPECT_EQ(printed(bad_point.out), printed(run_text(rate10()).out)) << code;
        // Just the beginning is compared, because LI has two bad point numbers and may have more
        // to say.
        EXPECT_EQ(bad_point.err.rfind("d.txt:3: warning: point number -5 outside 0 to 999\n", 0), 0u)
            << bad_point.err;
        EXPECT_TRUE(black_pixels(bad_point).empty()) << code;
    }
}

TEST(Figures, UndefinedPointReadsAsTheOrigin) {
    auto r = run_text(rate10() + point(1, 2, 0) + rec("LI", 0, 7, 1, 1), "d.txt");
    EXPECT_NE(r.out.find("  x0=0, y0=0, x1=20, y1=0 \n"), std::string::npos);
    EXPECT_EQ(r.err, "d.txt:4: warning: point 7 is not defined; (0, 0) used\n");
    // A thin line from (0, 0) to (20, 0) without its end pixels. The warning leaves the figure to
    // be drawn, unlike a point number out of range.
    EXPECT_EQ(black_pixels(r), rect(1, 19, 0, 0));
}

}  // namespace
}  // namespace plix
