#include "run_input.hpp"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/reader.hpp"
#include "driver/run.hpp"
#include "driver/tidy.hpp"
#include "writers/bmp.hpp"
#include "writers/image.hpp"

namespace plix {

namespace {

struct Run {
    DrawState st;
    std::string out, err;
};

enum class Way { one_thread, three_threads, plain_loops };
constexpr std::size_t FUZZ_BLOCK_LINES = 2;

// One run of the drawing, drawn one of the ways, a canvas of more than
// `memory` bytes in bands.
Run run_once(std::string_view text, Way way, std::int64_t memory = EngineOptions{}.memory) {
    std::ostringstream out, err;
    Console con{out, err, "fuzz.txt", 0, {}};
    Run r{new_draw_state(), {}, {}};
    EngineOptions& o = r.st.engine.options;
    o.max_canvas_bytes = FUZZ_MAX_CANVAS_BYTES;
    o.max_figure_work = FUZZ_MAX_FIGURE_WORK;
    o.threads = way == Way::three_threads ? 3 : 1;
    o.plain_loops = way == Way::plain_loops;
    o.max_plain_work = FUZZ_MAX_PLAIN_WORK;
    o.memory = memory;
    TextInput in;
    in.text = text;
    // On three threads the lines are prepared on two more, two lines a
    // block, so that the drawing spans many blocks: what the one thread
    // prepares as it runs each line is the reference.
    read_drawing(in, r.st, con, way == Way::three_threads ? FUZZ_BLOCK_LINES : BLOCK_LINES);
    con_flush(con);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Every way must give the same canvas, and the console the same lines and
// warnings in the same order.
void expect_same(const Run& alone, const Run& other, const char* way) {
    const char* what = nullptr;
    if (alone.st.engine.canvas.bytes != other.st.engine.canvas.bytes) what = "canvas";
    else if (alone.out != other.out) what = "standard output";
    else if (alone.err != other.err) what = "standard error";
    if (!what) return;
    std::fprintf(stderr, "the %s of a run %s differs from that on 1 thread\n", what, way);
    std::abort();
}

// The image of a run's canvas in a format, shown as asked.
std::vector<std::uint8_t> shown_image(Run& r, Format f, Mirror mirror, bool invert) {
    Bitmap b = canvas_bitmap(r.st.engine, r.st.dpi);
    b.mirror = mirror;
    b.invert = invert;
    b.XFRAME = r.st.engine.canvas.XFRAME;
    return image_bytes(f, b);
}

// Now and then, by the input, the drawing again with its canvas in about
// three bands: every format's image must be the whole canvas's, as it is,
// turned top to bottom (the bands then come from the canvas's bottom) and
// mirrored both ways as a negative.
void compare_in_bands(std::string_view text, Run& whole) {
    const Canvas& c = whole.st.engine.canvas;
    if (whole.st.stage != Stage::canvas || std::hash<std::string_view>{}(text) % 4 != 0) return;
    Run banded = run_once(text, Way::three_threads, std::int64_t{c.DX} * c.DY * 2 / 3 + 1);  // a band takes half of it
    for (Mirror mirror : {Mirror::none, Mirror::y, Mirror::xy})
        for (Format f : {Format::bmp, Format::png, Format::tiff, Format::pbm}) {
            bool invert = mirror == Mirror::xy;
            if (shown_image(banded, f, mirror, invert) == shown_image(whole, f, mirror, invert)) continue;
            std::fprintf(stderr, "the image in format %d, mirror %d, drawn in bands differs from the whole canvas's\n",
                         static_cast<int>(f), static_cast<int>(mirror));
            std::abort();
        }
}

[[noreturn]] void tidied_differs(const char* what) {
    std::fprintf(stderr, "the %s of the tidied drawing differs\n", what);
    std::abort();
}

// A run that tells of no line left unread for want of blanks or of its
// fields' columns has every record in its columns.
bool records_in_columns(const std::string& err) {
    return err.find("not read: a record needs") == std::string::npos &&
           err.find("not in their columns") == std::string::npos;
}

// Tidied, the drawing draws the same canvas with the same console lines
// when its records were in their columns, and tidied again it stays as it
// is.
void check_tidy(std::string_view text, const Run& alone) {
    std::ostringstream warnings;
    std::string tidied, again;
    tidy_text(text, "fuzz.txt", tidied, warnings);
    tidy_text(tidied, "fuzz.txt", again, warnings);
    if (again != tidied) tidied_differs("text, tidied again,");
    if (!records_in_columns(alone.err)) return;
    Run after = run_once(tidied, Way::one_thread);
    if (after.st.engine.canvas.bytes != alone.st.engine.canvas.bytes) tidied_differs("canvas");
    if (after.out != alone.out) tidied_differs("standard output");
}

}  // namespace

void run_fuzz_input(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Run alone = run_once(text, Way::one_thread);
    expect_same(alone, run_once(text, Way::three_threads), "on 3 threads");
    expect_same(alone, run_once(text, Way::plain_loops), "by the plain loops");
    check_tidy(text, alone);
    compare_in_bands(text, alone);
    if (alone.st.stage == Stage::canvas) {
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
