// Lines that are lost are told: a last line without its newline, a record
// too short to be read, a B that leaves the canvas unwritten. Prose
// comments and the bundled drawings give no warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness.hpp"

namespace plix {
namespace {

using test::rate10;
using test::rec;
using test::run_text;

// Drops the last character whatever it is, so it must be given a line that ends in a newline, as
// those from rec do.
std::string without_newline(const std::string& line) { return line.substr(0, line.size() - 1); }

// The record with its trailing blanks stripped, as an editor leaves it.
std::string stripped(const std::string& line) {
    // The newline comes off first, or find_last_not_of would stop at it and strip nothing. It is
    // put back afterwards so that the line counts as ended and only its length is at fault. A line
    // of blanks alone gives npos + 1, which is 0, and so a bare newline.
    std::string text = without_newline(line);
    return text.substr(0, text.find_last_not_of(' ') + 1) + "\n";
}

// A full record of 61 characters and its newline, so substr(0, 60) of it is exactly one character
// short.
const std::string POINT = rec("PX", 1, -1, 0, 0, 10, 20);

TEST(Warnings, ALastLineWithoutNewlineIsTold) {
    const std::string CUT = "d.txt:2: warning: this line is not read: the input ends before its newline\n";
    const struct {
        const char* what;
        std::string text;
        std::string err;
    } cases[] = {
        {"a record", POINT + without_newline(POINT), CUT},
        {"a comment", POINT + "the end", CUT},
        {"a line cut by a Ctrl-Z", POINT + POINT.substr(0, 20) + "\x1A" + POINT, CUT},
        {"blanks only", POINT + "   ", ""},
        {"a stop line", POINT + ".", ""},
        {"a Ctrl-Z after the last newline", POINT + "\x1A", ""},
        {"every line ended", POINT + POINT, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(run_text(c.text, "d.txt").err, c.err) << c.what;
}

const char LOOSE[] = "this line is not read: its fields are not in their columns (plix --tidy puts them there)";

TEST(Warnings, ARecordTooShortToBeReadIsTold) {
    // No line has a negative length, so -1 can mark the cases that expect the other message.
    constexpr int loose = -1;
    // The lengths leave out the newline. A record from rec ends its r4 at column 59, so stripping
    // takes its last two blanks and leaves 59; "B    300" has 8. In the loose case 10.0001 fills
    // columns 24 to 30 and so runs one past the end of r1 at 29. Prose, unknown codes and lower
    // case must not be mistaken for records.
    const struct {
        const char* what;
        std::string line;
        int length;  // 0: no warning; loose: its fields are not in their columns
    } cases[] = {
        {"a record stripped of its trailing blanks", stripped(POINT), 59},
        {"a B stripped of its trailing blanks", stripped(rec("B", 300, 0, 0, 0)), 59},
        {"a B cut after its resolution", "B    300\n", 8},
        {"a frame cut after its paper", "F      0   0   0  0    80.000    80.000\n", 39},
        {"a record one character short", POINT.substr(0, 60) + "\n", 60},
        {"a left-aligned field", "LI     0 5   6   11\n", 19},
        {"exponents and signs", "CL     0  +1   0  3    -1.5e1\n", 29},
        {"prose", "A first drawing: a circle, a radius and a cross on\n", 0},
        {"prose after a command's letter", "B before F: the frame needs the resolution.\n", 0},
        {"prose after F", "First we draw the circle\n", 0},
        {"prose after two letters", "CL 3 pixels wide, a circle\n", 0},
        {"a code and nothing else", "J\n", 0},
        {"no command's code", stripped(rec("XY", 1, 2, 3, 4, 5)), 0},
        {"lower case", stripped(rec("px", 1, -1, 0, 0, 10, 20)), 0},
        {"a number spilling into an unread column", "PX     1  -1   0  0    10.0001   20.000\n", loose},
        {"text in a field", "PX     1  -1   0  0    ten       20.000\n", 0},
        {"an empty line", "\n", 0},
    };
    for (const auto& c : cases) {
        auto r = run_text(c.line, "d.txt");
        // Chooses the whole expected output from length: nothing for 0, the LOOSE message for -1,
        // otherwise the message that gives the length found.
        std::string err = c.length == 0    ? ""
                          : c.length == loose ? "d.txt:1: warning: " + std::string(LOOSE) + "\n"
                                              : "d.txt:1: warning: this line is not read: a record needs 61 "
                                                "characters, and it has " + std::to_string(c.length) + "\n";
        EXPECT_EQ(r.err, err) << c.what << ": [" << c.line << "]";
        EXPECT_EQ(r.out, "") << "a short line is never read";
    }
}

TEST(Warnings, ABAfterTheCanvasIsTold) {
    auto r = run_text(rate10() + rec("B", 300, 0, 0, 0) + rec("B", 600, 0, 0, 0), "d.txt");
    EXPECT_EQ(r.err, "d.txt:3: warning: B after the canvas was made: it is not written unless another F follows\n");
    // The warning comes even though an F does follow, which is why its text says "unless".
    auto again = run_text(rate10() + rec("B", 300, 0, 0, 0) + rec("F", 0, 0, 0, 0, 10, 10), "d.txt");
    EXPECT_EQ(again.err, "d.txt:3: warning: B after the canvas was made: it is not written unless another F follows\n");
    EXPECT_EQ(again.st.stage, Stage::canvas) << "the F that follows makes the canvas that is written";
    // Before the canvas is made, B may be given again in silence.
    EXPECT_EQ(run_text(rec("B", 300, 0, 0, 0) + rec("B", 254, 0, 0, 0) + rate10(), "d.txt").err, "");
}

TEST(Warnings, TheBundledDrawingsGiveNone) {
    int drawings = 0;
    for (const char* dir : {"/examples", "/docs/examples"})
        for (const auto& e : std::filesystem::directory_iterator(PLIX_SOURCE_DIR + std::string(dir)))
            if (e.path().extension() == ".txt") {
                // The run gets the file's own path as its name, so an unexpected warning shows
                // which drawing it came from.
                EXPECT_EQ(run_text(test::read_file(e.path()), e.path()).err, "") << e.path();
                ++drawings;
            }
    // Keeps the test from passing when the directories hold next to no drawings.
    EXPECT_GE(drawings, 10);
    // ring.sh is no .txt file, so the loop passes it over; its output is the drawing, and is run
    // here.
    std::string ring = test::command_output("sh " PLIX_SOURCE_DIR "/docs/examples/ring.sh");
    // Empty output would give no warning either, so the test stops here if the script printed
    // nothing.
    ASSERT_FALSE(ring.empty());
    EXPECT_EQ(run_text(ring, "ring.txt").err, "");
}

}  // namespace
}  // namespace plix
