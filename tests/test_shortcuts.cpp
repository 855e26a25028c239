// The shortcuts that skip samples change no pixel: every figure drawn
// through them equals the same figure drawn by the plain loops, sample
// after sample, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "commands/commands.hpp"
#include "engine/pool.hpp"
#include "raster/ring.hpp"
#include "harness.hpp"
#include "raster/band.hpp"
#include "raster/canvas.hpp"
#include "raster/line_thin.hpp"
#include "raster/parallel_line.hpp"
#include "raster/samples.hpp"
#include "raster/stroke.hpp"

namespace plix {
namespace {

using test::rec;
using test::run_text;

constexpr int DX = 8, DY = 48;  // 64 x 48 pixels

// A canvas with black blobs, full black rows and stray pixels, so that the
// overdraw shortcut finds runs already done and runs only partly done.
std::vector<std::uint8_t> patchy(std::mt19937& rng) {
    std::vector<std::uint8_t> c(DX * DY, 0xFF);
    std::uniform_int_distribution<int> kind(0, 3), byte(0, 255), at(0, DX * DY - 1);
    switch (kind(rng)) {
        case 0: break;
        case 1: std::fill(c.begin(), c.end(), 0x00); break;
        case 2:
            for (int y = 10; y < 40; ++y) std::fill(c.begin() + y * DX + 1, c.begin() + y * DX + 6, 0x00);
            break;
        case 3:
            for (int i = 0; i < 60; ++i) c[at(rng)] = static_cast<std::uint8_t>(byte(rng));
            break;
    }
    return c;
}

double fraction(std::mt19937& rng) {
    std::uniform_int_distribution<int> pick(0, 5);
    std::uniform_real_distribution<double> any(-0.3, 1.3);
    switch (pick(rng)) {
        case 0: return 0;
        case 1: return 1;
        default: return any(rng);
    }
}

TEST(Shortcuts, ThinStrokesEqualThePlainLoop) {
    const struct {
        int DX, DY;  // the canvas
        int x0, y0, x1, y1;
    } cases[] = {
        // The plain loop runs until K stops growing, at 2^24 for a thin stroke.
        {DX, DY, -2147483647, 20, 2147483647, 30},
        {DX, DY, 30, -2000000000, 31, 2000000000},
        {DX, DY, 10, 10, 16777300, 15},
        // Samples whose double-precision position lies within its rounding of
        // an integer: only the exact evaluation puts them on the right pixel.
        {64, 400, 232, 255, -68, 12},
    };
    for (auto& c : cases) {
        std::vector<std::uint8_t> fast(static_cast<std::size_t>(c.DX) * c.DY, 0xFF), plain = fast;
        Stroke s = make_stroke(c.x0, c.y0, c.x1, c.y1, 0, 1, 0);
        stroke<Colour::black>({fast.data(), c.DX, c.DY}, whole_canvas(c.DX, c.DY), s);
        stroke_plain<Colour::black>({plain.data(), c.DX, c.DY}, s);
        EXPECT_EQ(fast, plain) << c.x0 << ',' << c.y0 << " to " << c.x1 << ',' << c.y1;
    }
}

// Sample positions come from a table up to K = 13107 and from their runs
// beyond: strokes whose part on the canvas lies across that point, or
// wholly beyond it, drawn whole and in part.
TEST(Shortcuts, LongStrokesAcrossTheEndOfTheTableOfPositions) {
    const int ends[][5] = {{-13100, 20, 6900, 30, 1}, {-13130, 10, 6870, 35, 2},
                           {20, -13090, 25, 6910, 1}, {-20000, 0, 40, 47, 1}};
    for (auto& e : ends) {
        for (double to : {1.0, 0.9999}) {
            std::vector<std::uint8_t> fast(DX * DY, 0xFF), plain = fast;
            Stroke s = make_stroke(e[0], e[1], e[2], e[3], 0, to, e[4]);
            stroke<Colour::black>({fast.data(), DX, DY}, whole_canvas(DX, DY), s);
            stroke_plain<Colour::black>({plain.data(), DX, DY}, s);
            EXPECT_EQ(fast, plain) << e[0] << ',' << e[1] << " to " << e[2] << ',' << e[3] << " to " << to;
        }
    }
}

// A band's lines each advance a whole pixel along x or along y. Strokes
// along either axis give lines of one axis; at 45 degrees the offsets
// round some lines to each, in the order of their offsets, so that they
// must be parted. Each direction takes the ends of the band's columns from
// the first sample of a column or from its last.
TEST(Shortcuts, BandsAlongOneAxisOrBoth) {
    const int ends[][5] = {{10, 10, 40, 40, 2}, {40, 40, 10, 10, 2}, {10, 40, 40, 10, 2},
                           {40, 10, 10, 40, 2}, {5, 5, 45, 45, 3},   {40, 40, 10, 10, 1},
                           {8, 20, 50, 20, 2},  {50, 26, 8, 26, 2},  {30, 5, 30, 42, 3},
                           {24, 42, 24, 5, 1},  {8, 5, 50, 19, 2},   {50, 42, 36, 5, 2}};
    for (auto& e : ends) {
        std::vector<std::uint8_t> fast(DX * DY, 0xFF), plain = fast;
        Stroke s = make_stroke(e[0], e[1], e[2], e[3], 0, 1, e[4]);
        stroke<Colour::black>({fast.data(), DX, DY}, whole_canvas(DX, DY), s);
        stroke_plain<Colour::black>({plain.data(), DX, DY}, s);
        EXPECT_EQ(fast, plain) << e[0] << ',' << e[1] << " to " << e[2] << ',' << e[3] << " half " << e[4];
    }
}

// Tiles of the 64 x 48 canvas, their x edges on whole bytes, as the
// threads' stripes are: a figure drawn tile by tile must equal it drawn
// whole.
const Area TILES[] = {{0, 16, 0, 7},   {16, 40, 0, 7},  {40, 64, 0, 7},  {0, 16, 7, 30},
                      {16, 40, 7, 30}, {40, 64, 7, 30}, {0, 16, 30, 48}, {16, 40, 30, 48},
                      {40, 64, 30, 48}};

// Random strokes, some with ends far off the canvas, over canvases that are
// partly black already: drawn whole and drawn tile by tile, they equal the
// plain loop.
TEST(Shortcuts, StrokesEqualThePlainLoop) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> near(-40, 110), far(-1500, 1500), half(0, 6), pick(0, 3);
    for (int i = 0; i < 2500; ++i) {
        auto end = [&] { return pick(rng) == 0 ? far(rng) : near(rng); };
        int x0 = end(), y0 = end(), x1 = end(), y1 = end(), h = half(rng);
        double from = fraction(rng), to = fraction(rng);
        bool white = pick(rng) == 0;
        auto plain = patchy(rng);
        auto whole = plain, tiled = plain;
        Stroke s = make_stroke(x0, y0, x1, y1, from, to, h);
        test::in_colour(white, [&](auto colour) {
            constexpr Colour C = decltype(colour)::value;
            stroke_plain<C>({plain.data(), DX, DY}, s);
            stroke<C>({whole.data(), DX, DY}, whole_canvas(DX, DY), s);
            for (const Area& a : TILES) stroke<C>({tiled.data(), DX, DY}, a, s);
        });
        ASSERT_EQ(whole, plain) << (white ? "white " : "black ") << x0 << ',' << y0 << " to " << x1
                                << ',' << y1 << " from " << from << " to " << to << " half " << h;
        ASSERT_EQ(tiled, plain) << "tiles: " << x0 << ',' << y0 << " to " << x1 << ',' << y1
                                << " from " << from << " to " << to << " half " << h;
    }
}

// A line's kf = trunc(L * from) leaves the 32-bit range where `from` is
// infinite, or large against the line's length, and then lies below every
// sample: the line plots from its start, up to kt. Lines of one stroke may
// differ in that where L * from passes 2^31 between their lengths.
TEST(Shortcuts, StrokesWhoseStartFractionLeavesTheIntegerRange) {
    constexpr int W = 128, H = 96, BX = W / 8;
    const double froms[] = {INFINITY, 9e300, 4.8e8, 21474836.47 / 0.37, NAN, -INFINITY, -3e9};
    const double tos[] = {0.9, 1, 0.2, INFINITY, -0.5};
    const int ends[][5] = {{10, 10, 110, 80, 0}, {10, 10, 110, 80, 3}, {100, 5, 20, 5, 1},
                           {60, -20, 64, 120, 2}, {-200, 40, 300, 50, 6}};
    for (double from : froms)
        for (double to : tos)
            for (auto& e : ends) {
                std::vector<std::uint8_t> plain(BX * H, 0xFF), whole = plain, tiled = plain;
                Stroke s = make_stroke(e[0], e[1], e[2], e[3], from, to, e[4]);
                stroke_plain<Colour::black>({plain.data(), BX, H}, s);
                stroke<Colour::black>({whole.data(), BX, H}, whole_canvas(BX, H), s);
                for (int x = 0; x < W; x += 32)
                    for (int y = 0; y < H; y += 24)
                        stroke<Colour::black>({tiled.data(), BX, H}, {x, x + 32, y, y + 24}, s);
                ASSERT_EQ(whole, plain) << "from " << from << " to " << to << ", " << e[0] << ',' << e[1] << " to "
                                        << e[2] << ',' << e[3] << " half " << e[4];
                ASSERT_EQ(tiled, plain) << "tiles: from " << from << " to " << to << ", " << e[0] << ',' << e[1];
            }
}

// A stroke whose pixels all have its colour already is skipped whole. On a
// canvas of its colour but for one pixel of its edge, it must still draw
// that pixel: the footprint it is judged by holds every pixel a sample can
// land on, whatever the direction, width and extent.
TEST(Shortcuts, StrokesRedrawTheOnePixelLeftOfTheirColour) {
    constexpr int W = 128, H = 96, BX = W / 8;
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> near(-10, 138), half(0, 8), pick(0, 3);
    for (int i = 0; i < 1500; ++i) {
        int x0 = near(rng), y0 = near(rng), x1 = near(rng), y1 = near(rng), h = half(rng);
        double from = pick(rng) == 0 ? fraction(rng) : 0, to = pick(rng) == 0 ? fraction(rng) : 1;
        bool white = pick(rng) == 0;
        Stroke s = make_stroke(x0, y0, x1, y1, from, to, h);
        std::vector<std::uint8_t> own(BX * H, white ? 0x00 : 0xFF);
        test::in_colour(white, [&](auto colour) { stroke_plain<decltype(colour)::value>({own.data(), BX, H}, s); });
        // The stroke's pixels with a neighbour it leaves alone: its edge.
        auto drawn = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= W || y >= H) return false;
            return test::is_black(own.data(), BX, x, y) != white;
        };
        std::vector<std::pair<int, int>> edge;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (drawn(x, y) && (!drawn(x - 1, y) || !drawn(x + 1, y) || !drawn(x, y - 1) || !drawn(x, y + 1)))
                    edge.emplace_back(x, y);
        if (edge.empty()) continue;
        auto [x, y] = edge[std::uniform_int_distribution<std::size_t>(0, edge.size() - 1)(rng)];
        std::vector<std::uint8_t> fast(BX * H, white ? 0xFF : 0x00), plain = fast;
        for (auto* c : {&fast, &plain}) (*c)[y * BX + x / 8] ^= static_cast<std::uint8_t>(0x80 >> (x % 8));
        test::in_colour(white, [&](auto colour) {
            constexpr Colour C = decltype(colour)::value;
            stroke_plain<C>({plain.data(), BX, H}, s);
            stroke<C>({fast.data(), BX, H}, whole_canvas(BX, H), s);
        });
        ASSERT_EQ(fast, plain) << (white ? "white " : "black ") << x0 << ',' << y0 << " to " << x1 << ','
                               << y1 << " from " << from << " to " << to << " half " << h << ", pixel "
                               << x << ',' << y;
    }
}

// Wide bands are filled between their outermost lines wherever every line
// crosses a column whole. Long ones in every direction (and near 45
// degrees, where the lines split between running mostly in x and mostly in
// y), drawn whole and in stripes thinner than the band, must equal the
// plain loop.
TEST(Shortcuts, WideBandsEqualThePlainLoop) {
    constexpr int W = 256, H = 160, BX = W / 8;
    std::vector<Area> columns, rows;
    for (int x = 0; x < W; x += 8) columns.push_back({x, x + 8, 0, H});
    for (int y = 0; y < H; y += 3) rows.push_back({0, W, y, std::min(y + 3, H)});
    std::mt19937 rng(31);
    // Some halves wide enough that a slanted band's columns of one byte span
    // more rows than are set together, byte by byte.
    std::uniform_int_distribution<int> near(-60, 320), half(1, 9), wide(20, 40), pick(0, 3), tilt(-2, 2);
    for (int i = 0; i < 300; ++i) {
        int x0 = near(rng), y0 = near(rng), x1 = near(rng), y1 = near(rng);
        int h = pick(rng) == 0 ? wide(rng) : half(rng);
        if (pick(rng) == 0) y1 = y0 + (x1 - x0) + tilt(rng);  // about 45 degrees
        double from = pick(rng) == 0 ? fraction(rng) : 0, to = pick(rng) == 0 ? fraction(rng) : 1;
        bool white = pick(rng) == 0;
        std::vector<std::uint8_t> plain(BX * H, white ? 0x00 : 0xFF);
        auto whole = plain, by_columns = plain, by_rows = plain;
        Stroke s = make_stroke(x0, y0, x1, y1, from, to, h);
        test::in_colour(white, [&](auto colour) {
            constexpr Colour C = decltype(colour)::value;
            stroke_plain<C>({plain.data(), BX, H}, s);
            stroke<C>({whole.data(), BX, H}, whole_canvas(BX, H), s);
            for (const Area& a : columns) stroke<C>({by_columns.data(), BX, H}, a, s);
            for (const Area& a : rows) stroke<C>({by_rows.data(), BX, H}, a, s);
        });
        std::string what = std::to_string(x0) + ',' + std::to_string(y0) + " to " + std::to_string(x1) +
                           ',' + std::to_string(y1) + " from " + std::to_string(from) + " to " +
                           std::to_string(to) + " half " + std::to_string(h);
        ASSERT_EQ(whole, plain) << what;
        ASSERT_EQ(by_columns, plain) << "columns: " << what;
        ASSERT_EQ(by_rows, plain) << "rows: " << what;
    }
}

// Rows first .. first + count - 1 of a canvas W pixels wide: white, black,
// or white with black blobs and stray pixels.
// Lines drawn together as a band equal them drawn one by one whatever
// their spacing and the phase of their samples. A line next to the band's
// edge line holds the edge in a column where its first sample comes a
// step earlier than the edge line's, which its gap of a few hundredths of
// a pixel and the phases just either side of a step's end make happen;
// the lines of a stroke, evenly spaced, seldom come so near. Gaps up to a
// pixel and more find where lines join into one run, or stand apart.
TEST(Shortcuts, BandsOfLinesAtAnySpacingEqualTheLinesOneByOne) {
    constexpr int W = 256, H = 256, BX = W / 8;
    std::vector<Area> columns;
    for (int x = 0; x < W; x += 8) columns.push_back({x, x + 8, 0, H});
    std::mt19937 rng(47);
    std::uniform_real_distribution<double> slope(0.45, 1.0), near_gap(0.12, 0.26), far_gap(0.5, 1.6),
        phase(0, 0.2), nudge(0, 0.04), at(10, 40), length(40, 180);
    std::uniform_int_distribution<int> pick(0, 3), count(4, 9);
    for (int i = 0; i < 2000; ++i) {
        bool ux = pick(rng) < 2;
        double s = pick(rng) < 2 ? slope(rng) : -slope(rng), L = length(rng);
        // Clear of the canvas's edges by more than the pixels a band's reach
        // keeps off them.
        double u = at(rng) + phase(rng), w = 112 - s * L / 2 + at(rng) - 25, across = 0;
        std::vector<Line> lines;
        RecentRuns recent;
        for (int n = count(rng); n > 0; --n) {
            double u0 = u, w0 = w + across;
            double u1 = u0 + L, w1 = w0 + s * L;
            float x0 = static_cast<float>(ux ? u0 : w0), y0 = static_cast<float>(ux ? w0 : u0);
            float x1 = static_cast<float>(ux ? u1 : w1), y1 = static_cast<float>(ux ? w1 : u1);
            Line ln;
            if (line_between(x0, y0, x1, y1, 0, 1, sample_step(1), recent, ln)) lines.push_back(ln);
            u += nudge(rng);
            across += std::fabs(s) * (pick(rng) == 0 ? far_gap(rng) : near_gap(rng));
        }
        std::vector<std::uint8_t> plain(BX * H, 0xFF);
        auto whole = plain, by_columns = plain;
        for (const Line& ln : lines) line_plain<Colour::black>({plain.data(), BX, H}, ln);
        auto band = lines;
        draw_band<Colour::black>({whole.data(), BX, H}, whole_canvas(BX, H), Reach::in_area, band);
        for (const Area& a : columns) {
            band = lines;
            draw_band<Colour::black>({by_columns.data(), BX, H}, a, Reach::on_canvas, band);
        }
        std::string what = "band " + std::to_string(i) + ", slope " + std::to_string(s) + (ux ? " along x" : " along y");
        ASSERT_EQ(whole, plain) << what;
        ASSERT_EQ(by_columns, plain) << "columns: " << what;
    }
}

void patch_rows(std::vector<std::uint8_t>& c, int BX, int first, int count, std::mt19937& rng) {
    auto row = c.begin() + static_cast<std::ptrdiff_t>(first) * BX;
    std::uniform_int_distribution<int> kind(0, 3), byte(0, 255), at(0, BX * count - 1), start(0, count - 20);
    std::fill(row, row + BX * count, kind(rng) == 1 ? 0x00 : 0xFF);
    if (kind(rng) >= 2) {
        int y0 = start(rng);
        for (int y = y0; y < y0 + 20; ++y) std::fill(row + y * BX + 1, row + y * BX + 4, 0x00);
        for (int i = 0; i < 60; ++i) row[at(rng)] = static_cast<std::uint8_t>(byte(rng));
    }
}

// Short strokes, 6 to 60 pixels long and up to 7 wide, as most of a long
// file's lines are: the columns where their lines start and end are drawn
// column by column, each column of a line is taken from the one before, the
// bounding lines are sought from the band's edge inward, and the first
// end's pixel may tell that a stroke is not done. Near the origin and a million pixels up (where
// a float holds a sixteenth of a pixel, and beyond the bands' range), on
// partly black canvases, whole and in stripes of rows and of columns, they
// equal the plain loop. Only the window of rows strokes can reach is set and
// compared each time; the canvases are compared whole at the end, so that a
// pixel set outside it shows too.
TEST(Shortcuts, ShortStrokesEqualThePlainLoop) {
    // A stroke from about the middle row reaches no row beyond the window.
    constexpr int W = 64, BX = W / 8, ROWS = 136;
    std::mt19937 rng(41);
    std::uniform_int_distribution<int> length(6, 60), half(0, 3), pick(0, 3), across(4, W - 5), up(65, 71);
    std::uniform_real_distribution<double> turn(0, 6.283185307179586);
    for (int base : {0, (1 << 20) - 200, (1 << 20) + 100}) {
        const int H = base + ROWS;
        std::vector<std::uint8_t> plain(static_cast<std::size_t>(BX) * H, 0xFF);
        auto whole = plain, by_rows = plain, by_columns = plain;
        auto window = [&](const std::vector<std::uint8_t>& c) {
            return std::vector<std::uint8_t>(c.begin() + std::ptrdiff_t{base} * BX, c.end());
        };
        for (int i = 0; i < 400; ++i) {
            int x0 = across(rng), y0 = base + up(rng), n = length(rng), h = half(rng);
            double a = turn(rng);
            int x1 = x0 + static_cast<int>(std::lround(n * std::cos(a)));
            int y1 = y0 + static_cast<int>(std::lround(n * std::sin(a)));
            double from = pick(rng) == 0 ? fraction(rng) : 0, to = pick(rng) == 0 ? fraction(rng) : 1;
            bool white = pick(rng) == 0;
            patch_rows(plain, BX, base, ROWS, rng);
            auto rows = plain.begin() + std::ptrdiff_t{base} * BX;
            for (auto* c : {&whole, &by_rows, &by_columns})
                std::copy(rows, plain.end(), c->begin() + std::ptrdiff_t{base} * BX);
            Stroke s = make_stroke(x0, y0, x1, y1, from, to, h);
            test::in_colour(white, [&](auto colour) {
                constexpr Colour C = decltype(colour)::value;
                stroke_plain<C>({plain.data(), BX, H}, s);
                stroke<C>({whole.data(), BX, H}, whole_canvas(BX, H), s);
                for (int y = base; y < H; y += 4) stroke<C>({by_rows.data(), BX, H}, {0, W, y, y + 4}, s);
                for (int x = 0; x < W; x += 8) stroke<C>({by_columns.data(), BX, H}, {x, x + 8, 0, H}, s);
            });
            std::string what = (white ? "white " : "black ") + std::to_string(x0) + ',' + std::to_string(y0) +
                               " to " + std::to_string(x1) + ',' + std::to_string(y1) + " from " +
                               std::to_string(from) + " to " + std::to_string(to) + " half " + std::to_string(h);
            auto expected = window(plain);
            ASSERT_EQ(window(whole), expected) << what;
            ASSERT_EQ(window(by_rows), expected) << "rows: " << what;
            ASSERT_EQ(window(by_columns), expected) << "columns: " << what;
        }
        EXPECT_EQ(whole, plain) << "below row " << base;
        EXPECT_EQ(by_rows, plain) << "below row " << base;
        EXPECT_EQ(by_columns, plain) << "below row " << base;
    }
}

TEST(Shortcuts, ThinLinesEqualThePlainLoop) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> near(-5, 70), far(-20000, 20000), pick(0, 2);
    for (int i = 0; i < 5000; ++i) {
        auto end = [&] { return pick(rng) == 0 ? far(rng) : near(rng); };
        int x0 = end(), y0 = end(), x1 = end(), y1 = end();
        std::vector<std::uint8_t> plain(DX * DY, 0xFF), whole = plain, tiled = plain;
        line_thin_plain({plain.data(), DX, DY}, x0, y0, x1, y1);
        line_thin({whole.data(), DX, DY}, x0, y0, x1, y1);
        for (const Area& a : TILES) line_thin_in({tiled.data(), DX, DY}, a, x0, y0, x1, y1);
        ASSERT_EQ(whole, plain) << x0 << ',' << y0 << " to " << x1 << ',' << y1;
        ASSERT_EQ(tiled, plain) << "tiles: " << x0 << ',' << y0 << " to " << x1 << ',' << y1;
    }
}

// Figures at 10 pixels a millimetre on a 1056 x 540 canvas, partly off it.
const std::string FIGURES_ACROSS_THE_EDGES[] = {
    rec("PX", 1, -1, 0, 0, -50, 20) + rec("PX", 2, -1, 0, 0, 150, 31) + rec("LI", 0, 1, 2, 7),
    rec("PX", 1, -1, 0, 0, 50, 25) + rec("PX", 2, -1, 0, 0, 9000, -3000) + rec("LI", 0, 1, 2, 4),
    rec("PX", 1, -1, 0, 0, 0.05, 53.9) + rec("J", 0, 1, 0, 9, 30) + rec("J", 0, 1, 0, 3, 12, 0, 0, 'W'),
    rec("PX", 1, -1, 0, 0, -20, 25) + rec("RA", 0, 1, 36, 5, 60),
    rec("PX", 1, -1, 0, 0, 50, 25) + rec("RA", 0, 1, 90, 9, 80, 3, 0.02, ' ', 0.9),
    rec("PX", 1, -1, 0, 0, 95, 50) + rec("RS", 0, 1, 40, 3, 30, 100, 4.5, ' ', 85.95),
    rec("PX", 1, -1, 0, 0, 5, 5) + rec("CL", 0, 1, 0, 7, 20),
    rec("PX", 1, -1, 0, 0, -30, 25) + rec("CL", 0, 1, 0, 9, 40),
    rec("PX", 1, -1, 0, 0, 50, 25) + rec("CL", 0, 1, 0, 5, 10, 0, 0, ' ', 50),
    rec("PX", 1, -1, 0, 0, 50, -0.05) + rec("CL", 0, 1, 0, 1, 30, 10, 700),
    rec("PX", 1, -1, 0, 0, 104.8, 27) + rec("CL", 0, 1, 0, 13, 3, -90, 90, ' ', -2),
    rec("PX", 1, -1, 0, 0, 10, 40) + rec("CZ", 0, 1, 0, 5, 25, 0, 0, ' ', 30),
    rec("PX", 1, -1, 0, 0, 100, 10) + rec("CZ", 0, 1, 0, 11, 10, 0, 0, ' ', 8),
    rec("PX", 1, -1, 0, 0, 50, 25) + rec("CZ", 0, 1, 0, 7, 100, 0, 3600, ' ', 50),
    rec("PX", 1, -1, 0, 0, 50, 25) + rec("CL", 0, 1, 0, 99, 0.5),
    // Rings far larger than the canvas, whose angles off it are jumped over:
    // a circle of 3 m across it, an arc of five turns of 500 mm passing over
    // a corner, a stretched ellipse, cylinders crossing it.
    rec("PX", 1, -1, 0, 0, 50, -2970) + rec("CL", 0, 1, 0, 3, 3000),
    rec("PX", 1, -1, 0, 0, -450, 30) + rec("CL", 0, 1, 0, 1, 500.07, -30, 1770),
    rec("PX", 1, -1, 0, 0, 50, -1980) + rec("CL", 0, 1, 0, 7, 2000, 0, 0, ' ', 0.02),
    rec("PX", 1, -1, 0, 0, 50, -1990) + rec("CZ", 0, 1, 0, 1, 2000, 0, 0, ' ', 2500),
    rec("PX", 1, -1, 0, 0, 52, -870) + rec("CZ", 0, 1, 0, 1, 900, -90, 1000, ' ', 600),
    // A figure drawn again changes nothing, unless the other colour came
    // between: a white cross over a line, a black ring over a white cross.
    rec("PX", 1, -1, 0, 0, 20, 20) + rec("PX", 2, -1, 0, 0, 80, 35) + rec("LI", 0, 1, 2, 9) +
        rec("LI", 0, 1, 2, 9) + rec("J", 0, 1, 0, 5, 30, 0, 0, 'W') + rec("LI", 0, 1, 2, 9) +
        rec("J", 0, 2, 0, 7, 20, 0, 0, 'W') + rec("CL", 0, 2, 0, 3, 4) +
        rec("J", 0, 2, 0, 7, 20, 0, 0, 'W') + rec("J", 0, 2, 0, 7, 20, 0, 0, 'W'),
};

TEST(Shortcuts, DrawingsEqualThePlainLoops) {
    for (const std::string& figures : FIGURES_ACROSS_THE_EDGES) {
        std::string text = test::rate10() + figures;
        auto fast = run_text(text), plain = run_text(text, "test.txt", true);
        EXPECT_EQ(fast.st.engine.canvas.bytes, plain.st.engine.canvas.bytes) << figures;
        EXPECT_EQ(fast.out, plain.out) << figures;
        EXPECT_EQ(fast.err, plain.err) << figures;
    }
}

// Large enough to be spread over threads: wide bands across the canvas, a
// thick ring, a dense ring of ticks, white over black.
const std::string LARGE_FIGURES =
    rec("PX", 1, -1, 0, 0, 50, 25) + rec("PX", 2, -1, 0, 0, -5, 3) + rec("PX", 3, -1, 0, 0, 110, 48) +
    rec("PX", 4, -1, 0, 0, 60, -10) + rec("PX", 5, -1, 0, 0, 45, 70) + rec("LI", 0, 2, 3, 21) +
    rec("LI", 0, 4, 5, 15) + rec("CL", 0, 1, 0, 21, 20) + rec("CZ", 0, 1, 0, 13, 22, 0, 0, ' ', 25) +
    rec("RA", 0, 1, 360, 5, 30, 0, 0.5, ' ', 1) + rec("J", 0, 1, 0, 41, 40, 0, 0, 'W') +
    rec("RS", 0, 1, 60, 9, 60, 3, 6, ' ', 20.9) + rec("CL", 0, 1, 0, 9, 15, 0, 0, ' ', 3);

// A ring's walk jumps over angles that cannot reach the area: wherever it
// lands, it lands on the angle that stepping one angle after another reaches
// first at or above the target, across binades, through zero, near the end
// angle and where adding the step stops changing the angle.
TEST(Shortcuts, AngleJumpsLandWhereStepsDo) {
    std::mt19937 rng(43);
    std::uniform_real_distribution<double> unit(0, 1);
    const double starts[] = {0, -1000, -0.1, 1e-7, 359.9, 2e6, -3e5};
    for (int i = 0; i < 300; ++i) {
        double a0 = starts[i % 7] * (1 + unit(rng)), da = std::ldexp(1 + unit(rng), -static_cast<int>(unit(rng) * 30) + 2);
        if (i % 11 == 0) da = 0.125;  // a step with few bits: half-way sums
        Ring g{Shape::ellipse, 0, 0, 1, a0, a0 + da * 3e5 * unit(rng), da, 10, {1}};
        // Step through the walk, and jump to a target from the start each time.
        double a = a0;
        long double end = static_cast<long double>(g.a1) + g.da + 0.001;
        for (int n = 0; n < 400000 && end > a; ++n) {
            double next = static_cast<long double>(a) + g.da;
            if (n % 997 == 0 || next == a) {
                long double target = (static_cast<long double>(a) + next) / 2;  // just past a
                double landed = first_angle_from(g, target);
                bool ends = next == a || !(end > next);
                ASSERT_TRUE(ends ? std::isnan(landed) : landed == next)
                    << "ring from " << a0 << " by " << da << " to " << g.a1 << ", target " << static_cast<double>(target);
            }
            if (next == a) break;
            a = next;
        }
    }
}

// The threads' stripes must cover the span exactly once, with columns on
// whole bytes: a pixel left out is never drawn.
TEST(Threads, StripesTileTheSpan) {
    const Area spans[] = {{3, 1000, 0, 200}, {0, 101, 5, 700}, {16, 17, 0, 1}, {40, 1061, 2, 9}};
    for (const Area& span : spans) {
        for (int count : {1, 3, 16, 1000}) {
            std::vector<int> covered(1100 * 700, 0);
            for (const Area& a : even_stripes(span, count)) {
                EXPECT_EQ(a.x_lo % 8, 0);
                for (int y = a.y_lo; y < a.y_hi; ++y)
                    for (int x = a.x_lo; x < a.x_hi; ++x) ++covered[y * 1100 + x];
            }
            for (int y = 0; y < 700; ++y)
                for (int x = 0; x < 1100; ++x) {
                    bool inside = x >= span.x_lo - span.x_lo % 8 && x < span.x_hi && y >= span.y_lo && y < span.y_hi;
                    ASSERT_EQ(covered[y * 1100 + x], inside ? 1 : 0) << x << ',' << y << ", " << count << " stripes";
                }
        }
    }
}

// A ring drawn stripe by stripe skips the chunks of angles whose arc lies
// beyond a stripe, judged from the arc's bounds: the dips of small rings
// between a chunk's ends, thin stripes and both shapes must not fool it.
// Whether a cylinder leaves samples out is known before it is drawn.
TEST(Threads, RingsDrawnStripeByStripeEqualThePlainLoop) {
    constexpr int DX = 132, DY = 540, W = 8 * DX;
    std::vector<std::vector<Area>> cuts(2);
    for (int y = 0; y < DY; y += 7) cuts[0].push_back({0, W, y, std::min(y + 7, DY)});
    for (int x = 0; x < W; x += 24) cuts[1].push_back({x, x + 24, 0, DY});
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> x(-10, 115), y(-10, 64), r(1, 30), angle(-400, 400);
    std::uniform_int_distribution<int> pick(0, 9), half(0, 6);
    const double stretches[] = {1, 0.3, 2.5, -1};
    for (int i = 0; i < 25; ++i) {
        bool cz = pick(rng) < 3, arc = pick(rng) < 3;
        double r1 = r(rng), a0 = arc ? angle(rng) : 0, a1 = arc ? a0 + std::abs(angle(rng)) : 360;
        Ring ring{cz ? Shape::cylinder : Shape::ellipse, x(rng), y(rng),
                  cz ? r1 * (1 + pick(rng) / 3.0) : stretches[pick(rng) % 4], a0, a1, ring_step(r1, 10), 10, {}};
        for (double rp = r1 - half(rng) / 10.0; rp <= r1 + 0.6; rp = next_pass(rp, 0.1)) ring.radii.push_back(rp);
        Canvas plain;
        plain.bytes.assign(static_cast<std::size_t>(DX) * DY, 0xFF);
        plain.DX = DX;
        plain.DY = DY;
        Canvas striped = plain;
        bool complete = draw_ring_plain(ring, plain);
        EXPECT_EQ(ring_complete(ring), complete) << "ring " << i;
        for (const std::vector<Area>& stripes : cuts) {
            std::fill(striped.bytes.begin(), striped.bytes.end(), 0xFF);
            for (const Area& a : stripes) draw_ring_in(ring, striped, a);
            ASSERT_EQ(striped.bytes, plain.bytes) << "ring " << i << (&stripes == &cuts[0] ? " rows" : " columns");
        }
    }
}

// At 270 degrees the cosine of the double angle is -1.8e-16: on a centre
// of whole pixels in x (10 mm at 10 pixels a millimetre), one pass of
// radius 1 puts x a hair below pixel 100, which the extended sum keeps
// (pixel 99) and a double sum rounds away (pixel 100); y lies mid-pixel. The arc's first sample is
// there and its second, 1/8 degree on, on pixel 100: the segment between
// them is two pixels, or none where the first were taken from the double.
TEST(Threads, RingSampleAHairBelowAPixelEdgeIsFormedExactly) {
    constexpr int DX = 16, DY = 100;
    for (Shape shape : {Shape::ellipse, Shape::cylinder}) {
        Ring ring{shape, 10, 10.05, shape == Shape::cylinder ? 20.0 : 1.0, 270, 270, 0.125, 10, {1}};
        Canvas c;
        c.bytes.assign(static_cast<std::size_t>(DX) * DY, 0xFF);
        c.DX = DX;
        c.DY = DY;
        Canvas plain = c;
        draw_ring_in(ring, c, whole_canvas(DX, DY));
        draw_ring_plain(ring, plain);
        const char* name = shape == Shape::cylinder ? "cylinder" : "ellipse";
        EXPECT_EQ(test::black_pixels(c.bytes.data(), DX, DY), (test::Pixels{{99, 90}, {100, 90}})) << name;
        EXPECT_EQ(c.bytes, plain.bytes) << name;
    }
}

// A circle centred at 2^31 - 8 pixels: the samples above it truncate to
// -2^31, and the thin lines to them cross the whole sheet, in every thread's
// stripes. (The plain loop takes 2^32 steps a line: the single thread, which
// clips the whole canvas, stands in for it.)
TEST(Threads, RingPastTheIntegerRangeCrossesTheSheet) {
    std::string text = rec("B", 254, 0, 0, 0) + rec("F", 0, 0, 0, 0, 20, 20) +
                       "PX     1  -1   0  0    10.000 214748364     0.000     0.000  \n" +
                       rec("CL", 0, 1, 0, 1, 5);
    auto alone = run_text(text, "test.txt", false, 1);
    ASSERT_FALSE(test::black_pixels(alone).empty());
    EXPECT_EQ(run_text(text, "test.txt", false, 3).st.engine.canvas.bytes, alone.st.engine.canvas.bytes);
}

TEST(Threads, PictureIsTheSameWhateverTheNumberOfThreads) {
    std::string text = test::rate10() + LARGE_FIGURES;
    auto plain = run_text(text, "test.txt", true);
    for (int threads : {1, 2, 3, 5, 16}) {
        auto r = run_text(text, "test.txt", false, threads);
        EXPECT_EQ(r.st.engine.canvas.bytes, plain.st.engine.canvas.bytes) << threads << " threads";
        EXPECT_EQ(r.err, plain.err) << threads << " threads";
    }
}

// Each engine has threads of its own: two drawings drawn at once, from two
// threads, draw what each draws alone.
TEST(Threads, TwoDrawingsAtOnceDrawAsEachAlone) {
    std::string rings;
    for (int i = 1; i <= 12; ++i) rings += rec("CL", 0, 1, 0, 1 + i % 4, 2.5 * i);
    const std::string texts[] = {test::rate10() + LARGE_FIGURES,
                                 test::rate10() + rec("PX", 1, -1, 0, 0, 30, 20) + rings};
    const auto first = run_text(texts[0], "a.txt", false, 1), second = run_text(texts[1], "b.txt", false, 1);
    for (int round = 0; round < 4; ++round) {
        test::RunOutput other;
        std::thread beside([&] { other = run_text(texts[1], "b.txt", false, 3); });
        auto one = run_text(texts[0], "a.txt", false, 3);
        beside.join();
        EXPECT_EQ(one.st.engine.canvas.bytes, first.st.engine.canvas.bytes) << "round " << round;
        EXPECT_EQ(other.st.engine.canvas.bytes, second.st.engine.canvas.bytes) << "round " << round;
    }
}

TEST(Threads, RingWhollyOffTheCanvasStillWarnsOfLeftOutSamples) {
    std::string text = test::rate10() + rec("PX", 1, -1, 0, 0, 500, 25) +
                       rec("CZ", 0, 1, 0, 21, 40, 0, 0, ' ', 20);
    auto plain = run_text(text, "d.txt", true);
    ASSERT_NE(plain.err.find("CZ: parts of the figure"), std::string::npos);
    for (int threads : {1, 3}) EXPECT_EQ(run_text(text, "d.txt", false, threads).err, plain.err);
}

TEST(Threads, RandomRingsInBandsEqualThePlainLoops) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> x(-40, 150), y(-30, 90), r(2, 60), angle(-400, 400);
    std::uniform_int_distribution<int> pick(0, 9);
    const int widths[] = {1, 3, 7, 11, 17};
    const double stretches[] = {0, 0.3, 2, -1, 25, 1e3};
    std::string figures;
    for (int i = 0; i < 40; ++i) {
        bool cz = pick(rng) < 4, arc = pick(rng) < 4;
        double a0 = arc ? angle(rng) : 0, a1 = arc ? a0 + std::abs(angle(rng)) : 0;
        figures += rec("PX", 1, -1, 0, 0, x(rng), y(rng)) +
                   rec(cz ? "CZ" : "CL", 0, 1, 0, widths[pick(rng) % 5], r(rng), a0, a1, ' ',
                       stretches[pick(rng) % 6]);
    }
    std::string text = test::rate10() + figures;
    auto plain = run_text(text, "test.txt", true);
    for (int threads : {3, 7}) {
        auto r2 = run_text(text, "test.txt", false, threads);
        EXPECT_EQ(r2.st.engine.canvas.bytes, plain.st.engine.canvas.bytes) << threads << " threads";
        EXPECT_EQ(r2.err, plain.err) << threads << " threads";
    }
}

}  // namespace
}  // namespace plix
