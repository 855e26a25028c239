#include "run_input.hpp"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include "driver/reader.hpp"
#include "driver/run.hpp"
#include "writers/bmp.hpp"
#include "writers/image.hpp"

namespace plix {

namespace {

struct Run {
    DrawState st;
    std::string out, err;
};

// One run of the drawing, drawn on `threads` threads, a canvas of more than
// `memory` bytes in bands.
Run run_once(std::string_view text, int threads, std::int64_t memory = EngineOptions{}.memory) {
    std::ostringstream out, err;
    Console con{out, err, "fuzz.txt", 0, {}};
    Run r{new_draw_state(), {}, {}};
    r.st.engine.options.max_canvas_bytes = FUZZ_MAX_CANVAS_BYTES;
    r.st.engine.options.max_figure_work = FUZZ_MAX_FIGURE_WORK;
    r.st.engine.options.threads = threads;
    r.st.engine.options.memory = memory;
    TextInput in;
    in.text = text;
    read_drawing(in, r.st, con);
    con_flush(con);
    r.out = out.str();
    r.err = err.str();
    return r;
}

[[noreturn]] void differs(const char* what) {
    std::fprintf(stderr, "the %s of a run on 3 threads differs from that on 1\n", what);
    std::abort();
}

// Now and then, by the input, the drawing again with its canvas in about
// three bands: every format's image must be the whole canvas's.
void compare_in_bands(std::string_view text, Run& whole) {
    const Canvas& c = whole.st.engine.canvas;
    if (whole.st.stage != 2 || std::hash<std::string_view>{}(text) % 4 != 0) return;
    Run banded = run_once(text, 2, std::int64_t{c.DX} * c.DY * 2 / 3 + 1);  // a band takes half of it
    for (Format f : {Format::bmp, Format::png, Format::tiff, Format::pbm})
        if (image_bytes(f, canvas_bitmap(banded.st.engine, banded.st.dpi)) !=
            image_bytes(f, canvas_bitmap(whole.st.engine, whole.st.dpi))) {
            std::fprintf(stderr, "the image in format %d drawn in bands differs from the whole canvas's\n",
                         static_cast<int>(f));
            std::abort();
        }
}

}  // namespace

void run_fuzz_input(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Run alone = run_once(text, 1);
    // Spread over threads, every figure must give the same canvas, and the
    // console the same lines and warnings in the same order.
    Run spread = run_once(text, 3);
    if (alone.st.engine.canvas.bytes != spread.st.engine.canvas.bytes) differs("canvas");
    if (alone.out != spread.out) differs("standard output");
    if (alone.err != spread.err) differs("standard error");
    compare_in_bands(text, alone);
    if (alone.st.stage == 2) {
        // Every format, as the run would write it: the BMP is the header and
        // the canvas, the PBM its header and the canvas's bytes, and PNG and
        // TIFF are made whenever there is a pixel.
        const Canvas& c = alone.st.engine.canvas;
        Bitmap b{c.bytes.data(), c.DX, c.DY, c.XPIX, c.YPIX, alone.st.dpi, 2};
        std::size_t bmp = image_bytes(Format::bmp, b).size();
        if (bmp != BMP_HEADER_SIZE + c.bytes.size()) {
            std::fprintf(stderr, "bitmap of %zu bytes for a canvas of %zu\n", bmp, c.bytes.size());
            std::abort();
        }
        bool pixels = c.XPIX > 0 && c.YPIX > 0;
        std::size_t pbm = image_bytes(Format::pbm, b).size();
        std::size_t header = std::to_string(c.XPIX).size() + std::to_string(c.YPIX).size() + 5;  // "P4\nW H\n"
        if (pixels && pbm != header + c.bytes.size()) {
            std::fprintf(stderr, "PBM of %zu bytes for a canvas of %zu\n", pbm, c.bytes.size());
            std::abort();
        }
        for (Format f : {Format::png, Format::tiff})
            if (image_bytes(f, b).empty() == pixels) {
                std::fprintf(stderr, "a %s image for a canvas of %d x %d pixels\n", pixels ? "missing" : "needless",
                             c.XPIX, c.YPIX);
                std::abort();
            }
    }
}

}  // namespace plix
