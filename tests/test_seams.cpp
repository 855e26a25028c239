// Every place where a shortcut cuts the plain loop's work into pieces is a
// seam: what the plain loop carries from one sample to the next must cross
// it, or the seam must lie where nothing drawn depends on it. Each seam has
// a drawing here, at a rate where one step of a ring covers many pixels and
// strokes run thousands of pixels, drawn on one thread, on several and by
// the plain loops: all three must give the same canvas and console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "harness.hpp"
#include "raster/ring.hpp"

namespace plix {
namespace {

using test::rec;
using test::run_text;

// A record whose real fields are written as given, for values %9.3f cannot
// hold (6.192e-08, say).
std::string rec_text(const char* code, int i1, int i2, int i3, int i4, const char* r1,
                     const char* r2 = "0", const char* r3 = "0", char col = ' ', const char* r4 = "0") {
    char line[128];
    std::snprintf(line, sizeof line, "%-4.4s%4d %3d %3d %2d %9.9s %9.9s %9.9s%c%9.9s  \n", code, i1, i2, i3,
                  i4, r1, r2, r3, col, r4);
    return line;
}

std::string frame(int dpi, double width, double height) {
    return rec("B", dpi, 0, 0, 0) + rec("F", 0, 0, 0, 0, width, height);
}

std::string point(int n, double x, double y) { return rec("PX", n, -1, 0, 0, x, y); }

// Many short lines, every seventh white: more figures than a batch holds.
std::string many_lines() {
    std::string text = point(1, 0.2, 0.2);
    for (int i = 0; i < 1100; ++i) {
        text += point(2, 0.1 + (i % 37) * 0.1, 0.1 + (i % 41) * 0.09);
        text += rec("LI", 0, 1, 2, 1 + 2 * (i % 3), 0, 0, 0, i % 7 == 0 ? 'W' : ' ');
    }
    return text;
}

// Black strokes of one colour, 600 apart, each fourth record drawing again
// one of the last hundred: more than are remembered, so that the strokes
// kept are forgotten and kept again while repeats come. Then a label of more
// strokes than are remembered, twice.
std::string strokes_past_the_bound() {
    std::string text = point(1, 0.2, 0.2);
    auto line_to = [&](int k) {
        text += point(2, 0.1 + (k % 37) * 0.1, 0.1 + (k / 37) * 0.2);
        text += rec("LI", 0, 1, 2, 1 + 2 * (k % 3));
    };
    for (int i = 0; i < 1300; ++i) {
        line_to(i % 600);
        if (i % 4 == 0 && i >= 100) line_to((i - 1 - i % 97) % 600);
    }
    std::string label = rec("TX", 0, 1, 0, 1, 0.4);
    label = label.substr(0, label.size() - 1) + std::string(120, 'O') + "\n";
    return text + label + label;
}

struct Seam {
    const char* name;   // the seam, and where it lives
    std::string drawing;
};

const Seam SEAMS[] = {
    // A pass's polygon goes on across the overlap of the last stretch of a
    // turn and the first of the next; it is cut only where angles were
    // jumped over, beyond one side of the area (walk_stretches).
    {"ring stretches across 0 degrees (raster/ring.cpp, walk_stretches)",
     frame(9600, -1.3, -1.3) + rec("CL", 0, 0, 0, 0, 1, -10, 10)},
    {"ring stretches across 360 degrees", frame(9600, -1.3, -1.3) + rec("CL", 0, 0, 0, 0, 1, 350, 370)},
    {"ring stretches over three turns", frame(9600, -1.3, -1.3) + rec("CL", 0, 0, 0, 5, 1, 0, 1100)},
    {"cylinder arc across a turn", frame(999, 5, 5) + point(1, 4.5, 4.5) + rec("CZ", 0, 1, 0, 3, 4, 90, 450, ' ', 5)},
    {"ellipse stretched fifty times over a turn and three quarters",
     frame(294, 30, 30) + point(1, 17, 17) + rec("CL", 0, 1, 0, 3, 1, 0, 630, ' ', 50)},
    // The walk jumps over the angles whose samples all lie beyond one side
    // of the area and lands where single steps land (jump_to).
    {"ring jumps over the angles off the canvas (raster/ring.cpp, jump_to)",
     frame(9600, 0, 0) + point(1, 2, -18) + rec("CL", 0, 1, 0, 3, 20, -30, 1000)},
    // A chunk's last angle is the next chunk's first (carry_over).
    {"ring chunks of angles (raster/ring.cpp, carry_over)",
     frame(9600, 0, 0) + point(1, 2, 2) + rec("CL", 0, 1, 0, 7, 1.9, 0, 800)},
    // Segments wholly beyond a side of the area are not drawn; the polygon
    // starts again from the angle before the first that may reach it.
    {"ring leaving the canvas and coming back (raster/ring.cpp, draw_stretch)",
     frame(9600, 0, 0) + point(1, 0.2, 2) + rec("CL", 0, 1, 0, 3, 1.5, 0, 0, ' ', 2)},
    {"cylinder without samples near 0 and 180 degrees, steep beside them",
     frame(9600, 0, 0) + point(1, 2, 2) + rec("CZ", 0, 1, 0, 5, 1.5, 0, 720, ' ', 1.2)},
    // Each stripe draws what falls in it, from the whole figure (pool.cpp,
    // draw_job_in): lines and rings cross every stripe's edges.
    {"figures across every stripe (engine/pool.cpp, engine/job.cpp)",
     frame(9600, 0, 0) + point(1, 0, 0) + point(2, 4, 4) + point(3, 0, 4) + point(4, 4, 0) + point(5, 2, 2) +
         rec("LI", 0, 1, 2, 1) + rec("LI", 0, 3, 4, 41) + rec("CL", 0, 5, 0, 9, 1.7, 0, 0, ' ', 1.1)},
    // Batches are drawn one after another in every stripe, in record order
    // (engine/engine.cpp, send_batch).
    {"more figures than a batch holds, of both colours (engine/engine.cpp)",
     frame(2400, 0, 0) + many_lines()},
    // A stroke drawn again in its colour changes nothing, unless the other
    // colour, a ring or a new canvas came between (leave_out_repeats).
    {"strokes remembered, forgotten at the other colour and a new canvas (engine/engine.cpp)",
     frame(2400, 10, 10) + point(1, 1, 1) + point(2, 12, 11) + point(3, 7, 6) + rec("LI", 0, 1, 2, 9) +
         rec("J", 0, 3, 0, 5, 3, 0, 0, 'W') + rec("LI", 0, 1, 2, 9) + rec("CL", 0, 3, 0, 3, 2) +
         rec("J", 0, 3, 0, 7, 2, 0, 0, 'W') + rec("J", 0, 3, 0, 7, 2, 0, 0, 'W') + rec("LI", 0, 1, 2, 9) +
         frame(2400, 10, 10) + rec("LI", 0, 1, 2, 9)},
    {"strokes remembered past the table's bound, and a label of more (engine/engine.cpp, keep_stroke)",
     frame(2400, 0, 0) + strokes_past_the_bound()},
    // A band fills between its outer lines where they touch in every column
    // (raster/band.cpp, touching_distance); its state is kept from band to
    // band on a thread.
    {"wide band whose lines touch only with the step's allowance (raster/band.cpp)",
     frame(300, 100, 100) + point(1, 45.352, 24.596) + point(2, 36.411, 64.393) + rec("LI", 0, 1, 2, 99)},
    {"bands of other lengths and slopes one after another on a thread",
     frame(300, 100, 100) + point(1, 45.352, 24.596) + point(2, 36.411, 64.393) + point(3, 80, 10) +
         rec("LI", 0, 1, 3, 61) + rec("LI", 0, 3, 2, 99, 0, 0, 0, 'W') + rec("LI", 0, 2, 1, 45)},
    // A stroke whose every pixel has its colour is skipped: a white thread
    // through the band must still be covered (raster/footprint.cpp).
    {"footprint of a stroke over a band with a white thread (raster/footprint.cpp)",
     frame(2400, 10, 10) + point(1, 1, 2) + point(2, 12, 11) + point(3, 1, 11) + point(4, 13, 1) +
         point(5, 12, 11.01) + rec("LI", 0, 1, 2, 99) + rec("LI", 0, 3, 4, 1, 0, 0, 0, 'W') + rec("LI", 0, 1, 5, 99)},
    // Positions formed in double are formed again exactly near an integer
    // (pixel_along, block_pixels, ellipse_pixel, dda_plot_inside): centres
    // and ends on whole pixels put many samples there.
    {"samples on whole pixels, formed again exactly (raster/exact.hpp callers)",
     frame(2540, 5, 5) + point(1, 4.5, 4.5) + point(2, 0.01, 0.01) + point(3, 8.01, 4.01) + point(4, 2, 8) +
         rec("CL", 0, 1, 0, 5, 4) + rec("CL", 0, 1, 0, 3, 1, 0, 0, ' ', 3) + rec("LI", 0, 2, 3, 1) +
         rec("LI", 0, 2, 4, 9) + rec("RA", 0, 1, 120, 3, 4.4, 0, 0.9, ' ', 1)},
    // Sample positions come from a table, then from arithmetic runs
    // (raster/samples.cpp); a stroke's parallel lines lend their increments
    // to the next of the same run (raster/parallel_line.cpp, RecentRuns).
    {"strokes past the table of sample positions, with far ends (raster/samples.cpp)",
     frame(9600, 40, -3) + point(1, -1, 0.5) + point(2, 45, 0.6) + point(3, -20, 0.1) + point(4, 24, 0.9) +
         rec("LI", 0, 1, 2, 3) + rec("LI", 0, 3, 4, 21) + rec("LI", 0, 1, 2, 1, 0, 0, 0, 'W')},
};

TEST(Seams, EachEqualsThePlainLoopsWhereAStepCoversManyPixels) {
    for (const Seam& s : SEAMS) {
        auto plain = run_text(s.drawing, "seam.txt", true);
        ASSERT_FALSE(test::black_pixels(plain).empty()) << s.name;
        for (int threads : {1, 5}) {
            auto fast = run_text(s.drawing, "seam.txt", false, threads);
            EXPECT_EQ(fast.st.engine.canvas.bytes, plain.st.engine.canvas.bytes) << s.name << ", " << threads << " threads";
            EXPECT_EQ(fast.out, plain.out) << s.name;
            EXPECT_EQ(fast.err, plain.err) << s.name;
        }
    }
}

// The pixels the first drawing loses at a turn: the reference draws
// column 377 from row 14 to row 23.
TEST(Seams, ArcAcrossZeroDrawsTheSegmentAtTheTurn) {
    for (int threads : {1, 5}) {
        auto r = run_text(frame(9600, -1.3, -1.3) + rec("CL", 0, 0, 0, 0, 1, -10, 10), "arc.txt", false, threads);
        for (int y = 14; y <= 23; ++y)
            EXPECT_TRUE(test::is_black(r.st.engine.canvas.bytes.data(), r.st.engine.canvas.DX, 377, y)) << y;
    }
}

// Whether a ring drawn whole, and stripe by stripe in each set of `cuts`,
// equals the plain loop on a white canvas of DX bytes by DY rows.
::testing::AssertionResult ring_equals_plain(const Ring& ring, int DX, int DY,
                                             const std::vector<std::vector<Area>>& cuts) {
    Canvas plain;
    plain.bytes.assign(static_cast<std::size_t>(DX) * DY, 0xFF);
    plain.DX = DX;
    plain.DY = DY;
    Canvas whole = plain, striped = plain;
    draw_ring_plain(ring, plain);
    draw_ring_in(ring, whole, whole_canvas(DX, DY));
    if (whole.bytes != plain.bytes) return ::testing::AssertionFailure() << "drawn whole";
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        std::fill(striped.bytes.begin(), striped.bytes.end(), 0xFF);
        for (const Area& a : cuts[i]) draw_ring_in(ring, striped, a);
        if (striped.bytes != plain.bytes) return ::testing::AssertionFailure() << "drawn in stripes " << i;
    }
    return ::testing::AssertionSuccess();
}

// Row stripes of `rows` and column stripes of `columns` pixels.
std::vector<std::vector<Area>> row_and_column_stripes(int DX, int DY, int rows, int columns) {
    const int W = 8 * DX;
    std::vector<std::vector<Area>> cuts(2);
    for (int y = 0; y < DY; y += rows) cuts[0].push_back({0, W, y, std::min(y + rows, DY)});
    for (int x = 0; x < W; x += columns) cuts[1].push_back({x, x + columns, 0, DY});
    return cuts;
}

// Rings at rates from 10 to 390 pixels a millimetre, where one step of
// 0.03 mm covers up to a dozen pixels (an ellipse's or a steep cylinder's
// many more): arcs across 0, 360 and later turns, drawn whole, in row
// stripes and in column stripes, equal the plain loop.
TEST(Seams, RandomRingsAtHighRatesEqualThePlainLoop) {
    const double rates[] = {10, 39.33, 100, 393.7};
    std::mt19937 rng(59);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> pick(0, 9), half(0, 4);
    const double stretches[] = {1, 0.4, 3, -1, 50};
    for (double rate : rates) {
        constexpr int DX = 40, DY = 300, W = 8 * DX;  // 320 x 300 pixels
        const std::vector<std::vector<Area>> cuts = row_and_column_stripes(DX, DY, 37, 64);
        double side = W / rate;  // the canvas in millimetres
        for (int i = 0; i < 30; ++i) {
            bool cz = pick(rng) < 3;
            double r1 = side * (0.05 + unit(rng)), a0 = 360 * std::round(unit(rng) * 4 - 2) - 30 * unit(rng);
            double a1 = a0 + 30 + 1000 * unit(rng) * unit(rng);
            double k = cz ? r1 * (0.7 + unit(rng)) : stretches[pick(rng) % 5];
            Ring ring{cz ? Shape::cylinder : Shape::ellipse, side * (unit(rng) * 1.4 - 0.2),
                      side * (unit(rng) * 1.4 - 0.2), k, a0, a1, ring_step(r1, rate), rate, {}};
            double p = 1.0L / rate;
            ring.radii = pass_radii(r1, static_cast<long double>(half(rng)) / rate, p);
            EXPECT_TRUE(ring_equals_plain(ring, DX, DY, cuts))
                << (cz ? "CZ r1 " : "CL r1 ") << r1 << " k " << k << " from " << a0 << " to " << a1 << " at rate "
                << rate;
        }
    }
}

// An ellipse's double cosine and sine come by rotation from the first angle
// of each chunk of angles. Steps of 1/8 degree keep the walk's sums exact,
// so that it reaches an angle of 30 degrees and its multiples to the last
// bit, 1 to 511 steps after the start (the chunks hold 256), in the first
// turn and up to a hundred turns on, where the angles' size widens the
// bound, and a thousand turns either way, where the bound is too wide and
// the libm's trig is taken instead. There a cosine or sine of +-1/2, on a centre and a radius of whole
// pixels, puts one coordinate on a pixel's edge but for the last bits of
// the extended trig; the other coordinate, on a centre placed for it,
// crosses into the next pixel at that very sample, so that the side of the
// edge the sample falls on shows. Only the extended evaluation puts it on
// the plain loop's side.
TEST(Seams, RotatedTrigOnAPixelEdgeEqualsThePlainLoop) {
    constexpr int DX = 40, DY = 320;
    constexpr double DEG = 3.14159265358979323846 / 180;
    const std::vector<std::vector<Area>> cuts = row_and_column_stripes(DX, DY, 16, 40);
    std::vector<int> turns = {-1000, 1000};
    for (int turn = -40; turn <= 100; turn += 4) turns.push_back(turn);
    for (double rate : {10.0, 40.0})
        for (double stretch : {1.0, 0.5, -1.25})
            for (double at = 30; at < 360; at += 30) {
                double c = std::cos(at * DEG), s = std::sin(at * DEG);
                bool x_on_edge = std::fabs(std::fabs(c) - 0.5) < 1e-9;
                if (!x_on_edge && std::fabs(std::fabs(s) - 0.5) > 1e-9) continue;  // 90 and its multiples
                // The other coordinate, 120 pixels from the centre at 160, and
                // whether it grows along the walk; placed 0.02 pixels past an
                // edge, less than one step's move.
                double other = x_on_edge ? 120 * s : 120 * stretch * c;
                bool grows = x_on_edge ? c > 0 : stretch * s < 0;
                double past = std::round(160 + other) + (grows ? 0.02 : -0.02) - other;
                double X = (x_on_edge ? 160 : past) / rate, Y = (x_on_edge ? past : 160) / rate;
                for (int turn : turns)
                    for (int before : {1, 100, 255, 256, 511}) {
                        double a0 = 360.0 * turn + at - before / 8.0;
                        Ring ring{Shape::ellipse, X, Y, stretch, a0, a0 + 64 + 2, 1 / 8.0, rate, {120 / rate}};
                        EXPECT_TRUE(ring_equals_plain(ring, DX, DY, cuts))
                            << "rate " << rate << " stretch " << stretch << ", " << before << " steps before "
                            << 360.0 * turn + at;
                    }
            }
}

// Numbers that depend on the width each quantity is held at, and on the
// order of its operations: each differs from what a plausible slip gives.
TEST(Exactness, ThirdOfAPixelBetweenPassesIsExtended) {
    // At 50 dpi a CL of radius 10 and width 3 has six passes from r1 - p;
    // with a third held as a double the seventh, at r1 + p, is drawn too.
    double rate = 50 / 25.4L;
    double p = 1.0L / rate, w = 1.0L / rate;
    EXPECT_EQ(pass_radii(10, w, p).size(), 6u);
}

TEST(Exactness, PaperWidthIsAFloat) {
    // 18.930556 as a float lies below it, so that 22.930556 mm at 72 dpi
    // falls short of 65 pixels: XPIX is 64, where a double gives 65 and 96.
    auto r = run_text(rec_text("B", 72, 0, 0, 0, "0") + rec_text("F", 0, 0, 0, 0, "18.930556", "20"));
    EXPECT_EQ(r.st.engine.canvas.XPIX, 64);
}

TEST(Exactness, RingStepForARadiusWhoseLastBitDependsOnTheOrder) {
    // (0.03 * rate * 360) / (r1 * 2 * pi * rate), each product from left to
    // right in extended precision: 0x1.bd10ff9c692e1p-4 for 15.819 mm at 10
    // pixels a millimetre; 0.03 * 360 / (2 * pi * r1) gives ...2e0p-4.
    EXPECT_EQ(ring_step(15.819, 10), 0x1.bd10ff9c692e1p-4);
}

TEST(Exactness, AngleJumpStopsShortOfAPowerOfTwo) {
    // From -64 - 5000 * 1000 u toward zero by 1000.4 u, u the spacing of
    // doubles at 64: the steps add 1000 u above 64 in magnitude and 1000.5 u
    // below, and the first at or above -63.9999999998579 is
    // -63.999999999857813. A jump that runs to the power of two lands a bit
    // further on.
    const double u = 0x1p-46;
    Ring walk{Shape::ellipse, 0, 0, 1, -64 - 5000 * 1000 * u, 0, 1000.4 * u, 10, {1}};
    EXPECT_EQ(first_angle_from(walk, -63.9999999998579L), -0x1.fffffffffb1d5p+5);
}

TEST(Exactness, CylinderFlatOffsetIsStoredAsADouble) {
    // A CZ sample whose x lies on the edge between columns 259 and 260 to
    // the last bit: the flat offset c, stored as a double, puts it on 259;
    // kept in extended precision it moves to 260. The next sample lies on
    // 259 a third of a pixel higher, so 260 stays white.
    std::string text = rec("B", 254, 0, 0, 0) + rec("F", 0, 0, 0, 0, 40, 40) +
                       rec_text("PX", 1, -1, 0, 0, "20.090924", "25") + rec_text("PX", 2, 1, 0, 0, "6.192e-08") +
                       rec_text("PX", 3, 2, 0, 0, "-3.32e-12") + rec_text("CZ", 0, 3, 0, 1, "5", "1.074", "2", ' ', "6");
    for (bool plain : {true, false}) {
        auto r = run_text(text, "cz.txt", plain);
        const std::uint8_t* c = r.st.engine.canvas.bytes.data();
        EXPECT_TRUE(test::is_black(c, r.st.engine.canvas.DX, 259, 250)) << (plain ? "plain" : "fast");
        EXPECT_FALSE(test::is_black(c, r.st.engine.canvas.DX, 260, 250)) << (plain ? "plain" : "fast");
    }
}

TEST(Exactness, StrokesRememberedOnlyOnTheirCanvas) {
    // The same LI on a second canvas is drawn there: the new canvas is
    // white, whatever the old one held.
    std::string line = point(1, 10, 10) + point(2, 60, 30) + rec("LI", 0, 1, 2, 5);
    std::string twice = test::rate10() + line + test::rate10() + line;
    auto once = run_text(test::rate10() + line, "t.txt", false, 1);
    ASSERT_FALSE(test::black_pixels(once).empty());
    for (int threads : {1, 5})
        EXPECT_EQ(run_text(twice, "t.txt", false, threads).st.engine.canvas.bytes, once.st.engine.canvas.bytes)
            << threads << " threads";
}

}  // namespace
}  // namespace plix
