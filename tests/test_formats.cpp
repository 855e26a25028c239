// Every format holds exactly the canvas's pixels and size, as its own
// library reads it back, and PNG and TIFF the resolution the drawing gives.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "decode.hpp"
#include "driver/run.hpp"
#include "harness.hpp"
#include "spawn.hpp"
#include "writers/image.hpp"
#include "writers/png.hpp"

namespace plix {
namespace {

using test::canvas_rows;
using test::Decoded;
using test::rec;
using test::run_text;
using test::RunOutput;

// A picture that tells its top from its bottom and its left from its
// right: a thick line from near the bottom-left corner, a circle near the
// top-right one, a white cross on the line, a ring of ticks.
std::string marked(int dpi, double paper_w, double paper_h) {
    // The marks scale with the paper, so the same picture fits each sheet the tests ask for: on
    // 400 x 300 mm, point 2 lies at (240, 120) and point 3 at (320, 240). B and F come first
    // because the other records need a canvas.
    return rec("B", dpi, 0, 0, 0) + rec("F", 0, 0, 0, 0, paper_w, paper_h) +
           rec("PX", 1, -1, 0, 0, 1, 1) + rec("PX", 2, -1, 0, 0, paper_w * 0.6, paper_h * 0.4) +
           rec("PX", 3, -1, 0, 0, paper_w * 0.8, paper_h * 0.8) + rec("LI", 0, 1, 2, 9) +
           rec("CL", 0, 3, 0, 3, paper_h * 0.1) + rec("J", 0, 2, 0, 3, paper_h * 0.1, 0, 0, 'W') +
           rec("RA", 0, 3, 24, 1, paper_h * 0.15, 0, 0.7, ' ', 1);
}

// Passes the address of the pixels held in r, so r should outlive the Bitmap. Inversion, mirroring
// and the frame's width are left at the Bitmap's defaults; a test that needs them sets them
// afterwards.
Bitmap bitmap_of(const RunOutput& r, int threads) {
    const Canvas& c = r.st.engine.canvas;
    return Bitmap{c.bytes.data(), c.DX, c.DY, c.XPIX, c.YPIX, r.st.dpi, threads};
}

// Without a default label, a compiler that checks switches over enums can point out a Format that
// has no case. BMP leaves the switch, so that every path ends in a return.
Decoded decode(Format f, const std::vector<std::uint8_t>& bytes) {
    switch (f) {
    case Format::png:
        return test::decode_png(bytes);
    case Format::tiff:
        return test::decode_tiff(bytes);
    case Format::pbm:
        return test::decode_pbm(bytes);
    case Format::bmp:
        break;
    }
    return test::decode_bmp(bytes);
}

// FORMAT_NAMES is read with the same index, so both arrays must keep the same order.
constexpr Format ALL_FORMATS[] = {Format::bmp, Format::png, Format::tiff, Format::pbm};
const char* const FORMAT_NAMES[] = {"bmp", "png", "tiff", "pbm"};

// What an image that inverts and mirrors must hold, pixel by pixel from
// the canvas: x flips within the first `frame` pixels, the others white.
std::vector<std::vector<std::uint8_t>> turned_rows(const Canvas& c, bool invert, Mirror m) {
    bool flip_x = m == Mirror::x || m == Mirror::xy, flip_y = m == Mirror::y || m == Mirror::xy;
    auto rows = canvas_rows(c.bytes.data(), c.DX, c.XPIX, c.YPIX);
    // The copy gives out its shape, while rows stays as it was: a flip reads pixels whose mirrored
    // places may already have been written.
    auto out = rows;
    for (int r = 0; r < c.YPIX; ++r)
        for (int x = 0; x < c.XPIX; ++x) {
            const auto& from = rows[static_cast<std::size_t>(flip_y ? c.YPIX - 1 - r : r)];
            // With a frame of 771 pixels, x = 0 takes pixel 770 and x = 770 takes pixel 0. From x
            // = 771 on fx is negative, which marks the padding to the right of the frame.
            int fx = flip_x ? c.XFRAME - 1 - x : x;
            // A set bit is white, and the leftmost pixel is a byte's highest bit: pixel 10 is byte
            // 1 shifted right by 5. The test for fx < 0 must come first, as it keeps a negative
            // index from being used.
            bool white = fx < 0 || ((from[static_cast<std::size_t>(fx / 8)] >> (7 - fx % 8)) & 1);
            // Inversion applies after the flip and to the padding too, so white padding turns
            // black when inverted.
            if (white != invert)
                out[r][x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            else
                out[r][x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
        }
    return out;
}

TEST(Formats, InvertedAndMirroredEachShowsTheSamePicture) {
    // 300 dpi, 65.3 mm across: a frame of 771 pixels in a row of 800.
    RunOutput r = run_text(marked(300, 61.3, 17.9) + rec("LI", 0, 1, 3, 1));
    const Canvas& c = r.st.engine.canvas;
    // 65.3 / 25.4 * 300 is 771.26, cut to 771. The frame must be narrower than the row here, or a
    // flip about the whole row would pass for one about the frame.
    ASSERT_EQ(c.XFRAME, 771);
    for (Mirror m : {Mirror::none, Mirror::x, Mirror::y, Mirror::xy})
        for (bool invert : {false, true}) {
            // One expectation serves all four formats, since each decoder returns its rows in the
            // same form, whatever the polarity or row order inside the file.
            auto expected = turned_rows(c, invert, m);
            for (std::size_t i = 0; i < std::size(ALL_FORMATS); ++i) {
                Bitmap b = bitmap_of(r, 3);
                b.invert = invert;
                b.mirror = m;
                // A flip in x needs the frame's width, which bitmap_of does not pass on.
                b.XFRAME = c.XFRAME;
                Decoded d = decode(ALL_FORMATS[i], image_bytes(ALL_FORMATS[i], b));
                SCOPED_TRACE(std::string(FORMAT_NAMES[i]) + " mirror " + std::to_string(static_cast<int>(m)) +
                             (invert ? " inverted" : ""));
                ASSERT_TRUE(d.ok) << d.problem;
                // Comparing inside EXPECT_TRUE keeps a failure from printing the rows byte by
                // byte.
                EXPECT_TRUE(d.rows == expected);
            }
        }
}

TEST(Formats, EachHoldsTheCanvasPixelsAndSize) {
    const struct {
        const char* what;
        int dpi;
        double w, h;
        std::uint32_t strips;  // of the TIFF, at least
    } cases[] = {
        {"a small sheet", 254, 40, 30, 1},
        {"a sheet of several TIFF strips and PNG parts", 254, 400, 300, 2},  // 4064 x 3040 pixels
        {"a width rounded up to 32 pixels", 300, 61.3, 17.9, 1},
    };
    for (const auto& c : cases) {
        RunOutput r = run_text(marked(c.dpi, c.w, c.h));
        ASSERT_EQ(r.st.stage, Stage::canvas) << c.what;
        const Canvas& canvas = r.st.engine.canvas;
        auto expected = canvas_rows(canvas.bytes.data(), canvas.DX, canvas.XPIX, canvas.YPIX);
        // A blank canvas would match too easily and show nothing about orientation.
        ASSERT_FALSE(test::black_pixels(r).empty());
        for (std::size_t i = 0; i < std::size(ALL_FORMATS); ++i) {
            Decoded d = decode(ALL_FORMATS[i], image_bytes(ALL_FORMATS[i], bitmap_of(r, 4)));
            SCOPED_TRACE(std::string(c.what) + ", " + FORMAT_NAMES[i]);
            ASSERT_TRUE(d.ok) << d.problem;
            // The image is as wide as the padded row, not the frame: 800 pixels rather than 771 in
            // the third case.
            EXPECT_EQ(d.width, static_cast<std::uint32_t>(canvas.XPIX));
            EXPECT_EQ(d.height, static_cast<std::uint32_t>(canvas.YPIX));
            EXPECT_TRUE(d.rows == expected) << "the pixels differ";
            if (ALL_FORMATS[i] == Format::tiff) {
                EXPECT_GE(d.strips, c.strips);
            }
        }
    }
}

TEST(Formats, TheBytesDoNotDependOnTheThreads) {
    // The large sheet is used because it is cut into several strips and parts, which gives the
    // threads work to divide.
    RunOutput r = run_text(marked(254, 400, 300));
    for (Format f : {Format::png, Format::tiff}) {
        auto alone = image_bytes(f, bitmap_of(r, 1));
        // Two failed encodings would both be empty and so compare equal.
        EXPECT_FALSE(alone.empty());
        EXPECT_TRUE(alone == image_bytes(f, bitmap_of(r, 7)));
    }
}

TEST(Formats, PngAndTiffRecordTheResolution) {
    const struct {
        int dpi;
        double paper;               // mm, enough for a pixel at this resolution
        std::uint32_t per_metre;    // dpi / 0.0254, rounded
    } cases[] = {
        {254, 10, 10000},  // 10 pixels a millimetre exactly
        {300, 10, 11811},  // 11811.02
        {72, 10, 2835},    // 2834.65
        {2400, 1, 94488},  // 94488.19
        {1, 100, 39},      // 39.37
        {9999, 1, 393661}, // 393661.42, the largest a record holds
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pixels_per_metre(c.dpi), c.per_metre) << c.dpi;
        RunOutput r = run_text(rec("B", c.dpi, 0, 0, 0) + rec("F", 0, 0, 0, 0, c.paper, c.paper));
        // PNG and TIFF refuse a canvas without pixels, so each paper size must yield at least one.
        ASSERT_GT(r.st.engine.canvas.XPIX, 0) << c.dpi;
        Decoded png = test::decode_png(image_bytes(Format::png, bitmap_of(r, 2)));
        ASSERT_TRUE(png.ok) << png.problem;
        EXPECT_EQ(png.bits, 1);
        EXPECT_TRUE(png.has_phys) << c.dpi;
        EXPECT_EQ(png.ppm_x, c.per_metre) << c.dpi;
        EXPECT_EQ(png.ppm_y, c.per_metre) << c.dpi;
        Decoded tiff = test::decode_tiff(image_bytes(Format::tiff, bitmap_of(r, 2)));
        ASSERT_TRUE(tiff.ok) << tiff.problem;
        EXPECT_EQ(tiff.compression, COMPRESSION_CCITTFAX4);
        EXPECT_EQ(tiff.photometric, PHOTOMETRIC_MINISWHITE);
        EXPECT_EQ(tiff.bits, 1);
        // TIFF keeps the dpi itself, with no conversion to metres. Whole numbers up to 9999 are
        // exact in a float, so plain equality holds.
        EXPECT_EQ(tiff.x_resolution, static_cast<float>(c.dpi));
        EXPECT_EQ(tiff.y_resolution, static_cast<float>(c.dpi));
        EXPECT_EQ(tiff.resolution_unit, RESUNIT_INCH);
    }
}

TEST(Formats, ACanvasWithoutPixelsOnlyABmpHolds) {
    RunOutput r = run_text(rec("B", 0, 0, 0, 0) + rec("F", 0, 0, 0, 0, 10, 10));  // 0 dpi: 0 x 0 pixels
    ASSERT_EQ(r.st.stage, Stage::canvas);
    // The headers alone: 14 bytes for the file, 40 for the image and two palette entries of 4
    // bytes, with no pixel data after them.
    EXPECT_EQ(image_bytes(Format::bmp, bitmap_of(r, 1)).size(), 62u);
    for (Format f : {Format::png, Format::tiff, Format::pbm}) {
        std::vector<std::uint8_t> out;
        ByteSink sink;
        // Writing to memory lets the test see that the refusal comes before any byte is written.
        // Each format gets a new sink, so one failure cannot pass for another's.
        sink.memory = &out;
        EXPECT_FALSE(image_emit(f, bitmap_of(r, 1), sink));
        EXPECT_EQ(sink_failure(sink), "the canvas has no pixels, and only a BMP can hold that");
        EXPECT_TRUE(out.empty());
    }
}

TEST(Formats, TiffinfoShowsGroup4AndTheResolution) {
    std::string tiffinfo = test::find_program("tiffinfo");
    ASSERT_FALSE(tiffinfo.empty()) << "tiffinfo is not installed: apt-get install libtiff-tools";
    std::string dir = test::temp_dir() + "/tiffinfo";
    std::filesystem::create_directories(dir);
    test::write_file(dir + "/d.txt", marked(254, 100, 50));
    std::ostringstream out, err;
    RunOptions options;
    options.format = Format::tiff;
    ASSERT_EQ(run_file((dir + "/d.txt").c_str(), out, err, options), 0) << err.str();
    test::Spawn s;
    s.program = tiffinfo;
    s.args = {dir + "/d.tif"};
    // spawn_plix runs whatever s.program names, here tiffinfo, on the d.tif that run_file wrote
    // beside the drawing.
    test::Ended e = test::spawn_plix(s);
    EXPECT_EQ(e.status, 0) << e.err;
    // The sheet measures 104 x 54 mm with its margins, at 10 pixels a millimetre: 1040 columns,
    // rounded up to 1056 as a multiple of 32, and 540 rows.
    for (const char* line : {"Image Width: 1056 Image Length: 540", "Resolution: 254, 254 pixels/inch",
                             "Compression Scheme: CCITT Group 4", "Photometric Interpretation: min-is-white",
                             "Bits/Sample: 1"})
        EXPECT_NE(e.out.find(line), std::string::npos) << line << " in\n" << e.out;
}

}  // namespace
}  // namespace plix
