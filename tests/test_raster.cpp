// Pixel operations, thin lines and the BMP bytes.
#include <gtest/gtest.h>

#include <vector>

#include "harness.hpp"
#include "writers/bmp.hpp"
#include "writers/image.hpp"
#include "raster/canvas.hpp"
#include "raster/line_thin.hpp"

namespace plix {
namespace {

using test::black_pixels;
using test::Pixels;
using test::white;

TEST(Pixels, SetAndClearSingleBitsInsideTheCanvasOnly) {
    auto c = white(4, 2);
    paint_pixel<Colour::black>({c.data(), 4, 2}, 31, 1);
    EXPECT_EQ(c[7], 0xFE);
    for (auto [x, y] : Pixels{{32, 0}, {0, 2}, {-1, 0}, {0, -1}}) paint_pixel<Colour::black>({c.data(), 4, 2}, x, y);
    EXPECT_EQ(c, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
    paint_pixel<Colour::black>({c.data(), 4, 2}, 0, 0);
    EXPECT_EQ(c[0], 0x7F);
    paint_pixel<Colour::black>({c.data(), 4, 2}, 0, 0);
    EXPECT_EQ(c[0], 0x7F);
    paint_pixel<Colour::white>({c.data(), 4, 2}, 0, 0);
    EXPECT_EQ(c[0], 0xFF);
    paint_pixel<Colour::white>({c.data(), 4, 2}, 0, 0);
    EXPECT_EQ(c[0], 0xFF);
}

TEST(Pixels, EachBitOfAByteHasItsMask) {
    const std::uint8_t masks[] = {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE};
    for (int x = 0; x < 8; ++x) {
        auto c = white(4, 1);
        paint_pixel<Colour::black>({c.data(), 4, 1}, 8 + x, 0);
        EXPECT_EQ(c[1], masks[x]) << x;
        c[1] = 0;
        paint_pixel<Colour::white>({c.data(), 4, 1}, 8 + x, 0);
        EXPECT_EQ(c[1], static_cast<std::uint8_t>(~masks[x])) << x;
    }
}

// The builds that look for faults check the fast paths' preconditions: a
// run of pixels past the end of its row would land in the next row unseen.
#ifdef PLIX_ASSERTS
TEST(PixelsDeathTest, ARunPastItsRowStopsTheRun) {
    auto c = white(4, 2);
    EXPECT_DEATH(paint_row<Colour::black>({c.data(), 4, 2}, 0, 30, 33), "precondition failed");
    EXPECT_DEATH(span_done<Colour::black>({c.data(), 4, 2}, 2, 0, 3), "precondition failed");
}
#endif

struct LineCase {
    int x0, y0, x1, y1;
    Pixels expected;  // ordered by row, then column
};

TEST(ThinLine, DrawsTheseExactPixels) {
    const LineCase cases[] = {
        {2, 1, 5, 3, {{2, 1}, {3, 2}, {4, 2}, {5, 3}}},
        // At i = 5 the sum lies just below 2: the double nearest 0.3 is below 3/10.
        {0, 0, 10, 3, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 2},
                       {9, 3}, {10, 3}}},
        // The same segment the other way round moves that step up.
        {10, 3, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 2},
                       {9, 3}, {10, 3}}},
        {3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {-1, 5, 3, 5, {{0, 5}, {1, 5}, {2, 5}, {3, 5}}},
        // The far end at y = -2 is never reached: the last step lands on -1.
        {0, 0, 3, -2, {{0, 0}, {1, 0}, {2, 0}}},
        {-50, -50, -10, -5, {}},
        {4, 4, 4, 4, {}},
    };
    for (const LineCase& c : cases) {
        auto canvas = white(4, 8);
        line_thin({canvas.data(), 4, 8}, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(black_pixels(canvas.data(), 4, 8), c.expected)
            << c.x0 << ',' << c.y0 << " to " << c.x1 << ',' << c.y1;
    }
}

// The BMP's bytes in memory, by the same emitter as the file's.
std::vector<std::uint8_t> bmp_bytes(const std::uint8_t* canvas, std::int32_t DX, std::int32_t DY,
                                    std::int32_t XPIX, std::int32_t YPIX) {
    return image_bytes(Format::bmp, Bitmap{canvas, DX, DY, XPIX, YPIX, 0, 1});
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
    return std::vector<std::uint8_t>(list.begin(), list.end());
}

TEST(Bitmap, OneRowFileIsTheseBytes) {
    auto canvas = bytes({0xFF, 0xFF, 0xFF, 0x7F});
    std::vector<std::uint8_t> expected = bytes({
        0x42, 0x4D, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x00,
        0x28, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
        0xFF, 0xFF, 0xFF, 0x7F,
    });
    EXPECT_EQ(bmp_bytes(canvas.data(), 4, 1, 32, 1), expected);
}

TEST(Bitmap, EmptyCanvasIsTheHeaderAlone) {
    auto file = bmp_bytes(nullptr, 0, 0, 0, 0);
    ASSERT_EQ(file.size(), 62u);
    auto header = bmp_header(0, 0);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
    EXPECT_EQ(file[2], 62);
    for (int at : {18, 22, 34}) EXPECT_EQ(file[at] | file[at + 1] | file[at + 2] | file[at + 3], 0);
}

TEST(Bitmap, RowsGoBottomRowFirst) {
    std::vector<std::uint8_t> canvas(24);
    for (int i = 0; i < 24; ++i) canvas[i] = static_cast<std::uint8_t>(i);
    auto file = bmp_bytes(canvas.data(), 8, 3, 64, 3);
    ASSERT_EQ(file.size(), 86u);
    EXPECT_EQ(file[2], 86);
    EXPECT_EQ(file[34], 24);
    EXPECT_TRUE(std::equal(canvas.begin(), canvas.end(), file.begin() + 62));
}

TEST(Bitmap, RowPositionsBeyondTheCanvasAreSkipped) {
    // Three rows of 4 bytes taken from a canvas of two rows of 6 bytes: row 0
    // is bytes 0..3, row 1 bytes 6..9, and row 2 would start past the end.
    std::vector<std::uint8_t> canvas(12);
    for (int i = 0; i < 12; ++i) canvas[i] = static_cast<std::uint8_t>(i);
    auto file = bmp_bytes(canvas.data(), 6, 2, 32, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 62, file.end()),
              bytes({0, 1, 2, 3, 6, 7, 8, 9}));
}

TEST(Bitmap, SizeFieldsHoldForCanvasesAbove256MiB) {
    // 40000 x 60000 pixels: the 32-bit product of the pixel counts would overflow.
    auto header = bmp_header(40000, 60000);
    std::uint32_t image = header[34] | header[35] << 8 | header[36] << 16 |
                          static_cast<std::uint32_t>(header[37]) << 24;
    std::uint32_t file = header[2] | header[3] << 8 | header[4] << 16 |
                         static_cast<std::uint32_t>(header[5]) << 24;
    EXPECT_EQ(image, 300000000u);
    EXPECT_EQ(file, 300000062u);
}

}  // namespace
}  // namespace plix
