// The run driver: reads a drawing, runs its records, writes the bitmap.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

#include "driver/console.hpp"
#include "driver/state.hpp"

namespace plix {

// Where the drawing's characters come from: an open file, or a text held in
// memory (tests, the fuzzer).
struct TextInput {
    std::FILE* file = nullptr;
    std::string_view text;
    std::size_t pos = 0;
    int error = 0;  // errno of a failed read
};

// Reads the drawing to its end, its first Ctrl-Z or its first stop line,
// running every record line against `st`. Returns false when a read failed;
// the input then ends where the failure happened.
bool read_drawing(TextInput& in, DrawState& st, Console& con);

// The bitmap's name: the path up to its first full stop, then ".bmp"; never
// the drawing's own path.
std::string output_name(const std::string& path);

// One whole run on the drawing file at `path` (which may be null); returns
// the exit status.
int run_file(const char* path, std::ostream& out, std::ostream& err);

}  // namespace plix
