// The command line, parsed as getopt_long parses it:
//
//   plix [OPTION]... FILE...
//
// Options may stand anywhere among the FILEs, and `--` ends them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "writers/image.hpp"

namespace plix {

enum class Asked { run, help, version, usage_error };

// What a run does with its drawings: draws each into its image, judges
// each and tells only what it finds (--check), or prints one with its
// fields moved into their columns (--tidy).
enum class Mode { draw, check, tidy };

struct CommandLine {
    Asked asked = Asked::run;
    std::string problem;             // what is wrong, for a usage error
    std::vector<std::string> files;  // "-" is standard input
    std::string output;              // -o; empty: each image named after its FILE
    Format format = Format::bmp;     // -f, else -o's extension, else BMP
    bool quiet = false;              // -q
    std::int64_t memory = std::int64_t{1} << 30;  // --memory: a larger canvas is drawn in bands
    Mode mode = Mode::draw;          // -n, --tidy; without a FILE they read standard input
    bool invert = false;             // --invert
    Mirror mirror = Mirror::none;    // --mirror
};

CommandLine parse_command_line(int argc, char** argv);

}  // namespace plix
