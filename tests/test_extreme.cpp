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
    EXPECT_EQ(r.st.stage, 2);
    // At each of the three centres: the circles of radius 1e8 mm and of
    // spans 999999 and 2e300 degrees; the infinite radius; the RS step of
    // 1e-300 degrees and the inked part 1e300.
    EXPECT_EQ(count(r.err, "CL ignored: more samples than"), 9) << r.err;
    EXPECT_EQ(count(r.err, "CL ignored: the radius must be"), 3);
    EXPECT_EQ(count(r.err, "RS ignored: its step lets"), 3);
    EXPECT_EQ(count(r.err, "RS ignored: the inked part"), 3);
    // And the two cylinders whose samples lie beyond their reach.
    EXPECT_EQ(count(r.err, "CZ: parts of the figure"), 6);
}

}  // namespace
}  // namespace plix
