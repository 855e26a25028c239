// A drawing of records with extreme fields: every figure with the largest
// radii, widths, spoke counts and angle spans, points far off the canvas or
// infinite. Each record does bounded work (how long the drawing takes is
// the bench's business), and only the records no real drawing contains are
// refused.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "harness.hpp"

namespace plix {
namespace {

std::string fixture(const char* name) {
    std::ifstream in(std::string(PLIX_FIXTURES_DIR) + "/" + name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(Extreme, RefusesOnlyTheAbsurd) {
    std::string text = fixture("extreme.txt");
    ASSERT_FALSE(text.empty());
    auto r = test::run_text(text, "extreme.txt");
    EXPECT_EQ(r.st.stage, Stage::canvas);
    // A ring costs what lies on the canvas: of the circles, only the 2778
    // turns of 10 mm around the centre on the canvas take more samples there
    // than a ten-turn arc ten times the canvas's size. The circles of 1e8 mm
    // lie far off it, those around the centres off it too, and the span of
    // 2e300 degrees from -1e300 ends at its first angle, where adding the
    // step changes nothing. At each of the three centres: the infinite
    // radius; the RS step of 1e-300 degrees and the inked part 1e300.
    EXPECT_EQ(count(r.err, "CL ignored: more samples on the canvas than"), 1) << r.err;
    EXPECT_NE(r.err.find("extreme.txt:37: warning: CL ignored: more samples on the canvas"), std::string::npos);
    EXPECT_EQ(count(r.err, "CL ignored: the radius must be"), 3);
    EXPECT_EQ(count(r.err, "RS ignored: its step lets"), 3);
    EXPECT_EQ(count(r.err, "RS ignored: the inked part"), 3);
    // And the two cylinders whose samples lie beyond their reach.
    EXPECT_EQ(count(r.err, "CZ: parts of the figure"), 6);
}

}  // namespace
}  // namespace plix
