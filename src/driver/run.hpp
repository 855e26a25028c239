// One whole run: open the drawing, read and run it, write the image.
#pragma once

#include <ostream>
#include <string>

#include "writers/image.hpp"

namespace plix {

// What the command line asks of a run.
struct RunOptions {
    std::string output;           // the image's path: empty to derive it, "-" for standard output
    Format format = Format::bmp;
    bool quiet = false;           // no console lines
    bool invert = false;          // the image a negative
    Mirror mirror = Mirror::none; // ... and flipped
    bool more_follow = false;     // another drawing follows: an OPEN ERR line ends its line
};

// The image's name derived from the drawing's path: the path up to the
// first full stop of its file name, then the format's extension; never the
// drawing's own path. A full stop in a directory's name does not count.
std::string output_name(const std::string& path, Format format = Format::bmp);

// One whole run on the drawing file at `path` ("-": standard input; null:
// no drawing given), the console lines to `out`, diagnostics to `err`;
// returns the exit status.
int run_file(const char* path, std::ostream& out, std::ostream& err, const RunOptions& options = {});

}  // namespace plix
