// What was almost certainly misread is told, with its column and field:
// a character in a column no field reads, characters after a field's
// number, a tab, prose read as a record; and lines not read because their
// fields are not in their columns. Well-formed records, and the bundled
// drawings, give none of these.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "harness.hpp"

namespace plix {
namespace {

using test::misread_warnings;
using test::rec;
using test::run_text;

// The line with `text` written over it from `column` (counted from 1) on.
std::string with(std::string line, int column, const std::string& text) {
    // As many characters are overwritten as `text` has, so the columns after it keep their places.
    // `column` may be at most one past the line's end, or replace throws. Text reaching beyond the
    // end makes the line longer: a record has 61 columns and a newline, so writing "\tnote" from
    // column 62 replaces the newline.
    return line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
}

// Its r1 stands as "   12.000" in columns 21-29, with the 1 in column 24. The case of a width two
// columns right counts on that place for its second warning.
const std::string CIRCLE = rec("CL", 0, 1, 0, 3, 12, 0, 0);
// i3 ends in column 16 and column 17 belongs to no field, so "  60" written from column 14 leaves
// the 6 in the field and the 0 outside it.
const std::string SPOKES = rec("RA", 0, 1, 12, 1, 10, 0, 0.85, ' ', 1);

// The cases put text into one record at a chosen column and compare the exact warning. For "
// 95" from column 21, the 9 falls in column 29, the last of r1, and the 5 in column 30, so r1 is
// read as 9.
TEST(Misread, EachLineGivesTheWarningOfWhatWasMisread) {
    // An empty `err` expects silence. The loop puts the file and line before the first warning
    // only, so a second one in the same string spells out its own "d.txt:1:".
    const struct {
        const char* what;
        std::string line;
        std::string err;  // after "d.txt:1:"
    } cases[] = {
        {"a record in its columns", CIRCLE, ""},
        {"a radius 95 across columns 29-30", with(CIRCLE, 21, "        95"),
         "30: warning: \"5\" in column 30 is not read: it most likely belongs to r1 (columns 21-29), read as 9\n"},
        {"60 spokes in columns 14-17", with(SPOKES, 14, "  60"),
         "17: warning: \"0\" in column 17 is not read: it most likely belongs to i3 (columns 14-16), read as 6\n"},
        {"12.755 one column right", with(CIRCLE, 21, "    12.755"),
         "30: warning: \"5\" in column 30 is not read: it most likely belongs to r1 (columns 21-29), read as 12.75\n"},
        {"a width 11 one column right", with(CIRCLE, 18, " 11"),
         "20: warning: \"1\" in column 20 is not read: it most likely belongs to i4 (columns 18-19), read as 1\n"},
        {"a width 11 two columns right, before r1's own number", with(CIRCLE, 18, "  11"),
         "20: warning: \"1\" in column 20 is not read: it most likely belongs to i4 (columns 18-19), read as 0\n"
         "d.txt:1:24: warning: r1 holds \"1  12.000\", read as 1: \"12.000\" is not read\n"},
        {"r2 begun a column early", with(CIRCLE, 30, "-12.5     "),
         "30: warning: \"-\" in column 30 is not read: it most likely belongs to r2 (columns 31-39), read as 12.5\n"},
        {"r3 moved left over r2's last column", with(CIRCLE, 31, "  8.000 150.000    "),
         // r2's own number is followed by r3's first digit
         "39: warning: r2 holds \"8.000 1\", read as 8.000: \"1\" is not read\n"
         "d.txt:1:40: warning: \"5\" in column 40 is not read: it most likely belongs to r3 (columns 41-49), read as 0.000\n"},
        {"a decimal comma", with(CIRCLE, 31, "     10,5"),
         "38: warning: r2 holds \"10,5\", read as 10: \",5\" is not read (the decimal point is a full stop)\n"},
        {"a letter after a number", with(CIRCLE, 21, "   12.75x"),
         "29: warning: r1 holds \"12.75x\", read as 12.75: \"x\" is not read\n"},
        {"a decimal in an integer field", with(CIRCLE, 10, "1.5"),
         "11: warning: i2 holds \"1.5\", read as 1: \".5\" is not read (an integer field takes no decimals)\n"},
        {"an exponent without digits", with(CIRCLE, 21, "     1.5e"),
         "29: warning: r1 holds \"1.5e\", read as 1.5: \"e\" is not read\n"},
        {"a word in a field", with(CIRCLE, 21, "      ten"), "27: warning: r1 holds \"ten\", which is no number: read as 0\n"},
        {"a sign without digits", with(CIRCLE, 5, " - 3"), "6: warning: i1 holds \"- 3\", which is no number: read as 0\n"},
        {"a number begun in the code's columns", with(rec("B", 0, 0, 0, 0), 1, "B 254"),
         "3: warning: code \"B 25\": \"25\" is not read; only B names the command, and i1 begins at column 5\n"},
        {"a tab", with(CIRCLE, 21, "\t   12.00"), "21: warning: a tab in column 21 (in r1): columns count characters, and a tab is one\n"},
        {"a tab between fields", with(CIRCLE, 20, "\t"),
         "20: warning: a tab in column 20 (between i4 and r1): columns count characters, and a tab is one\n"},
        {"a tab in column 61", with(CIRCLE, 61, "\t"), "61: warning: a tab in column 61 (after r4): columns count characters, and a tab is one\n"},
        {"a tab from column 62 on", with(CIRCLE, 62, "\tnote"), ""},
        {"prose after F", "First we draw the big cross on the centre of the dial, four mm each way\n",
         "1: warning: this line runs as F, but its fields hold words: a comment must be 60 characters or fewer\n"},
        {"prose after G", "Good: the origin stays where the frame puts it, at the bottom left corner\n",
         "1: warning: this line runs as G, but its fields hold words: a comment must be 60 characters or fewer\n"},
        {"prose with a tab", "Big\tcross on the centre of the dial, four millimetres each way, 5 wide\n",
         "1: warning: this line runs as B, but its fields hold words: a comment must be 60 characters or fewer\n"
         "d.txt:1:4: warning: a tab in column 4 (in code): columns count characters, and a tab is one\n"},
        {"a field of INF and one of NAN", with(CIRCLE, 21, "      INF       NAN"),
         "27: warning: r1 holds \"INF\", which is no number: read as 0\n"},
        {"one warning of a kind a record", with(with(CIRCLE, 21, "     10,5"), 41, "     10,5"),
         "28: warning: r1 holds \"10,5\", read as 10: \",5\" is not read (the decimal point is a full stop)\n"},
        {"notes from column 60 on", with(CIRCLE, 60, "x-12.5 drawn last"), ""},
        {"col W after r3", with(CIRCLE, 41, "    0.000W"), ""},
        {"col beside a number", with(CIRCLE, 41, "   30.0005"), ""},
        {"a text", rec("TX", 0, 1, 0, 3, 4, 0, 0).substr(0, 61) + "12,5 x\tY\n", ""},
        {"every form of number", rec("PX", 1, -1, 0, 0).replace(20, 19, "    -1e-3 +.5E+2  "), ""},
        {"no command's code", with(rec("XY", 0, 1, 0, 3, 12), 21, "        95"), ""},
    };
    for (const auto& c : cases) {
        // A run for each case keeps the line number at 1, and a warning given once a record cannot
        // be hidden by an earlier case.
        auto r = run_text(c.line, "d.txt");
        // Only what misread_warnings takes from the messages is compared, since these records
        // mostly stand without the canvas and points a drawing would give them. The prefix is left
        // out for a silent case, which would otherwise expect a bare "d.txt:1:".
        EXPECT_EQ(misread_warnings(r.err), c.err.empty() ? "" : "d.txt:1:" + c.err) << c.what << ": [" << c.line << "]";
    }
}

// Here the whole error text is compared, so the silent cases must give no message of any kind.
TEST(Misread, ALooseLineIsToldItIsNotRead) {
    // The place and the newline are left out because the tab case puts a column before this text
    // and a further clause after it.
    const std::string LOOSE =
        "warning: this line is not read: its fields are not in their columns (plix --tidy puts them there)";
    // In "LI 0 1 2 3" the 0 stands in column 4, though i1 begins at column 5. The silent cases
    // bound the rule: words among the fields, a code that is no command, or a code with nothing
    // after it.
    const struct {
        const char* what;
        std::string line;
        std::string err;
    } cases[] = {
        {"blanks between fields", "LI 0 1 2 3\n", "d.txt:1: " + LOOSE + "\n"},
        {"points by distance", "PR 2 1 0 0 12 30\n", "d.txt:1: " + LOOSE + "\n"},
        {"a resolution", "B 254\n", "d.txt:1: " + LOOSE + "\n"},
        {"tabs between fields", "B\t254\t0\t0\t0\n", "d.txt:1:2: " + LOOSE + "; a tab counts as one column\n"},
        {"prose after a code", "B before F: the frame needs the resolution.\n", ""},
        {"a number in prose", "J 5 mm crosses mark the points\n", ""},
        {"no command's code", "XY 1 2 3\n", ""},
        {"a code alone", "LI\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(run_text(c.line, "d.txt").err, c.err) << c.what;
}

// Every file plix is shipped or tested with whose records are well-formed;
// the fuzz corpus's files of odd fields and codes are not.
TEST(Misread, WellFormedDrawingsGiveNone) {
    // These names serve twice: the first loop skips them, by file name alone and in whichever
    // directory, and the second demands a warning from each.
    const std::set<std::string> odd = {"codes-one-and-two-letters.txt", "fields-commas.txt",
                                       "fields-exponents.txt",          "fields-inf-nan-text.txt",
                                       "fields-misread.txt",            "fields-signs.txt",
                                       "reader-loose-and-tabs.txt",     "reader-nul-bytes.txt"};
    int drawings = 0;
    // Only files directly in these directories are visited, not those in directories below them.
    for (const char* dir : {"/examples", "/docs/examples", "/tests/fixtures", "/fuzz/corpus"})
        for (const auto& e : std::filesystem::directory_iterator(PLIX_SOURCE_DIR + std::string(dir))) {
            if (e.path().extension() != ".txt" || odd.count(e.path().filename())) continue;
            EXPECT_EQ(misread_warnings(run_text(test::read_file(e.path()), e.path()).err), "") << e.path();
            ++drawings;
        }
    // Without a least count, the loop above would pass even if it found no drawings to run.
    EXPECT_GE(drawings, 50);
    // The exception must be earned: a listed file that no longer gives a warning fails here, so
    // the list cannot hide well-formed drawings.
    for (const std::string& name : odd) {
        std::string path = PLIX_SOURCE_DIR "/fuzz/corpus/" + name;
        EXPECT_NE(misread_warnings(run_text(test::read_file(path), path).err), "") << path;
    }
}

TEST(Misread, GeneratedRecordsGiveNone) {
    // F comes last, so that no random figure lands on a random canvas: the
    // warnings are what is judged here, not the drawing.
    const char* codes[] = {"B", "G", "PX", "PR", "LI", "J", "CL", "CZ", "RA", "RS", "TX", "TR", "F"};
    // The fixed seed makes a failure repeatable with the same standard library. Another library's
    // distributions may give other numbers, so the test relies on their ranges alone.
    std::mt19937 rng(21);
    // Both helpers advance the one generator, so adding, dropping or moving a call changes the
    // values that follow.
    auto in = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto whole = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::string text;
    // The first 2000 records draw their code from the twelve before F, and the last 50 are all F.
    for (int i = 0; i < 2050; ++i) {
        // One field after another: the order in which a call's arguments
        // are formed differs between compilers.
        const char* code = codes[i < 2000 ? whole(0, 11) : 12];
        // The bounds fill their fields without overrunning them: -999 and 9999 take the four
        // columns of i1, -99 and 999 the three of i2 and i3, -9 and 99 the two of i4.
        int i1 = whole(-999, 9999), i2 = whole(-99, 999), i3 = whole(-99, 999), i4 = whole(-9, 99);
        // Both bounds are nine characters long, the full width of a real field. One more digit
        // would spill into the next column and rightly give a warning.
        double r1 = in(-9999.999, 99999.999), r2 = in(-9999.999, 99999.999), r3 = in(-9999.999, 99999.999);
        // The index stops at 2, so it picks W, a blank or B and not the string's closing null.
        char col = "W B"[whole(0, 2)];
        // r4 may be drawn inside the call because it is the only argument that uses the generator;
        // a second one would leave their order to the compiler.
        text += rec(code, i1, i2, i3, i4, r1, r2, r3, col, in(-9999.999, 99999.999));
    }
    // All 2050 records go through a single run, so one false warning anywhere fails the test, and
    // its text names the line in g.txt.
    EXPECT_EQ(misread_warnings(run_text(text, "g.txt").err), "");
}

}  // namespace
}  // namespace plix
