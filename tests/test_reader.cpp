// How the reader cuts the drawing into lines and which lines are records.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"

namespace plix {
namespace {

using test::rec;
using test::run_text;

// A point record, 61 characters and its newline, and what it prints.
const std::string A = rec("PX", 1, -1, 0, 0, 1, 2);
const std::string A_OUT =
    " PX   i1=1 i2=-1 i3=0 i4=0 r1=  1.000 r2=  2.000 r3=  0.000 r4=  0.000 col=  \n"
    "  PX=1.000000, PY=2.000000 \n";
const std::string B = rec("PX", 2, -1, 0, 0, 3, 4);
const std::string B_OUT =
    " PX   i1=2 i2=-1 i3=0 i4=0 r1=  3.000 r2=  4.000 r3=  0.000 r4=  0.000 col=  \n"
    "  PX=3.000000, PY=4.000000 \n";

std::string without_newline(const std::string& line) { return line.substr(0, line.size() - 1); }

struct ReaderCase {
    const char* what;
    std::string text;
    std::string out;
};

TEST(Reader, JudgesEachLineByItsOwnLength) {
    const std::string a60 = A.substr(0, 60) + "\n";
    const std::string short40(40, 'x');
    const ReaderCase cases[] = {
        {"empty drawing", "", ""},
        {"61 characters are a record", A, A_OUT},
        {"60 characters are skipped", a60, ""},
        {"CR LF counts as a newline", without_newline(A) + "\r\n", A_OUT},
        {"a CR inside a line does not count", a60.substr(0, 30) + "\r" + a60.substr(30), ""},
        {"a CR inside a line shifts the columns", "P\rX" + A.substr(2), A_OUT},
        {"runs of short lines", short40 + "\n" + short40 + "\n\n" + short40 + "\n" + A, A_OUT},
        {"a long line is a record", without_newline(A) + std::string(250, '7') + "\n" + B,
         A_OUT + B_OUT},
        {"a last line without newline is dropped", A + without_newline(B), A_OUT},
        {"Ctrl-Z ends the input and drops its line",
         A + B.substr(0, 30) + "\x1A" + B.substr(30) + B, A_OUT},
        {"a lone full stop stops", A + ".\n" + B, A_OUT},
        {"a record across the end of a 64 KiB read", std::string(65536 - 30, '\n') + A, A_OUT},
        {"a CR across the end of a 64 KiB read",
         std::string(65536 - 30, '\n') + A.substr(0, 30) + "\r" + A.substr(30), A_OUT},
        {"a stop line without newline stops", A + ".", A_OUT},
        {"a long stop line is not decoded", "." + A.substr(1) + B, ""},
    };
    for (const ReaderCase& c : cases) {
        auto r = run_text(c.text);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_TRUE(r.read_ok) << c.what;
    }
}

TEST(Reader, KeepsNulCharacters) {
    std::string line = A;
    line[2] = '\0';       // in the code: echoed as it stands
    line[23] = '\0';      // in r1 ("    1.000"): ends the field's text
    auto r = run_text(line);
    std::string echo = std::string(" PX") + '\0' +
                       "  i1=1 i2=-1 i3=0 i4=0 r1=  0.000 r2=  2.000 r3=  0.000 r4=  0.000 "
                       "col=  \n"
                       "  PX=0.000000, PY=2.000000 \n";
    EXPECT_EQ(r.out, echo);
}

// The reader keeps the first 200 characters of a line: a T record's text
// ends at column 200; the fields, which end at column 59, read as before.
TEST(Reader, KeepsATextUpToColumn200) {
    std::string tx = test::rate10() + rec("TX", 0, 0, 0, 3, 2);
    tx.pop_back();
    std::string text;
    for (int col = 62; col <= 250; ++col) text += static_cast<char>('A' + col % 26);
    auto r = run_text(tx + text + "\n");
    std::string shown = test::printed(r.out);
    EXPECT_EQ(shown.substr(shown.find("  text=")), "  text=" + text.substr(0, 200 - 61) + " \n");
    std::string px = A;
    px.insert(60, std::string(200, '7'));  // from column 61 on: the point is the same
    EXPECT_EQ(run_text(px).out, A_OUT);
}

TEST(Reader, WarningsNameTheRecordsLine) {
    auto r = run_text("short\r\n\n" + rec("XY", 0, 0, 0, 0) + A + rec("ZZ", 0, 0, 0, 0),
                      "drawing.txt");
    EXPECT_EQ(r.err,
              "drawing.txt:3: warning: record ignored: no command has the code \"XY  \"\n"
              "drawing.txt:5: warning: record ignored: no command has the code \"ZZ  \"\n");
}

}  // namespace
}  // namespace plix
