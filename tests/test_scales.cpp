// LS: a straight scale. Each tick is the stroke an LI between its ends
// draws, the numerals are TX's labels at their places, and the ruler of one
// record a scale equals the ruler of three records a tick.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"

namespace plix {
namespace {

using test::black_pixels;
using test::rec;
using test::RunOutput;
using test::run_text;

std::string replaced_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The same ticks by PX points and LI records: tick k from (x + k * step,
// y), `length` across the scale, or `long_length` for every `every`-th.
std::string ticks_by_lines(double x, double y, int count, double step, double length, double long_length,
                           int every, int width, bool vertical) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        double l = every > 0 && k % every == 0 ? long_length : length;
        double along = x + k * step;
        // Along +X a tick runs up (+Y) for a positive length; along +Y it
        // runs left (-X).
        text += vertical ? rec("PX", 5, -1, 0, 0, y, along) + rec("PX", 6, 5, 0, 0, -l, 0)
                         : rec("PX", 5, -1, 0, 0, along, y) + rec("PX", 6, 5, 0, 0, 0, l);
        text += rec("LI", 0, 5, 6, width);
    }
    return text;
}

TEST(Scales, EachTickIsTheStrokeOfAnLIBetweenItsEnds) {
    // Rate 10; positions that fall inside pixels, clear of their edges.
    const struct {
        double r2;
        double length, long_length;
        int every, width;
    } cases[] = {{0, 2, 4, 5, 3}, {0, -1.5, -3, 2, 1}, {0, 1.5, -1.5, 3, 5}, {90, 2, 3.5, 4, 3}};
    for (auto c : cases) {
        bool vertical = c.r2 == 90;
        std::string base = test::rate10() + rec("PX", 1, -1, 0, 0, vertical ? 50.05 : 10.05, vertical ? 10.05 : 25.05);
        std::string ls = rec("LS", c.every, 1, 23, c.width, 1.5, c.r2, c.length, ' ', c.long_length);
        RunOutput by_scale = run_text(base + ls);
        RunOutput by_lines = run_text(base + ticks_by_lines(10.05, vertical ? 50.05 : 25.05, 23, 1.5, c.length,
                                                            c.long_length, c.every, c.width, vertical));
        EXPECT_FALSE(black_pixels(by_lines).empty());
        EXPECT_EQ(black_pixels(by_scale), black_pixels(by_lines)) << ls;
        EXPECT_EQ(by_scale.err, "");
    }
}

TEST(Scales, NumeralsStandUnderTheLongTicksAsTXDrawsThem) {
    // Cap height 1.5 mm, so a gap of 0.5 mm beyond each long tick: above a
    // tick 2 mm up from y = 25 the baseline lies at 27.5; below one 2 mm
    // down the tops lie at 22.5, the baseline at 21.
    const std::string base = test::rate10() + rec("PX", 1, -1, 0, 0, 10, 25);
    for (double long_length : {2.0, -2.0}) {
        std::string ticks = rec("LS", 5, 1, 11, 3, 1, 0, long_length / 2, ' ', long_length);
        RunOutput numbered = run_text(base + ticks.substr(0, 61) + "0 0.5 1.5\n");
        std::string labels;
        const char* values[] = {"0.0", "0.5", "1.0"};
        for (int m = 0; m < 3; ++m) {
            labels += rec("PX", 7, -1, 0, 0, 10 + 5 * m, long_length > 0 ? 27.5 : 21);
            labels += rec("TX", 0, 7, 0, 3, 1.5, 0, 0.5).substr(0, 61) + values[m] + "\n";
        }
        RunOutput by_labels = run_text(base + ticks + labels);
        EXPECT_EQ(black_pixels(numbered), black_pixels(by_labels)) << long_length;
        EXPECT_NE(numbered.out.find("  labels=0.0 0.5 1.0 \n"), std::string::npos);
        EXPECT_EQ(numbered.err, "");
    }
}

TEST(Scales, RulerOfOneRecordAScaleEqualsTheRulerOfThreeRecordsATick) {
    std::string by_scales = test::read_file(PLIX_SOURCE_DIR "/examples/ruler.txt");
    std::string by_lines = test::read_file(PLIX_FIXTURES_DIR "/ruler-by-lines.txt");
    RunOutput scales = run_text(by_scales);
    EXPECT_EQ(scales.err, "");
    // The old ruler writes its numerals 5 pixels wide; LS draws them with
    // its ticks' width, 3. With that width the two are the same picture:
    // the ticks at the same places (each 4 mm tick of the fifth millimetres
    // lies within the 6 mm tick drawn over it at the centimetres), the
    // numerals at the same anchors.
    RunOutput lines = run_text(replaced_all(by_lines, "TX     0   7   0  5", "TX     0   7   0  3"));
    ASSERT_TRUE(scales.st.engine.canvas.made);
    EXPECT_TRUE(scales.st.engine.canvas.bytes == lines.st.engine.canvas.bytes);
    RunOutput as_kept = run_text(by_lines);
    EXPECT_FALSE(scales.st.engine.canvas.bytes == as_kept.st.engine.canvas.bytes);
}

TEST(Scales, BadFieldsDrawNothingAndSayWhy) {
    const std::string base = test::rate10() + rec("PX", 1, -1, 0, 0, 10, 25);
    const std::string ls = rec("LS", 5, 1, 11, 3, 1, 0, 2, ' ', 4).substr(0, 61);
    const struct {
        std::string record;
        const char* warning;
    } cases[] = {
        {rec("LS", 5, 1, 0, 3, 1, 0, 2), "LS ignored: the number of ticks i3 must be at least 1"},
        {rec("LS", 5, 1, -4, 3, 1, 0, 2), "LS ignored: the number of ticks i3 must be at least 1"},
        {rec("LS", 5, 2, 11, 3, 1, 0, 2), "LS ignored: i2 names point 2, which no record has defined"},
        {"LS     5   1  11  3     1e999     0.000     2.000     4.000  \n",
         "LS ignored: the step r1, the direction r2 and the lengths r3 and r4 must be finite"},
        {ls + "0 1\n", "LS ignored: its text must be the first value, the step and the cap height"},
        {ls + "0 1 2 3\n", "LS ignored: its text must be the first value, the step and the cap height"},
        {ls + "0 one 2\n", "LS ignored: its text must be the first value, the step and the cap height"},
        {ls + "0 1 0\n", "LS ignored: the cap height must be above 0 and finite"},
        {ls + "1e15 1 2\n", "LS ignored: its text must be the first value, the step and the cap height"},
        {ls + "100000000000000000 1 2\n", "LS ignored: a value needs more than 16 characters"},
        {rec("LS", 0, 1, 11, 3, 1, 0, 2).substr(0, 61) + "0 1 2\n",
         "LS ignored: numerals stand under the long ticks, and i1 asks for none"},
    };
    for (auto& c : cases) {
        RunOutput r = run_text(base + c.record);
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.record << r.err;
        EXPECT_TRUE(black_pixels(r).empty()) << c.record;
    }
}

TEST(Scales, WhiteScaleErases) {
    const std::string base = test::rate10() + rec("PX", 1, -1, 0, 0, 10, 25) + rec("DS", 0, 1, 0, 0, 5);
    RunOutput r = run_text(base + rec("LS", 0, 1, 3, 3, 1, 0, 2, 'W'));
    EXPECT_FALSE(test::is_black(r.st.engine.canvas.bytes.data(), r.st.engine.canvas.DX, 100, 260));
    EXPECT_TRUE(test::is_black(r.st.engine.canvas.bytes.data(), r.st.engine.canvas.DX, 95, 260));
}

}  // namespace
}  // namespace plix
