// TX and TR: text drawn with the stroke font at 10 pixels a millimetre
// (B 254, F 100 x 50).
//
// Most cases draw H or 0 with a cap height of 2.1 mm, 0.1 mm a font unit,
// so one unit is one pixel. H's ink is x 4 to 18 of its 22-unit cell and y 0
// to 21, four corners joined by its stems; 0's is x 3 to 17 and y 0 to 21,
// with straight pieces at its left, right, top and bottom. Anchors lie on a
// quarter or half of a pixel, so no position comes near a truncation.
//
// A stroke of half-width 1 covers its end pixels, and its pixels lie
// within one pixel of the segment across it and none beyond its ends
// along it: a band along x widens a box by a row above and below, one along
// y by a column each side.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.hpp"

namespace plix {
namespace {

using test::black_pixels;
using test::Pixels;
using test::printed;
using test::rate10;
using test::rec;
using test::run_text;
using test::RunOutput;

std::string point(int n, double x, double y) { return rec("PX", n, -1, 0, 0, x, y); }

// A T record: the fields, then the text from column 62 on.
std::string label(const char* code, int i2, int i3, int i4, double r1, double r2, double r3,
                  char col, double r4, const std::string& text) {
    std::string line = rec(code, 0, i2, i3, i4, r1, r2, r3, col, r4);
    return line.substr(0, line.size() - 1) + text + "\n";
}

struct Box {
    int x0, x1, y0, y1;
    bool operator==(const Box& o) const {
        return x0 == o.x0 && x1 == o.x1 && y0 == o.y0 && y1 == o.y1;
    }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "columns " << b.x0 << ".." << b.x1 << ", rows " << b.y0 << ".." << b.y1;
}

// What the label record printed: the line after the frame's.
std::string label_line(const RunOutput& r) {
    std::string lines = printed(r.out);
    return lines.substr(lines.find('\n') + 1);
}

Box bounds(const Pixels& p) {
    Box b{1 << 30, -(1 << 30), 1 << 30, -(1 << 30)};
    for (auto [x, y] : p) {
        b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    }
    return b;
}

Pixels inside(const Pixels& p, Box window) {
    Pixels in;
    for (auto q : p)
        if (q.first >= window.x0 && q.first <= window.x1 && q.second >= window.y0 &&
            q.second <= window.y1)
            in.push_back(q);
    return in;
}

// Point 1 at (20.05, 20.05): pixel 200.5 before the truncation.
Pixels drawn_at_point_1(const std::string& records) {
    return black_pixels(run_text(rate10() + point(1, 20.05, 20.05) + records));
}

struct BoxCase {
    const char* what;
    std::string record;
    Box expected;
};

TEST(Label, BoundingBoxAtZeroAndNinetyDegreesForEachAlignment) {
    // At 0 degrees the ink runs from the anchor + 1.4 mm * (0, -0.5, -1):
    // columns 200 to 214 with the stems' columns either side, rows 200 to 221.
    // At 90 the baseline runs up and the tops point left: rows from the
    // anchor along the ink, widened by the stems' band; columns 200 down to
    // 179 (21 units).
    const BoxCase cases[] = {
        {"0 degrees, starts at the anchor", label("TX", 1, 0, 3, 2.1, 0, 0, ' ', 0, "H"),
         {199, 215, 200, 221}},
        {"0 degrees, centred", label("TX", 1, 0, 3, 2.1, 0, 0.5, ' ', 0, "H"), {192, 208, 200, 221}},
        {"0 degrees, ends at the anchor", label("TX", 1, 0, 3, 2.1, 0, 1, ' ', 0, "H"),
         {185, 201, 200, 221}},
        {"90 degrees, starts at the anchor", label("TX", 1, 0, 3, 2.1, 90, 0, ' ', 0, "H"),
         {179, 200, 199, 215}},
        {"90 degrees, centred", label("TX", 1, 0, 3, 2.1, 90, 0.5, ' ', 0, "H"),
         {179, 200, 192, 208}},
        {"90 degrees, ends at the anchor", label("TX", 1, 0, 3, 2.1, 90, 1, ' ', 0, "H"),
         {179, 200, 185, 201}},
        // The second H begins 22 units and 1 mm after the first: its right
        // stem lies 2.2 + 1 + 1.8 - 0.4 = 4.6 mm after the first's left one.
        {"letter spacing 1 mm", label("TX", 1, 0, 3, 2.1, 0, 0, ' ', 1, "HH"), {199, 247, 200, 221}},
        // Wider strokes widen the box by their half-width.
        {"width 5", label("TX", 1, 0, 5, 2.1, 0, 0, ' ', 0, "H"), {198, 216, 200, 221}},
    };
    for (const BoxCase& c : cases) EXPECT_EQ(bounds(drawn_at_point_1(c.record)), c.expected) << c.what;
}

// At 37 degrees H's corners, (0, 0), (1.4, 0), (0, 2.1) and (1.4, 2.1) mm
// from the ink's start, turn to x' = a cos - b sin and y' = a sin + b cos
// (cos 37 = 0.79864, sin 37 = 0.60182): x' from -1.26381 to 1.11809, y'
// from 0 to 2.51967 when the ink starts at the anchor; centring moves them
// back along the baseline by 0.7 mm, ending there by 1.4 mm. Between the
// truncated corners the bands may add one pixel each way.
TEST(Label, BoundingBoxAtThirtySevenDegreesForEachAlignment) {
    const struct {
        double align;
        Box corners;  // the pixels of the corners' extremes
    } cases[] = {
        // (20.05 - 1.26381) * 10 = 187.86, (20.05 + 1.11809) * 10 = 211.68,
        // 200.5, (20.05 + 2.51967) * 10 = 225.70
        {0, {187, 211, 200, 225}},
        // x' - 0.55904 and y' - 0.42127: 182.27, 206.09, 196.29, 221.48
        {0.5, {182, 206, 196, 221}},
        // x' - 1.11809 and y' - 0.84254: 176.68, 200.5, 192.07, 217.27
        {1, {176, 200, 192, 217}},
    };
    for (const auto& c : cases) {
        Box b = bounds(drawn_at_point_1(label("TX", 1, 0, 3, 2.1, 37, c.align, ' ', 0, "H")));
        EXPECT_TRUE(b.x0 >= c.corners.x0 - 1 && b.x0 <= c.corners.x0) << c.align << ": " << b;
        EXPECT_TRUE(b.x1 >= c.corners.x1 && b.x1 <= c.corners.x1 + 1) << c.align << ": " << b;
        EXPECT_TRUE(b.y0 >= c.corners.y0 - 1 && b.y0 <= c.corners.y0) << c.align << ": " << b;
        EXPECT_TRUE(b.y1 >= c.corners.y1 && b.y1 <= c.corners.y1 + 1) << c.align << ": " << b;
    }
}

// Centre point at (50.025, 25.025), radius 10: labels at 0, 90, 180 and 270
// degrees are centred on (60.025, 25.025), (50.025, 35.025), (40.025,
// 25.025) and (50.025, 15.025). A 0 is 1.4 mm wide and 2.1 mm tall, its
// centre on half the cap height: upright it spans its centre's pixel
// 600.25 - 7 to + 7 across and 250.25 - 10.5 to + 10.5 up, plus a pixel of
// band each way. Radial labels lie with their tops away from the centre:
// the two on the X axis are turned a quarter, 2.1 mm across and 1.4 mm up.
TEST(LabelRing, LabelsAreCentredOnTheirPositions) {
    auto boxes = [](const std::string& text) {
        RunOutput r = run_text(rate10() + point(1, 50.025, 25.025) +
                               label("TR", 1, 4, 3, 10, 0, 90, ' ', 2.1, text));
        Pixels p = black_pixels(r);
        std::vector<Box> found;
        for (auto [x, y] : {std::pair{600, 250}, {500, 350}, {400, 250}, {500, 150}})
            found.push_back(bounds(inside(p, {x - 30, x + 30, y - 30, y + 30})));
        return found;
    };
    std::vector<Box> upright = {{592, 608, 238, 261}, {492, 508, 338, 361},
                                {392, 408, 238, 261}, {492, 508, 138, 161}};
    EXPECT_EQ(boxes("0 0"), upright);
    std::vector<Box> radial = {{588, 611, 242, 258}, {492, 508, 338, 361},
                               {388, 411, 242, 258}, {492, 508, 138, 161}};
    EXPECT_EQ(boxes("0 0 radial"), radial);
}

// An upright TR label is a TX centred along its baseline half a cap height
// below the label's centre; a radial one is the same TX turned by its angle
// less 90 degrees about that centre, so that its tops point outward.
TEST(LabelRing, RadialLabelsAreTurnedTextWithTopsOutward) {
    const struct {
        double angle;        // of the label around point 1 at (50.025, 25.025), radius 10
        double tx_angle;     // the same label as TX
        double ax, ay;       // TX's anchor: half the cap height, 1.05 mm, below the top
    } cases[] = {
        {90, 0, 50.025, 33.975},
        {0, -90, 58.975, 25.025},
        {270, 180, 50.025, 16.075},
        {180, 90, 41.075, 25.025},
    };
    for (const auto& c : cases) {
        std::string ring = label("TR", 1, 1, 3, 10, c.angle, 0, ' ', 2.1, "17 1 radial");
        std::string text = point(2, c.ax, c.ay) + label("TX", 2, 0, 3, 2.1, c.tx_angle, 0.5, ' ', 0, "17");
        EXPECT_EQ(black_pixels(run_text(rate10() + point(1, 50.025, 25.025) + ring)),
                  black_pixels(run_text(rate10() + point(1, 50.025, 25.025) + text)))
            << c.angle;
    }
}

TEST(Label, WhiteTextErasesExactlyWhatBlackTextDraws) {
    const std::string text = label("TX", 1, 0, 3, 5, 20, 0, 'W', 0.3, "W 12:30");
    // Three bands 9.9 mm wide, rows 161 to 419 and columns 50 to 750.
    std::string band;
    for (int y : {21, 29, 37})
        band += point(2, 5, y) + point(3, 75, y) + rec("LI", 0, 2, 3, 99);
    std::string black_text = text;
    black_text[49] = ' ';
    Pixels band_only = drawn_at_point_1(band);
    Pixels text_only = drawn_at_point_1(black_text);
    Pixels erased = drawn_at_point_1(band + text);
    ASSERT_FALSE(text_only.empty());
    Pixels expected;
    std::set_difference(band_only.begin(), band_only.end(), text_only.begin(), text_only.end(),
                        std::back_inserter(expected), test::row_order);
    EXPECT_EQ(erased, expected);
    EXPECT_TRUE(std::includes(band_only.begin(), band_only.end(), text_only.begin(),
                              text_only.end(), test::row_order))
        << "the text lies within the band";
}

// Labels of every kind: sizes, angles, widths, colours, rings upright and
// radial, characters the font lacks.
std::string many_labels() {
    std::string d = rate10() + point(1, 50.3, 25.7) + point(2, 7.77, 40.1);
    d += rec("CL", 0, 1, 0, 9, 18);
    d += label("TR", 1, 12, 3, 14, 60, -30, ' ', 3.5, "1 1");
    d += label("TR", 1, 60, 1, 20, 90, -6, ' ', 1.2, "0 1 radial");
    d += label("TR", 1, 8, 5, 8, 22.5, 45, 'W', 2, "-0.5 0.25 radial");
    d += label("TX", 2, 0, 3, 4, 0, 0, ' ', 0, "Plix 0123456789 \xC2\xB0 !?#&@");
    d += label("TX", 2, 0, 7, 9.3, -13.7, 0.37, ' ', -0.2, "Wide 37\xC2\xB0");
    d += label("TX", 1, 0, 1, 2.5, 123.4, 0.5, ' ', 0.5, "thin lines \xC3\xA9\t\x01");
    d += label("TX", 1, 0, 11, 60, 200, 0.5, ' ', 0, "Far off the canvas");
    d += label("TX", 1, 0, 9, 6, 300, 1, 'W', 0, "erased");
    return d;
}

TEST(Label, SamePixelsAndLinesOnOneThreadAllThreadsAndByThePlainLoops) {
    RunOutput all = run_text(many_labels(), "test.txt", false, 0);
    RunOutput one = run_text(many_labels(), "test.txt", false, 1);
    RunOutput plain = run_text(many_labels(), "test.txt", true, 1);
    ASSERT_GT(black_pixels(all).size(), 10000u);
    EXPECT_TRUE(all.st.engine.canvas.bytes == one.st.engine.canvas.bytes);
    EXPECT_TRUE(all.st.engine.canvas.bytes == plain.st.engine.canvas.bytes);
    EXPECT_EQ(all.out, one.out);
    EXPECT_EQ(all.out, plain.out);
    EXPECT_EQ(all.err, one.err);
    EXPECT_EQ(all.err, plain.err);
}

struct ValuesCase {
    std::string text;
    int count;
    const char* labels;
};

TEST(LabelRing, PrintsItsValuesWithTheDecimalsTheTextShows) {
    const ValuesCase cases[] = {
        {"0 5", 3, "0 5 10"},
        {"1 1", 12, "1 2 3 4 5 6 7 8 9 10 11 12"},
        {"10 -5", 4, "10 5 0 -5"},
        {"0 0.25", 4, "0.00 0.25 0.50 0.75"},
        {"2.50 2.5", 3, "2.5 5.0 7.5"},       // trailing zeros show nothing
        {"-1 0.5", 4, "-1.0 -0.5 0.0 0.5"},   // zero without a sign
        {"0.5 1", 3, "0.5 1.5 2.5"},          // the first value's decimals count too
        {"-0.3 0.1", 4, "-0.3 -0.2 -0.1 0.0"},
        {"+3 1", 2, "3 4"},
        {"5. .5", 2, "5.0 5.5"},
        {"0 30 radial", 3, "0 30 60"},
        {"  7   1  ", 2, "7 8"},
        {"999999999999999 1", 2, "999999999999999 1000000000000000"},
    };
    for (const ValuesCase& c : cases) {
        RunOutput r = run_text(rate10() + label("TR", 0, c.count, 3, 20, 0, 10, ' ', 2, c.text));
        EXPECT_EQ(label_line(r), "  labels=" + std::string(c.labels) + " \n") << c.text;
        EXPECT_EQ(r.err, "") << c.text;
    }
}

TEST(Label, PrintsItsText) {
    RunOutput r = run_text(rate10() + label("TX", 0, 0, 3, 2, 0, 0, ' ', 0, " 12 \xC2\xB0""C   "));
    EXPECT_EQ(label_line(r), "  text= 12 \xC2\xB0""C \n");
}

struct BadCase {
    const char* what;
    std::string drawing;
    std::string warning;  // after "test.txt:LINE: warning: "
};

TEST(Label, BadInputWarnsAndDrawsNothing) {
    const std::string ok_tx = label("TX", 1, 0, 3, 2, 0, 0, ' ', 0, "12");
    const std::string setup = rate10() + point(1, 20, 20);
    const std::string infinite_cap = ok_tx.substr(0, 20) + "    9e999" + ok_tx.substr(29);
    const BadCase cases[] = {
        {"TX before any canvas", ok_tx, "TX ignored: no canvas yet (B and F must come first)"},
        {"TR before any canvas", label("TR", 1, 4, 3, 10, 0, 90, ' ', 2, "1 1"),
         "TR ignored: no canvas yet (B and F must come first)"},
        {"TX at a point outside the table", setup + label("TX", -5, 0, 3, 2, 0, 0, ' ', 0, "12"),
         "point number -5 outside 0 to 999"},
        {"TR around a point outside the table",
         setup + label("TR", -1, 4, 3, 10, 0, 90, ' ', 2, "1 1"), "point number -1 outside 0 to 999"},
        {"cap height 0", setup + label("TX", 1, 0, 3, 0, 0, 0, ' ', 0, "12"),
         "TX ignored: the cap height must be above 0 and finite"},
        {"cap height negative", setup + label("TX", 1, 0, 3, -2, 0, 0, ' ', 0, "12"),
         "TX ignored: the cap height must be above 0 and finite"},
        {"cap height infinite", setup + infinite_cap,
         "TX ignored: the cap height must be above 0 and finite"},
        {"TR cap height 0", setup + label("TR", 1, 4, 3, 10, 0, 90, ' ', 0, "1 1"),
         "TR ignored: the cap height must be above 0 and finite"},
        {"no text", setup + label("TX", 1, 0, 3, 2, 0, 0, ' ', 0, ""),
         "TX ignored: no text from column 62 on"},
        {"only blanks", setup + label("TX", 1, 0, 3, 2, 0, 0, ' ', 0, "    \t  "),
         "TX ignored: no text from column 62 on"},
        {"TR count 0", setup + label("TR", 1, 0, 3, 10, 0, 90, ' ', 2, "1 1"),
         "TR ignored: the number of labels i3 must be at least 1"},
        {"TR count negative", setup + label("TR", 1, -4, 3, 10, 0, 90, ' ', 2, "1 1"),
         "TR ignored: the number of labels i3 must be at least 1"},
    };
    const char* ring_text = "TR ignored: its text must be the first value and the step, then optionally radial";
    const std::string bad_texts[] = {"", "1", "1 2 3", "1 2 round", "1 2 radial x", "a b",
                                     "1 -", "1 1e2", "1,5 1", "1 2..", "1 0x10"};
    std::vector<BadCase> all(std::begin(cases), std::end(cases));
    for (const std::string& t : bad_texts)
        all.push_back({"TR text", setup + label("TR", 1, 4, 3, 10, 0, 90, ' ', 2, t), ring_text});
    all.push_back({"a value of 17 characters",
                   setup + label("TR", 1, 2, 3, 10, 0, 90, ' ', 2, "9999999999999999 1"),
                   "TR ignored: a value needs more than 16 characters"});
    for (const BadCase& c : all) {
        RunOutput r = run_text(c.drawing);
        EXPECT_TRUE(black_pixels(r).empty()) << c.what;
        long line = std::count(c.drawing.begin(), c.drawing.end(), '\n');
        EXPECT_EQ(r.err, "test.txt:" + std::to_string(line) + ": warning: " + c.warning + "\n")
            << c.what << " " << c.drawing.substr(c.drawing.size() - 30);
        EXPECT_EQ(printed(r.out).find("text="), std::string::npos) << c.what;
        EXPECT_EQ(printed(r.out).find("labels="), std::string::npos) << c.what;
    }
}

// A box for each character the font lacks, with one warning for the
// record that names the first.
TEST(Label, UnknownCharactersAreBoxesWarnedAboutOncePerRecord) {
    const std::string setup = rate10() + point(1, 20.05, 20.05);
    RunOutput r = run_text(setup + label("TX", 1, 0, 3, 2.1, 0, 0, ' ', 0, "\t\xC3\xA9\x7F") +
                           label("TX", 1, 0, 3, 2.1, 0, 0, ' ', 0, "\xB0"));
    EXPECT_EQ(r.err,
              "test.txt:4: warning: TX: characters the font lacks are drawn as boxes (the first: \"\\x09\")\n"
              "test.txt:5: warning: TX: characters the font lacks are drawn as boxes (the first: \"\\xB0\")\n");
    // Three boxes, x 4 to 16 and y 0 to 14 of 20-unit cells: 200 to 212,
    // 220 to 232, 240 to 252 (with the second record's box over the first).
    Pixels p = black_pixels(r);
    EXPECT_EQ(bounds(p), (Box{199, 253, 199, 215}));
    for (int x0 : {200, 220, 240}) {
        Pixels one = inside(p, {x0 - 1, x0 + 13, 199, 215});
        EXPECT_EQ(bounds(one), (Box{x0 - 1, x0 + 13, 199, 215})) << x0;
        EXPECT_TRUE(inside(one, {x0 + 2, x0 + 10, 202, 212}).empty()) << "a box is hollow: " << x0;
    }
}

}  // namespace
}  // namespace plix
