// Records whose work would have no bound: what is refused, and where the
// limits lie. At 10 pixels a millimetre the canvas's longer side is
// 105.6 mm, so no pass of a circle may take more samples that can reach the
// canvas than a ten-turn arc of radius 1056 mm: 2.2 million. Those that
// cannot reach it cost nothing.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"

namespace plix {
namespace {

using test::black_pixels;
using test::rate10;
using test::rec;
using test::rect;
using test::run_text;

const std::string CENTRE = rate10() + rec("PX", 1, -1, 0, 0, 50, 25);
const std::string CIRCLE_LIMIT =
    "d.txt:4: warning: CL ignored: more samples on the canvas than a ten-turn arc ten times its size\n";

TEST(Limits, CircleSamplesOnTheCanvasUpToTenTurnsAtTenCanvasSides) {
    const struct {
        std::string record;
        bool refused;
    } cases[] = {
        // Ten turns of circles around the whole canvas: none of their
        // samples come near it (63 and 69 million samples a pass).
        {rec("CL", 0, 1, 0, 1, 1000, 0, 3600), false},
        {rec("CL", 0, 1, 0, 1, 1100, 0, 3600), false},
        // Turns of a circle of 10 mm, all on the canvas: 2094 samples each.
        {rec("CL", 0, 1, 0, 1, 10, 0, 360000), false},        // a thousand turns
        {rec("CL", 0, 1, 0, 1, 10, 0, 999999), true},         // 2778
        {rec("CL", 0, 1, 0, 1, 10, -99999, 99999), false},    // 556
        {rec("CL", 0, 1, 0, 1, 20, -999999, 999999), true},   // 5556 of 4189
    };
    for (auto& c : cases) {
        auto r = run_text(CENTRE + c.record, "d.txt");
        EXPECT_EQ(r.err, c.refused ? CIRCLE_LIMIT : "") << c.record;
    }
    // Refused at once, not walked or split without end: from an infinite
    // start angle there are endless samples and no turns to count them by;
    // an arc of 9e9 mm lies beyond 2^30 pixels, where no bound tells which
    // of its 7e11 samples come near the canvas, so all of them count.
    const struct {
        const char* code;
        const char *r1, *r2;
    } endless[] = {
        {"CL", "   10.000", "   -9e999"},
        {"CZ", "   10.000", "   -9e999"},
        {"CL", "      9e9", "    8.000"},
    };
    for (auto& e : endless) {
        std::string record = rec(e.code, 0, 1, 0, 1, 0, 0, 150, ' ', 20);
        record.replace(20, 9, e.r1).replace(30, 9, e.r2);
        auto r = run_text(CENTRE + record, "d.txt");
        EXPECT_EQ(r.err, "d.txt:4: warning: " + std::string(e.code) +
                             " ignored: more samples on the canvas than a ten-turn arc ten times its size\n")
            << record;
    }
    // Around the canvas too, and drawn: its flat offsets of up to 1164 mm
    // take it far past the sides where it crosses the canvas's rows.
    auto cz = run_text(CENTRE + rec("CZ", 0, 1, 0, 1, 1100, 0, 3600, ' ', 2000), "d.txt");
    EXPECT_EQ(cz.err, "");
    // A cylinder's samples all on the canvas: 2778 turns of 2094.
    auto many = run_text(CENTRE + rec("CZ", 0, 1, 0, 1, 10, 0, 999999, ' ', 20), "d.txt");
    EXPECT_EQ(many.err,
              "d.txt:4: warning: CZ ignored: more samples on the canvas than a ten-turn arc ten "
              "times its size\n");
}

// A full circle of radius 30 m whose top passes 35 mm up the canvas: a
// pass takes 6.3 million samples, of which about 3500 lie on the canvas;
// its arc runs across every column, within a millimetre of y = 35 mm
// (it falls by (x - 50)^2 / 60000 mm from the top at x = 50).
TEST(Limits, HugeCircleAcrossTheCanvasIsDrawn) {
    auto r = run_text(rate10() + rec("PX", 1, -1, 0, 0, 50, -29965) + rec("CL", 0, 1, 0, 1, 30000), "d.txt");
    EXPECT_EQ(r.err, "");
    const auto& c = r.st.engine.canvas;
    for (int x = 0; x < 1056; ++x) {
        bool crossed = false;
        for (int y = 340; y <= 351; ++y) crossed = crossed || test::is_black(c.bytes.data(), c.DX, x, y);
        EXPECT_TRUE(crossed) << "column " << x;
    }
    EXPECT_EQ(black_pixels(r).size(), 1056u);  // one pixel a column: it is nearly flat
}

TEST(Limits, RsStepsFarBelowAThousandthOfADegree) {
    // 999 spokes 0.0001 degrees apart pass 10 more through the end test: drawn.
    auto fine = run_text(CENTRE + rec("RS", 0, 1, 999, 1, 10, 0, 0.0001), "d.txt");
    EXPECT_EQ(fine.err, "");
    EXPECT_FALSE(black_pixels(fine).empty());
    // 0.0000001 degrees apart they would pass about 11000: refused.
    std::string tiny = rec("RS", 0, 1, 999, 1, 10);
    tiny.replace(40, 9, "    1e-07");
    auto refused = run_text(CENTRE + tiny, "d.txt");
    EXPECT_EQ(refused.err, "d.txt:4: warning: RS ignored: its step lets more than 1998 spokes through\n");
    EXPECT_TRUE(black_pixels(refused).empty());
}

TEST(Limits, RsInkedPartBeyondTheIntegerRange) {
    std::string huge = rec("RS", 0, 1, 3, 1, 10, 0, 10);
    huge.replace(50, 9, "    3e+09");
    auto r = run_text(CENTRE + huge, "d.txt");
    EXPECT_EQ(r.err, "d.txt:4: warning: RS ignored: the inked part r4 is too large to decode\n");
    EXPECT_TRUE(black_pixels(r).empty());
}

TEST(Limits, RunMayCapTheWorkOfAFigure) {
    // A band 21 pixels wide, about 1100 long, and a short thin line.
    std::string text = CENTRE + rec("PX", 2, -1, 0, 0, 1, 1) + rec("PX", 3, -1, 0, 0, 100, 50) +
                       rec("PX", 4, -1, 0, 0, 2, 1) + rec("LI", 0, 2, 3, 21) + rec("LI", 0, 2, 4, 1);
    test::RunOutput capped;
    capped.path = "d.txt";
    capped.st = new_draw_state();
    capped.st.engine.options.max_figure_work = 1e5;
    test::run_more(capped, text);
    EXPECT_EQ(capped.err, "d.txt:7: warning: LI ignored: more work than this run allows\n");
    EXPECT_EQ(black_pixels(capped), rect(11, 19, 10, 10));  // the thin one is drawn
    auto open = run_text(text, "d.txt");
    EXPECT_EQ(open.err, "");
    EXPECT_GT(black_pixels(open).size(), 20000u);
}

// On several threads the figures wait in batches while the reading goes on:
// one refused amid them is told at its record, among the lines as on one
// thread, and the figures around it are drawn as on one thread.
TEST(Limits, AFigureRefusedAmidWaitingBatchesIsToldAtItsRecord) {
    std::string text = CENTRE + rec("PX", 2, -1, 0, 0, 1, 1) + rec("PX", 3, -1, 0, 0, 100, 50);
    std::string refusals;
    long line = 6;  // of the next record
    for (int i = 0; i < 3000; ++i) {
        if (i % 700 == 350) {  // the band of RunMayCapTheWorkOfAFigure
            text += rec("LI", 0, 2, 3, 21);
            refusals += "d.txt:" + std::to_string(line) + ": warning: LI ignored: more work than this run allows\n";
            line += 1;
        } else {  // thin lines of at most 1000 pixels: some thousand samples each
            text += rec("PX", 4, -1, 0, 0, 2 + i % 90, 2 + i % 40) + rec("LI", 0, 2, 4, 1);
            line += 2;
        }
    }
    auto capped = [&](int threads) {
        test::RunOutput r;
        r.path = "d.txt";
        r.st = new_draw_state();
        r.st.engine.options.max_figure_work = 1e5;
        r.st.engine.options.threads = threads;
        test::run_more(r, text);
        return r;
    };
    auto one = capped(1);
    EXPECT_EQ(one.err, refusals);
    auto many = capped(6);
    EXPECT_EQ(many.err, refusals);
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.st.engine.canvas.bytes, one.st.engine.canvas.bytes);
    EXPECT_FALSE(black_pixels(many).empty());
}

}  // namespace
}  // namespace plix
