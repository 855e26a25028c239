#include "run_input.hpp"

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "driver/run.hpp"
#include "raster/bmp.hpp"

namespace plix {

namespace {

// Takes every character and keeps none: a fuzz run is judged by finishing
// cleanly, not by what it prints.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// One run of the drawing, drawn on `threads` threads.
DrawState run_once(std::string_view text, int threads) {
    NullBuffer nowhere;
    std::ostream out(&nowhere);
    std::ostream err(&nowhere);
    Console con{out, err, "fuzz.txt", 0, {}};
    DrawState st = new_draw_state();
    st.max_canvas_bytes = FUZZ_MAX_CANVAS_BYTES;
    st.max_figure_work = FUZZ_MAX_FIGURE_WORK;
    st.threads = threads;
    TextInput in;
    in.text = text;
    read_drawing(in, st, con);
    con_flush(con);
    return st;
}

}  // namespace

void run_fuzz_input(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    DrawState alone = run_once(text, 1);
    // Spread over threads, every figure must give the same canvas.
    DrawState spread = run_once(text, 3);
    if (alone.canvas.bytes != spread.canvas.bytes) {
        std::fprintf(stderr, "the canvas drawn on 3 threads differs from the one drawn on 1\n");
        std::abort();
    }
    if (alone.stage == 2) {
        const Canvas& c = alone.canvas;
        std::vector<std::uint8_t> bitmap = bmp_bytes(c.bytes.data(), c.DX, c.DY, c.XPIX, c.YPIX);
        if (bitmap.size() != BMP_HEADER_SIZE + c.bytes.size()) {
            std::fprintf(stderr, "bitmap of %zu bytes for a canvas of %zu\n", bitmap.size(),
                         c.bytes.size());
            std::abort();
        }
    }
}

}  // namespace plix
