// One whole run: open the drawing, read and run it, write the image.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "writers/image.hpp"

namespace plix {

// An image file a drawing of the run wrote, and that drawing.
struct ImageWritten {
    dev_t dev;
    ino_t ino;
    std::string drawing;
};

// What the command line asks of a run.
struct RunOptions {
    std::string output;           // the image's path: empty to derive it, "-" for standard output
    Format format = Format::bmp;
    bool quiet = false;           // no console lines
    bool invert = false;          // the image a negative
    Mirror mirror = Mirror::none; // ... and flipped
    bool more_follow = false;     // another drawing follows: an OPEN ERR line ends its line
    std::int64_t memory = std::int64_t{1} << 30;  // a larger canvas is drawn in bands of about this
    bool progress = false;        // the bands done are told on standard error, a terminal
    Diagnostics diagnostics = Diagnostics::in_blocks;  // beside the console lines (console.hpp)
    bool console_on_terminal = false;  // the drawing's control characters shown as escapes
    // The images earlier drawings of the run wrote, which a later one must
    // not write over; null when none is kept. Each image written is added.
    std::vector<ImageWritten>* written = nullptr;
    bool check = false;           // judge the drawing: only diagnostics, nothing drawn or written
};

// The image's name derived from the drawing's path: the path up to the
// first full stop of its file name, then the format's extension; never the
// drawing's own path. A full stop in a directory's name does not count.
std::string output_name(const std::string& path, Format format = Format::bmp);

// One whole run on the drawing file at `path` ("-": standard input; null:
// no drawing given), the console lines to `out`, diagnostics to `err`;
// returns the exit status. A check returns 1 when it told anything.
int run_file(const char* path, std::ostream& out, std::ostream& err, const RunOptions& options = {});

}  // namespace plix
