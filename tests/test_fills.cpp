// DS and PG: filled discs, annuli, sectors and polygons. Their pixels by
// the rules, the same by the row fill, stripe by stripe and by the plain
// loops, no gap against the strokes along their edges, and bad fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "harness.hpp"
#include "raster/fill.hpp"

namespace plix {
namespace {

using test::black_pixels;
using test::Pixels;
using test::rec;
using test::RunOutput;
using test::run_text;

// Paper of `mm` x `mm` at `dpi`, and point 1 at (x, y).
std::string sheet(int dpi, double mm, double x, double y) {
    return rec("B", dpi, 0, 0, 0) + rec("F", 0, 0, 0, 0, mm, mm) + rec("PX", 1, -1, 0, 0, x, y);
}

// The drawing by the plain loops, on one thread and on three (stripes):
// the canvases must be equal byte for byte.
void expect_same_every_way(const std::string& text) {
    RunOutput plain = run_text(text, "test.txt", true, 1);
    RunOutput one = run_text(text, "test.txt", false, 1);
    RunOutput three = run_text(text, "test.txt", false, 3);
    ASSERT_TRUE(plain.st.engine.canvas.made);
    EXPECT_TRUE(one.st.engine.canvas.bytes == plain.st.engine.canvas.bytes) << text;
    EXPECT_TRUE(three.st.engine.canvas.bytes == plain.st.engine.canvas.bytes) << text;
    EXPECT_EQ(one.out, plain.out);
    EXPECT_EQ(three.err, plain.err);
}

bool black_at(const RunOutput& r, int x, int y) {
    const Canvas& c = r.st.engine.canvas;
    return test::is_black(c.bytes.data(), c.DX, x, y);
}

// The white pixels no 4-connected path of white pixels joins to the edge of
// the canvas or to the pixel `inside` (a hole the figure leaves on
// purpose), marked in a mask of the canvas's pixels.
std::vector<char> enclosed_white(const RunOutput& r, std::pair<int, int> inside = {-1, -1}) {
    const Canvas& c = r.st.engine.canvas;
    int W = c.DX * 8, H = c.DY;
    std::vector<char> reached(static_cast<std::size_t>(W) * H, 0);
    std::vector<std::pair<int, int>> todo;
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= W || y >= H || reached[y * W + x] || black_at(r, x, y)) return;
        reached[y * W + x] = 1;
        todo.push_back({x, y});
    };
    for (int x = 0; x < W; ++x) visit(x, 0), visit(x, H - 1);
    for (int y = 0; y < H; ++y) visit(0, y), visit(W - 1, y);
    visit(inside.first, inside.second);
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
    }
    std::vector<char> enclosed(reached.size(), 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) enclosed[y * W + x] = !reached[y * W + x] && !black_at(r, x, y);
    return enclosed;
}

// The enclosed white pixels of `both` that `stroke` alone does not enclose:
// the gaps between a stroke and a fill drawn to meet it. (A wide stroke at
// a very high resolution may leave white pores between its own lines.)
int gaps_between(const RunOutput& both, const RunOutput& stroke, std::pair<int, int> inside = {-1, -1}) {
    std::vector<char> a = enclosed_white(both, inside), b = enclosed_white(stroke, inside);
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) count += a[i] && !b[i];
    return count;
}

TEST(Fills, DiscTakesThePixelsWhoseMiddleLiesWithinTheRadius) {
    // Rate 10: the centre (5, 5) mm is pixel corner (50, 50); a radius of
    // 0.1 mm is one pixel, which the middles of the four pixels around the
    // corner lie within (0.707 pixels off) and no other (1.58 or more).
    RunOutput r = run_text(sheet(254, 10, 5, 5) + rec("DS", 0, 1, 0, 0, 0.1));
    EXPECT_EQ(black_pixels(r), (Pixels{{49, 49}, {50, 49}, {49, 50}, {50, 50}}));
    // 1.6 pixels: the 8 middles at 1.58 come in too, not the 4 at 2.12.
    RunOutput wider = run_text(sheet(254, 10, 5, 5) + rec("DS", 0, 1, 0, 0, 0.16));
    EXPECT_EQ(black_pixels(wider).size(), 12u);
    // An annulus from 0.1 to 0.16 mm: those 8 alone.
    RunOutput ring = run_text(sheet(254, 10, 5, 5) + rec("DS", 0, 1, 0, 0, 0.16, 0, 0, ' ', 0.1));
    EXPECT_EQ(black_pixels(ring).size(), 8u);
    EXPECT_FALSE(black_at(ring, 49, 49));
    // The quarter from 0 to 90 degrees: the middles up and to the right of
    // the centre, (50, 50), and of the 8, (51, 50) and (50, 51).
    RunOutput quarter = run_text(sheet(254, 10, 5, 5) + rec("DS", 0, 1, 0, 0, 0.16, 0, 90));
    EXPECT_EQ(black_pixels(quarter), (Pixels{{50, 50}, {51, 50}, {50, 51}}));
}

TEST(Fills, DiscsAndSectorsMeetingAtARadiusOrAnAngleTile) {
    const struct {
        int dpi;
        double paper, dx, dy;  // the centre's offset from the middle, mm
    } sheets[] = {{100, 16, 0, 0}, {254, 16, 0.03, -0.03}, {1200, 6, 0.0021, 0.0013}, {4800, 2, 0.00007, 0.0004}};
    for (auto s : sheets) {
        double middle = s.paper / 2 + 2, outer = s.paper * 0.45, inner = s.paper * 0.2;
        std::string base = sheet(s.dpi, s.paper, middle + s.dx, middle + s.dy);
        RunOutput whole = run_text(base + rec("DS", 0, 1, 0, 0, outer));
        RunOutput in = run_text(base + rec("DS", 0, 1, 0, 0, inner));
        RunOutput out = run_text(base + rec("DS", 0, 1, 0, 0, outer, 0, 0, ' ', inner));
        const char* parts[][2] = {{"0", "100"}, {"100", "215.5"}, {"215.5", "360"}};
        std::vector<RunOutput> sectors;
        for (auto& p : parts)
            sectors.push_back(run_text(base + rec("DS", 0, 1, 0, 0, outer, std::stod(p[0]), std::stod(p[1]))));
        Pixels all = black_pixels(whole);
        EXPECT_EQ(test::united(black_pixels(in), black_pixels(out)), all) << s.dpi;
        std::size_t both = black_pixels(in).size() + black_pixels(out).size();
        EXPECT_EQ(both, all.size()) << s.dpi << " dpi: the disc and the annulus overlap";
        Pixels sum;
        std::size_t count = 0;
        for (RunOutput& r : sectors) {
            sum = test::united(sum, black_pixels(r));
            count += black_pixels(r).size();
        }
        EXPECT_EQ(sum, all) << s.dpi;
        EXPECT_EQ(count, all.size()) << s.dpi << " dpi: sectors overlap";
    }
}

TEST(Fills, DiscAndCircleOfTheSameRadiusLeaveNoWhitePixelBetweenThem) {
    std::mt19937 rng(22);
    std::uniform_real_distribution<double> off(-0.05, 0.05), share(0.05, 1);
    const struct {
        int dpi, figures;
        double paper;  // the centre is in the middle, the largest radius a quarter of it
    } sheets[] = {{72, 12, 40}, {300, 12, 40}, {1200, 6, 12}, {2400, 3, 8}, {9600, 2, 2}};
    for (auto s : sheets)
        for (int i = 0; i < s.figures; ++i) {
            double x = s.paper / 2 + 2 + off(rng), y = s.paper / 2 + 2 + off(rng), r = share(rng) * s.paper / 4;
            int cx = static_cast<int>(x * s.dpi / 25.4), cy = static_cast<int>(y * s.dpi / 25.4);
            for (int width : {3, 5}) {
                std::string base = sheet(s.dpi, s.paper, x, y) + rec("CL", 0, 1, 0, width, r);
                RunOutput circle = run_text(base);
                // The disc inside the circle, and an annulus outside it.
                RunOutput disc = run_text(base + rec("DS", 0, 1, 0, 0, r));
                EXPECT_EQ(gaps_between(disc, circle), 0) << s.dpi << " dpi, radius " << r << ", width " << width;
                RunOutput annulus = run_text(base + rec("DS", 0, 1, 0, 0, r + s.paper / 8, 0, 0, ' ', r));
                EXPECT_EQ(gaps_between(annulus, circle, {cx, cy}), 0) << s.dpi << " dpi, radius " << r;
            }
        }
}

// Point n at (x, y).
std::string point(int n, double x, double y) { return rec("PX", n, -1, 0, 0, x, y); }

// A record whose reals may be far beyond what fits in "%9.3f".
std::string rec_e(const char* code, int i1, int i2, int i3, int i4, double r1, double r2 = 0,
                  double r3 = 0, char col = ' ', double r4 = 0) {
    char line[128];
    std::snprintf(line, sizeof line, "%-4.4s%4d %3d %3d %2d %9.2e %9.2e %9.2e%c%9.2e  \n", code, i1, i2,
                  i3, i4, r1, r2, r3, col, r4);
    return line;
}

// A polygon of points 10 on, with an LI of `width` along each edge.
std::string outlined(const std::vector<std::pair<double, double>>& corners, int width) {
    std::string text;
    int n = static_cast<int>(corners.size());
    for (int i = 0; i < n; ++i) text += point(10 + i, corners[i].first, corners[i].second);
    text += rec("PG", 10, 10 + n - 1, 0, 0);
    for (int i = 0; i < n; ++i) text += rec("LI", 0, 10 + i, 10 + (i + 1) % n, width);
    return text;
}

TEST(Fills, PolygonTakesThePixelsInsideItsOutlineAndTilesAlongAnEdge) {
    // Rate 10: corners (1, 1) and (3, 2) mm are pixels (10, 10) and (30, 20).
    // A pixel on the left or bottom edge is inside, one on the right or top
    // edge outside: 20 x 10 pixels, whichever way round the outline runs.
    const std::string square = point(10, 1, 1) + point(11, 3, 1) + point(12, 3, 2) + point(13, 1, 2);
    const std::string reversed = point(10, 1, 2) + point(11, 3, 2) + point(12, 3, 1) + point(13, 1, 1);
    for (const std::string& corners : {square, reversed}) {
        RunOutput r = run_text(sheet(254, 10, 5, 5) + corners + rec("PG", 10, 13, 0, 0));
        EXPECT_EQ(black_pixels(r), test::rect(10, 29, 10, 19));
    }
    // Two triangles sharing a slanted edge fill the square once over.
    std::string halves = point(20, 1, 1) + point(21, 3, 1) + point(22, 3, 2.5) + point(23, 1, 2.5);
    RunOutput lower = run_text(sheet(254, 10, 5, 5) + halves + rec("PG", 20, 22, 0, 0));
    RunOutput upper = run_text(sheet(254, 10, 5, 5) + halves + point(24, 1, 1) + rec("PG", 22, 24, 0, 0));
    Pixels a = black_pixels(lower), b = black_pixels(upper);
    EXPECT_EQ(test::united(a, b), test::rect(10, 29, 10, 24));
    EXPECT_EQ(a.size() + b.size(), 20u * 15u);
}

TEST(Fills, WindingRulesDifferOnlyWhereTheOutlineCrossesItself) {
    // A pentagram: its middle winds twice, so nonzero fills it and
    // even-odd leaves it white.
    std::string star;
    for (int k = 0; k < 5; ++k) {
        double a = (90 + 144.0 * k) / 57.29577951308232;
        star += point(10 + k, 5 + 4 * std::cos(a), 5 + 4 * std::sin(a));
    }
    RunOutput nonzero = run_text(sheet(254, 10, 5, 5) + star + rec("PG", 10, 14, 0, 0));
    RunOutput even_odd = run_text(sheet(254, 10, 5, 5) + star + rec("PG", 10, 14, 1, 0));
    EXPECT_TRUE(black_at(nonzero, 50, 50));
    EXPECT_FALSE(black_at(even_odd, 50, 50));
    EXPECT_TRUE(black_at(even_odd, 50, 85));  // the top point winds once
    EXPECT_TRUE(black_at(nonzero, 50, 85));
}

TEST(Fills, PolygonAndLinesAlongItsEdgesLeaveNoWhitePixelBetweenThem) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angle(0, 6.283185307179586), spread(0.4, 1.0);
    const struct {
        int dpi, polygons;
        double paper;
    } sheets[] = {{72, 10, 12}, {300, 10, 12}, {1200, 6, 6}, {4800, 4, 2}};
    for (auto s : sheets) {
        double middle = s.paper / 2 + 2;
        for (int i = 0; i < s.polygons; ++i) {
            // A star-shaped outline: corners in order of angle at random
            // distances, so concave but never crossing itself.
            int n = 3 + i % 7;
            std::vector<double> angles;
            for (int k = 0; k < n; ++k) angles.push_back(angle(rng));
            std::sort(angles.begin(), angles.end());
            std::vector<std::pair<double, double>> corners;
            for (double a : angles) {
                double d = s.paper / 2 * spread(rng);
                corners.push_back({middle + d * std::cos(a), middle + d * std::sin(a)});
            }
            for (int width : {3, 4, 7}) {
                std::string strokes = sheet(s.dpi, s.paper, middle, middle) + outlined(corners, width);
                RunOutput both = run_text(strokes);
                strokes.replace(strokes.find("PG  "), 2, "XX");  // the strokes alone
                EXPECT_EQ(gaps_between(both, run_text(strokes)), 0) << s.dpi << " dpi, " << n << " corners, width " << width;
            }
        }
    }
}

TEST(Fills, RowFillEqualsThePlainLoopsWholeAndInStripes) {
    std::mt19937 rng(2022);
    std::uniform_real_distribution<double> pos(-3, 23), far(-1e6, 1e6), radius(0.01, 15), ang(-400, 400);
    std::uniform_int_distribution<int> pick(0, 9);
    const struct {
        int dpi, rounds;
        double paper;
    } sheets[] = {{25, 6, 200}, {300, 6, 20}, {2400, 3, 4}, {9600, 1, 0.5}};
    for (auto [dpi, rounds, paper] : sheets) {
        for (int round = 0; round < rounds; ++round) {
            std::string text = rec("B", dpi, 0, 0, 0) + rec("F", 0, 0, 0, 0, paper, paper);
            for (int k = 0; k < 12; ++k) {
                double s = paper / 20;
                // Some far off; a few beyond 2^31 pixels, where positions
                // become INT32_MIN, as an LI's ends do.
                int where = pick(rng);
                double x = where == 0 ? far(rng) : where == 1 && k % 3 == 0 ? -1e12 : pos(rng) * s;
                text += rec_e("PX", k, -1, 0, 0, x, pos(rng) * s);
            }
            // Something black for the white fills to cut.
            text += rec("PX", 20, -1, 0, 0, paper / 4, paper / 3) + rec("PX", 21, -1, 0, 0, paper, paper / 2);
            text += rec("LI", 0, 20, 21, 9);
            for (int f = 0; f < 8; ++f) {
                double s = paper / 20, r = radius(rng) * s;
                char col = pick(rng) < 3 ? 'W' : ' ';
                double a0 = ang(rng), a1 = pick(rng) < 3 ? 0 : a0 + std::abs(ang(rng));
                if (pick(rng) < 2) a0 = a1 = 0;
                double inner = pick(rng) < 4 ? r * pick(rng) / 10 : 0;
                text += rec_e("DS", 0, pick(rng), 0, 0, pick(rng) == 0 ? r * 1e6 : r, a0, a1, col, inner);
                int first = pick(rng);
                text += rec("PG", first, first + 2 + pick(rng) / 4, pick(rng) % 2, 0, 0, 0, 0, col);
            }
            expect_same_every_way(text);
        }
    }
}

TEST(Fills, HugeAndFarOffFiguresCostWhatLiesOnTheCanvas) {
    // Vertices up to 2.4e7 pixels out: pixel positions fit 32 bits, as an
    // LI's ends must.
    std::string text = sheet(600, 40, 22, 22) + rec_e("PX", 10, -1, 0, 0, -1e6, -1e6) +
                       rec_e("PX", 11, -1, 0, 0, 1e6, -1e6) + rec_e("PX", 12, -1, 0, 0, 0, 1e6) +
                       rec_e("PX", 13, -1, 0, 0, 1e6, 1e6) + rec_e("PX", 14, -1, 0, 0, 1.01e6, 1e6) +
                       rec_e("PX", 15, -1, 0, 0, 1e6, 1.01e6);
    text += rec_e("DS", 0, 1, 0, 0, 1e8) + rec_e("DS", 0, 1, 0, 0, 5e8, 10, 20, 'W', 1e8 - 1);
    text += rec("PG", 10, 12, 0, 0, 0, 0, 0, 'W') + rec("PG", 13, 15, 0, 0);
    // A corner beyond 2^31 pixels lands on INT32_MIN, as an LI's end does:
    // a wedge from far left to x = 30 mm.
    text += rec_e("PX", 16, -1, 0, 0, -1e12, 22) + point(17, 30, 10) + point(18, 30, 34) + rec("PG", 16, 18, 0, 0);
    expect_same_every_way(text);
    RunOutput r = run_text(text);
    EXPECT_EQ(r.err, "");
    // The huge disc, the white triangle over it all, then the wedge: so far
    // off that on the canvas it is nearly the box x < 30, 10 < y < 34 mm.
    EXPECT_TRUE(black_at(r, 10, 520));
    EXPECT_FALSE(black_at(r, 10, 200));
    EXPECT_FALSE(black_at(r, 800, 520));
}

TEST(Fills, BadFieldsDrawNothingAndSayWhichField) {
    const std::string base = sheet(254, 10, 5, 5) + point(10, 1, 1) + point(11, 3, 1) + point(12, 3, 3);
    const struct {
        std::string record;
        const char* warning;
    } cases[] = {
        {rec("DS", 0, 1, 0, 0, 0), "DS ignored: the radius r1 must be a positive number"},
        {rec("DS", 0, 1, 0, 0, -2), "DS ignored: the radius r1 must be a positive number"},
        {"DS     0   1   0  0     1e999     0.000     0.000     0.000  \n", "the radius r1 must be a positive number"},
        {rec("DS", 0, 1, 0, 0, 2, 0, 0, ' ', 2), "DS ignored: the inner radius r4 must be 0 or more and below r1"},
        {rec("DS", 0, 1, 0, 0, 2, 0, 0, ' ', -1), "the inner radius r4 must be 0 or more and below r1"},
        {rec("DS", 0, 1, 0, 0, 2, 90, 90), "DS ignored: the end angle r3 must be above the start angle r2"},
        {rec("DS", 0, 1, 0, 0, 2, 90, 0), "the end angle r3 must be above the start angle r2"},
        {rec("DS", 0, 7, 0, 0, 2), "DS ignored: i2 names point 7, which no record has defined"},
        {rec("DS", 0, -3, 0, 0, 2), "DS ignored: i2 names point -3, outside 0 to 999"},
        {rec("PG", 10, 11, 0, 0), "PG ignored: it needs at least three points, i1 up to i2"},
        {rec("PG", 12, 10, 0, 0), "PG ignored: it needs at least three points, i1 up to i2"},
        {rec("PG", 10, 12, 2, 0), "PG ignored: the rule i3 must be 0 (nonzero winding) or 1 (even-odd)"},
        {rec("PG", 10, 13, 0, 0), "PG ignored: i2 names point 13, which no record has defined"},
        {rec("PG", 9, 12, 0, 0), "PG ignored: i1 names point 9, which no record has defined"},
        {rec("PG", 10, 14, 0, 0), "PG ignored: i1 to i2 names point 13, which no record has defined"},
        {rec("PG", -1, 2, 0, 0), "PG ignored: i1 names point -1, outside 0 to 999"},
    };
    for (auto& c : cases) {
        RunOutput r = run_text(base + c.record);
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.record << r.err;
        EXPECT_TRUE(black_pixels(r).empty()) << c.record;
    }
}

TEST(Fills, WhiteFillsEraseAndEveryRecordIsEchoed) {
    std::string text = sheet(254, 10, 5, 5) + rec("DS", 0, 1, 0, 0, 2) + rec("DS", 0, 1, 0, 0, 1, 0, 0, 'W');
    RunOutput r = run_text(text);
    EXPECT_TRUE(black_at(r, 65, 50));
    EXPECT_FALSE(black_at(r, 50, 50));
    EXPECT_NE(r.out.find(" DS   i1=0 i2=1 i3=0 i4=0 r1=  1.000 r2=  0.000 r3=  0.000 r4=  0.000 col=W \n"),
              std::string::npos);
}

}  // namespace
}  // namespace plix
