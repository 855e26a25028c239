// One drawing that uses every command, run from a file to a bitmap; the
// facts checked are derived by hand from the drawing rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "driver/run.hpp"
#include "harness.hpp"

namespace plix {
namespace {

using test::read_file;
using test::rec;
using test::temp_dir;
using test::write_file;

// 10 pixels a millimetre; the canvas is 1056 x 540 pixels, 132 bytes a row.
std::string every_command() {
    return "A drawing that uses every command.\n" +
           rec("B", 254, 0, 0, 0) + rec("F", 0, 0, 0, 0, 100, 50) +
           rec("G", 0, 0, 0, 0, 10, 5) +
           rec("PX", 1, 0, 0, 0, 40, 20) +           // relative to the origin: (50, 25)
           rec("PR", 2, 1, 0, 0, 10, 0) +            // 10 mm right of point 1: (60, 25)
           rec("LI", 0, 1, 2, 3) +                   // rows 249..251, columns 500..600
           rec("J", 0, 1, 0, 1, 1, 0, 0, 'W') +      // erases (496..504, 250), (500, 246..254)
           rec("PX", 3, -1, 0, 0, 20, 40) + rec("J", 0, 3, 0, 1, 2) +
           rec("PX", 4, -1, 0, 0, 80, 25) + rec("CL", 0, 4, 0, 1, 5) +
           rec("PX", 5, -1, 0, 0, 20, 15) + rec("CZ", 0, 5, 0, 1, 5, 0, 0, ' ', 5) +
           rec("PX", 6, -1, 0, 0, 80, 40) + rec("RA", 0, 6, 4, 1, 5) +
           rec("PX", 7, -1, 0, 0, 30, 40) + rec("RS", 0, 7, 2, 1, 5, 0, 90, ' ', 50.99) +
           rec("RA", 0, 6, 0, 1, 5) +                // no spokes: an error line
           rec("XY", 0, 0, 0, 0) +                   // no command: a warning
           ".\n" + rec("LI", 0, 3, 4, 99);           // after the stop line: never read
}

// A pixel and the colour it must have in the finished bitmap, with y counted from the bottom row.
struct Fact {
    int x, y;
    bool black;
    const char* why;
};

// Many facts come as neighbours on both sides of an edge, so that a shift by one pixel fails. The
// black cross is 2 mm across, columns 190 to 210, and its thin bar leaves out both ends: 191 to
// 209. The cylinder's centre is at column 200; 78.54 pixels further is 278.54, cut to 278.
const Fact FACTS[] = {
    {500, 249, false, "the white cross's vertical bar crosses the line"},
    {501, 249, true, "line, lower row"},
    {504, 250, false, "the white cross's horizontal bar"},
    {505, 250, true, "line, just past the white bar"},
    {600, 251, true, "line's far end, upper row"},
    {601, 250, false, "beyond the line's end"},
    {191, 400, true, "black cross, left end of the thin bar"},
    {190, 400, false, "a thin bar leaves out its end pixel"},
    {200, 409, true, "black cross, top of the vertical bar"},
    {200, 410, false, "above the vertical bar"},
    {850, 250, true, "circle of 5 mm: the sample at 0 degrees"},
    {800, 250, false, "circle's centre"},
    {278, 150, true, "cylinder: k * pi / 2 = 7.854 mm right of the centre"},
    {279, 150, false, "cylinder: nothing lies further right"},
    {801, 400, true, "RA spoke at 0 degrees starts next to the centre"},
    {849, 400, true, "RA spoke's last pixel"},
    {800, 400, false, "RA centre pixel"},
    {850, 400, false, "RA spoke's far end is left out"},
    {326, 400, true, "RS 50.99 inks from kf 25 to kt 49: first pixel"},
    {348, 400, true, "RS: last pixel"},
    {325, 400, false, "RS: before the inked part"},
    {349, 400, false, "RS: after the inked part"},
    {300, 426, true, "RS: the spoke at 90 degrees"},
    {300, 425, false, "RS: before its inked part"},
    {400, 350, false, "the LI after the stop line is not drawn"},
};

TEST(EndToEnd, EveryCommandDrawsWhereTheRulesPutIt) {
    std::string dir = temp_dir() + "/e2e";
    std::filesystem::create_directories(dir);
    write_file(dir + "/all.txt", every_command());
    std::ostringstream out, err;
    // The bitmap goes beside the drawing, as all.bmp, since no options are given. The status is 0
    // although one RA is in error and XY is ignored.
    ASSERT_EQ(run_file((dir + "/all.txt").c_str(), out, err), 0);

    std::string bmp = read_file(dir + "/all.bmp");
    // Asserted because the lookups below index into the file without a check of their own.
    ASSERT_EQ(bmp.size(), 62u + 132u * 540u);
    // The bottom row is stored first, so y needs no turning. (500, 249) is in byte 62 + 249 x 132
    // + 62 = 32992, under the mask 0x80 >> 4 = 0x08; a clear bit is black.
    auto black = [&](int x, int y) {
        unsigned char byte = static_cast<unsigned char>(bmp[62 + y * 132 + x / 8]);
        return !(byte & (0x80 >> (x % 8)));
    };
    for (const Fact& f : FACTS) EXPECT_EQ(black(f.x, f.y), f.black) << f.why;

    std::string console = out.str();
    EXPECT_NE(console.find("  x0=500, y0=250, x1=600, y1=250 \n"), std::string::npos);
    EXPECT_NE(console.find("      err data !!!!  \n"), std::string::npos);
    // The LI that is drawn has i2=1, so an echo with i2=3 could come only from the record after
    // the stop line.
    EXPECT_EQ(console.find(" LI    i1=0 i2=3"), std::string::npos);
    // Compared through to the end of the text, so a line printed after END would fail too.
    EXPECT_EQ(console.substr(console.find("  name1=")),
              "  name1=" + dir + "/all.bmp \n  szx=132       \n  szy=540       \n"
              "  XPIX=1056      \n  YPIX=540      \n  -----  END  ------- \n");
    EXPECT_EQ(err.str(), dir + "/all.txt:20: warning: record ignored: no command has the code "
                               "\"XY  \"\n");
}

}  // namespace
}  // namespace plix
