// The label font: glyphs as the Hershey file gives them, its metrics, the
// degree sign, and what becomes of characters it lacks.
//
// Expected vertices are decoded by hand from rowmans.jhf, where each
// coordinate is a letter, 'R' meaning 0, y grows downward and the capitals
// stand on y = 9 ('[') and reach y = -12 ('F'). In font units a letter pair
// XY is (X - left, 9 - Y), left being the glyph's first bearing letter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "font/font.hpp"

namespace plix {
namespace {

using Polyline = std::vector<std::pair<int, int>>;

std::vector<Polyline> strokes_of(const Glyph& g) {
    std::vector<Polyline> out;
    for (int s = 0; s < g.nstrokes; ++s) {
        Polyline p;
        for (int v = 0; v < g.strokes[s].count; ++v)
            p.push_back({g.strokes[s].vertices[v].x, g.strokes[s].vertices[v].y});
        out.push_back(p);
    }
    return out;
}

const Glyph* glyph_of(const std::string& text) {
    return text_char(text.data(), text.size()).glyph;
}

struct GlyphCase {
    const char* text;
    const char* jhf;  // the glyph's record in rowmans.jhf
    int advance, left, right;
    std::vector<Polyline> strokes;
};

TEST(Font, GlyphsAreTheFilesVertices) {
    const GlyphCase cases[] = {
        // left H = -10, right \ = +10
        {"1", "701  5H\\NJPISFS[", 20, 6, 9, {{{6, 17}, {8, 18}, {11, 21}, {11, 0}}}},
        // left G = -11, right ] = +11
        {"O", "515 22G]PFNGLIKKJNJSKVLXNZP[T[VZXXYVZSZNYKXIVGTFPF", 22, 3, 3,
         {{{9, 21}, {7, 20}, {5, 18}, {4, 16}, {3, 13}, {3, 8}, {4, 5}, {5, 3}, {7, 1}, {9, 0},
           {13, 0}, {15, 1}, {17, 3}, {18, 5}, {19, 8}, {19, 13}, {18, 16}, {17, 18}, {15, 20},
           {13, 21}, {9, 21}}}},
        // two strokes: the pen lifts at " R"
        {"4", "704  7H\\UFKTZT RUFU[", 20, 3, 2,
         {{{13, 21}, {3, 7}, {18, 7}}, {{13, 21}, {13, 0}}}},
        // a blank: a cell and no ink, bearings 0
        {" ", "699  1JZ", 16, 0, 0, {}},
    };
    for (const GlyphCase& c : cases) {
        const Glyph* g = glyph_of(c.text);
        ASSERT_NE(g, nullptr) << c.jhf;
        EXPECT_EQ(g->advance, c.advance) << c.jhf;
        EXPECT_EQ(g->left, c.left) << c.jhf;
        EXPECT_EQ(g->right, c.right) << c.jhf;
        EXPECT_EQ(strokes_of(*g), c.strokes) << c.jhf;
    }
}

TEST(Font, CapitalsAndDigitsStandOnTheBaselineAndReachTheCapHeight) {
    EXPECT_EQ(FONT_METRICS.cap_height, 21);  // F to [ in the file
    EXPECT_EQ(FONT_METRICS.baseline, 0);
    std::string chars = "ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789";  // Q's tail dips below
    for (char c : chars) {
        const Glyph* g = glyph_of(std::string(1, c));
        ASSERT_NE(g, nullptr) << c;
        int low = 99, high = -99;
        for (const Polyline& p : strokes_of(*g))
            for (auto v : p) {
                low = std::min(low, v.second);
                high = std::max(high, v.second);
            }
        EXPECT_EQ(low, FONT_METRICS.baseline) << c;
        EXPECT_EQ(high, FONT_METRICS.cap_height) << c;
    }
}

TEST(Font, DigitsShareOneAdvanceSoColumnsOfNumbersLineUp) {
    for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(glyph_of(std::string(1, c))->advance, 20) << c;
}

TEST(Font, EveryPrintableAsciiCharacterHasAGlyph) {
    for (int c = 32; c <= 126; ++c) {
        char text[] = {static_cast<char>(c), 'x'};
        TextChar t = text_char(text, 2);
        EXPECT_NE(t.glyph, nullptr) << c;
        EXPECT_EQ(t.bytes, 1u) << c;
    }
}

// Hershey's simplex degree sign, glyph 718 of the same file
// ("718 14KYQFOGNINKOMQNSNUMVKVIUGSFQF", left K = -7, right Y = +7): a closed
// ring 8 units across whose top is the capitals' top.
TEST(Font, DegreeSignIsASmallRingAtTheTopOfTheCapitals) {
    std::string text = "\xC2\xB0";
    TextChar t = text_char(text.data(), text.size());
    ASSERT_NE(t.glyph, nullptr);
    EXPECT_EQ(t.bytes, 2u);
    EXPECT_EQ(t.glyph->advance, 14);
    EXPECT_EQ(t.glyph->left, 3);
    EXPECT_EQ(t.glyph->right, 3);
    const std::vector<Polyline> ring = {{{6, 21}, {4, 20}, {3, 18}, {3, 16}, {4, 14}, {6, 13},
                                         {8, 13}, {10, 14}, {11, 16}, {11, 18}, {10, 20},
                                         {8, 21}, {6, 21}}};
    EXPECT_EQ(strokes_of(*t.glyph), ring);
}

struct UnknownCase {
    const char* what;
    std::string text;
    std::size_t bytes;  // the unknown character's length
};

TEST(Font, CharactersTheFontLacksAreOneUnknownEach) {
    const UnknownCase cases[] = {
        {"tab", "\tA", 1},
        {"DEL", "\x7F", 1},
        {"NUL", std::string(1, '\0'), 1},
        {"e acute, two bytes", "\xC3\xA9x", 2},
        {"plus-minus: C2 but not B0", "\xC2\xB1", 2},
        {"euro sign, three bytes", "\xE2\x82\xAC", 3},
        {"four bytes", "\xF0\x9F\x98\x80", 4},
        {"at most four bytes of continuations", "\xF0\x9F\x98\x80\x80\x80", 4},
        {"Latin-1 degree sign, a lone B0", "\xB0" "5", 1},
        {"C2 cut off by the text's end", "\xC2", 1},
        {"C2 before ASCII", "\xC2" "A", 1},
        {"a byte no UTF-8 uses", "\xFF" "A", 1},
    };
    for (const UnknownCase& c : cases) {
        TextChar t = text_char(c.text.data(), c.text.size());
        EXPECT_EQ(t.glyph, nullptr) << c.what;
        EXPECT_EQ(t.bytes, c.bytes) << c.what;
    }
}

TEST(Font, DegreeSignNeedsBothBytesWithinTheText) {
    std::string text = "\xC2\xB0";
    TextChar t = text_char(text.data(), 1);
    EXPECT_EQ(t.glyph, nullptr);
    EXPECT_EQ(t.bytes, 1u);
}

// The box stands for a missing character: closed, inside its cell, below
// the capitals' top so that it is not taken for a letter.
TEST(Font, BoxIsAClosedOutlineWithinItsCell) {
    std::vector<Polyline> s = strokes_of(FONT_BOX);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].front(), s[0].back());
    for (auto v : s[0]) {
        EXPECT_GE(v.first, FONT_BOX.left);
        EXPECT_LE(v.first, FONT_BOX.advance - FONT_BOX.right);
        EXPECT_GE(v.second, FONT_METRICS.baseline);
        EXPECT_LT(v.second, FONT_METRICS.cap_height);
    }
}

}  // namespace
}  // namespace plix
