// plix --tidy: every record's fields moved into their columns, from their
// columns or from a loose line; comments, stop lines and what is never read
// as they stand; the same image and console lines for every drawing whose
// records were in their columns already.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "driver/tidy.hpp"
#include "harness.hpp"
#include "spawn.hpp"

namespace plix {
namespace {

using test::rec;
using test::run_text;

// What one call to tidy_text gives back: the rewritten text, the warnings it printed and the
// number it returned, which the tests below take as the count of lines left with a warning.
struct Tidied {
    std::string text, err;
    long left;
};

// Runs tidy_text in memory under the name d.txt, which is why the expected warnings start with
// "d.txt:1:". The warnings are copied out of the stream only after the call, when all of them are
// in it.
Tidied tidy(const std::string& text) {
    std::ostringstream err;
    Tidied t;
    t.left = tidy_text(text, "d.txt", t.text, err);
    t.err = err.str();
    return t;
}

//                            1         2         3         4         5         6
//                   1234567890123456789012345678901234567890123456789012345678901
TEST(Tidy, LooseLinesGoIntoTheirColumns) {
    // The ruler above gives the columns: i1 ends at column 8, i2 at 12, i3 at 16, i4 at 19, and
    // the reals r1 to r4 at 29, 39, 49 and 59. Numbers are set against the right end of their
    // field, so the 254 of "B 254" lands in columns 6 to 8. The W of a J record goes to column 50,
    // between r3 and r4, and the text of TX and TR starts at column 62. A number keeps its
    // spelling: "-1e-3" and "+.5" are moved, not rewritten.
    const struct {
        const char* loose;
        const char* tidied;
    } cases[] = {
        {"LI 0 1 2 3", "LI     0   1   2  3                                          "},
        {"PR 2 1 0 0 12 30", "PR     2   1   0  0        12        30                      "},
        {"B 254", "B    254                                                     "},
        {"B\t254\t0\t0\t0", "B    254   0   0  0                                          "},
        {"  RS  0 1 12 5  35 15 30 88.950", "RS     0   1  12  5        35        15        30    88.950  "},
        {"J 0 2 0 5 12 0 0 W 0", "J      0   2   0  5        12         0         0W        0  "},
        {"J 0 2 0 5 12 0 0 W", "J      0   2   0  5        12         0         0W           "},
        {"CL 0 1 0 3 12.755 -1e-3 +.5", "CL     0   1   0  3    12.755     -1e-3       +.5            "},
        {"TX 0 4 0 3 4 30 0 0 30\xC2\xB0 up", "TX     0   4   0  3         4        30         0         0  30\xC2\xB0 up"},
        {"TR 0 1 12 3 13.5 60 -30 3  1 1  radial",
         "TR     0   1  12  3      13.5        60       -30         3  1 1  radial"},
        // Stripped of its trailing blanks: only the blanks come back.
        {"PX     1  -1   0  0    10.000    20.000", "PX     1  -1   0  0    10.000    20.000                      "},
        // In its columns, but a number to the left: moved right.
        {"LI     0 5   6   11", "LI     0   5   6 11                                          "},
    };
    for (const auto& c : cases) {
        // The newline is needed here: a last line without one is left as it stands, so no case
        // would be moved.
        Tidied t = tidy(c.loose + std::string("\n"));
        EXPECT_EQ(t.text, c.tidied + std::string("\n")) << c.loose;
        EXPECT_EQ(t.err, "") << c.loose;
        // And the tidied line is read as the loose one says.
        EXPECT_EQ(run_text(t.text, "d.txt").out.substr(0, 5), " " + std::string(c.tidied, 4)) << c.loose;
    }
}

// Each way a line can fail to fit, with its exact message. In the first replace, offset 20 is
// column 21, so ten characters reach column 30 and put the 5 of "95" in the gap between r1 and r2.
// The prose line that starts with "First" is 71 characters long, and its "w" falls in column 13,
// the gap between i2 and i3. Shorter prose and codes that are no command, such as XY, stand
// without a warning.
TEST(Tidy, WhatCannotBePlacedStandsWithAWarning) {
    const struct {
        std::string line;
        std::string warning;  // empty: it stands in silence
    } cases[] = {
        {"LI 0 1 2 333", "i4 \"333\" is wider than its 2 columns"},
        {"CL 0 1 0 3 1234567.890", "r1 \"1234567.890\" is wider than its 9 columns"},
        {"LI 1.5 2 3 4", "\"1.5\" stands where i1 is, and is not an integer"},
        {"F 0 0 0 0 80 x 80", "\"x\" stands where r2 is, and is not a number"},
        {"LI 0 1 2 3 0 0 0 0 9", "\"9\" stands after r4, the last field"},
        {"BXYZW 300", "the code \"BXYZW\" is wider than its 4 columns"},
        {rec("CL", 0, 1, 0, 3).replace(20, 10, "        95"), "column 30 holds \"5\", which no field reads"},
        {rec("CL", 0, 1, 0, 3).replace(30, 9, "     10,5"), "r2 holds \"     10,5\", which is not a number alone"},
        {"First we draw the big cross on the centre of the dial, four mm each way",
         "column 13 holds \"w\", which no field reads"},
        {"A first drawing: a circle, a radius and a cross on", ""},
        {"B before F: the frame needs the resolution.", ""},
        {"XY 1 2 3", ""},
        {rec("XY", 1, 2, 3, 4), ""},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        std::string line = c.line.back() == '\n' ? c.line : c.line + "\n";
        Tidied t = tidy(line);
        // A line that cannot be placed comes back byte for byte; no field of it is moved, not even
        // those that would fit.
        EXPECT_EQ(t.text, line) << c.line;
        EXPECT_EQ(t.err, c.warning.empty() ? "" : "d.txt:1: warning: left as it stands: " + c.warning + "\n") << c.line;
        // Only lines with a warning count as left. Comments and blank lines stand too, but give 0.
        EXPECT_EQ(t.left, c.warning.empty() ? 0 : 1) << c.line;
    }
}

TEST(Tidy, WhatTheReaderNeverReadsStandsAsItIs) {
    const std::string loose = "LI 0 1 2 3\n";
    // The 19 characters up to the end of i4 and 42 blanks make the 61 characters of a full record.
    const std::string placed = "LI     0   1   2  3" + std::string(42, ' ') + "\n";
    // In most of these cases a loose record comes first and is moved, which shows that tidying was
    // at work until it met the part that must stand. A carriage return before the newline is kept,
    // so substr(0, 61) drops only the newline of the placed line and "\r\n" follows. One inside a
    // line counts as a blank between fields and is gone afterwards. The last case is 361
    // characters long and must keep its tail past column 200.
    const struct {
        const char* what;
        std::string text, tidied;
    } cases[] = {
        {"a stop line and what follows", loose + ".end\n" + loose, placed + ".end\n" + loose},
        {"a bare stop line", ".\n" + loose, ".\n" + loose},
        {"a Ctrl-Z and what follows", loose + "\x1A" + loose, placed + "\x1A" + loose},
        {"a line cut by a Ctrl-Z", loose + "LI 0\x1A 1 2 3\n", placed + "LI 0\x1A 1 2 3\n"},
        {"a last line without its newline", loose + "LI 0 1 2 3", placed + "LI 0 1 2 3"},
        {"CR LF", "LI 0 1 2 3\r\nA comment\r\n", placed.substr(0, 61) + "\r\nA comment\r\n"},
        {"a carriage return inside a line", "LI 0 1\r 2 3\n", placed},
        {"beyond column 200", rec("TX", 0, 1, 0, 3, 4).substr(0, 61) + std::string(300, 'x') + "\n",
         rec("TX", 0, 1, 0, 3, 4).substr(0, 61) + std::string(300, 'x') + "\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(tidy(c.text).text, c.tidied) << c.what;
}

// Whether a run tells of a record line it does not read for want of
// blanks at its end or for fields out of their columns: tidied, it is read.
bool tells_of_lines_not_in_columns(const std::string& err) {
    // Matches a fixed part of each message, since the line number and the length found differ from
    // line to line. If the reader's wording changes, this must change with it, or drawings with
    // short records fall through to the strict comparison.
    return err.find("not read: a record needs") != std::string::npos ||
           err.find("not in their columns") != std::string::npos;
}

// The tidied drawing draws what the original draws, and says so in the
// same console lines; tidied again it stays as it is. A drawing with lines
// the run does not read as they stand has them read once tidied.
TEST(Tidy, DrawingsInTheirColumnsDrawTheSame) {
    // Both counts are checked after the loop, so that the test cannot pass by finding few drawings
    // or by skipping the comparison for many.
    int drawings = 0, with_short_records = 0;
    for (const char* dir : {"/examples", "/docs/examples", "/tests/fixtures", "/fuzz/corpus", "/fuzz/crashers"})
        for (const auto& e : std::filesystem::directory_iterator(PLIX_SOURCE_DIR + std::string(dir))) {
            // rfind with position 0 tests only the start of the name, so README files of any
            // extension are passed over.
            if (e.path().filename().string().rfind("README", 0) == 0) continue;
            std::string text = test::read_file(e.path());
            Tidied t = tidy(text);
            // Both runs get the same name, so a difference in output can come only from the text.
            auto before = run_text(text, "d.txt");
            auto after = run_text(t.text, "d.txt");
            EXPECT_EQ(tidy(t.text).text, t.text) << e.path();
            ++drawings;
            // Here the first run lost records that the second one reads, so output and image may
            // rightly differ. It is enough that the tidied text no longer brings such a warning.
            if (tells_of_lines_not_in_columns(before.err)) {
                EXPECT_FALSE(tells_of_lines_not_in_columns(after.err)) << e.path();
                ++with_short_records;
                continue;
            }
            EXPECT_EQ(after.out, before.out) << e.path();
            EXPECT_TRUE(after.st.engine.canvas.bytes == before.st.engine.canvas.bytes) << e.path();
        }
    EXPECT_GE(drawings, 60);
    EXPECT_LE(with_short_records, 4);
}

// The same drawing written twice, loose and through rec, must give the same console lines and the
// same canvas bytes. The prose line at the top must pass through without a warning.
TEST(Tidy, ALooseDrawingDrawsWhatItSays) {
    const std::string loose =
        "A first drawing, loose\n"
        "B 254\nF 0 0 0 0 40 30\nPX 1 -1 0 0 22 17\nPR 2 1 0 0 12 30\nCL 0 1 0 3 12\nLI 0 1 2 3\nJ 0 2 0 5 4\n";
    const std::string fixed = "A first drawing, loose\n" + rec("B", 254, 0, 0, 0) + rec("F", 0, 0, 0, 0, 40, 30) +
                              rec("PX", 1, -1, 0, 0, 22, 17) + rec("PR", 2, 1, 0, 0, 12, 30) +
                              rec("CL", 0, 1, 0, 3, 12) + rec("LI", 0, 1, 2, 3) + rec("J", 0, 2, 0, 5, 4);
    auto meant = run_text(fixed, "d.txt");
    auto tidied = run_text(tidy(loose).text, "d.txt");
    EXPECT_EQ(tidied.out, meant.out);
    EXPECT_EQ(tidied.err, "");
    EXPECT_TRUE(tidied.st.engine.canvas.bytes == meant.st.engine.canvas.bytes);
    // Two blank canvases would be equal as well, so some black pixel must have been drawn.
    EXPECT_FALSE(test::black_pixels(meant).empty());
}

TEST(Tidy, OnTheCommandLine) {
    std::string dir = test::fresh_dir("tidy");
    test::write_file(dir + "/d.txt", "B 254\nLI 0 1 2 333\n");
    test::Spawn s;
    s.dir = dir;
    s.args = {"--tidy", "d.txt"};
    test::Ended e = spawn_plix(s);
    // One line left with a warning is enough for status 1, yet the whole text is still written:
    // the placed B line and the LI line as it was.
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.out, "B    254                                                     \nLI 0 1 2 333\n");
    EXPECT_EQ(e.err, "d.txt:2: warning: left as it stands: i4 \"333\" is wider than its 2 columns\n");
    // Without a file name the drawing is read from standard input.
    s.args = {"--tidy"};
    s.input = "B 254\n";
    e = spawn_plix(s);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.out, "B    254                                                     \n");
    EXPECT_EQ(e.err, "");
    // s still holds the input of the run before, so the empty output also shows that a file that
    // cannot be opened is not replaced by standard input.
    s.args = {"--tidy", "gone.txt"};
    e = spawn_plix(s);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.out, "");
    EXPECT_EQ(e.err, "plix: cannot open 'gone.txt': No such file or directory\n");
    // The result goes to standard output only; no new file, temporary or backup, is left beside
    // the drawing.
    EXPECT_EQ(test::entries(dir), std::vector<std::string>({"d.txt"}));
}

}  // namespace
}  // namespace plix
