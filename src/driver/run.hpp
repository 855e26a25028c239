// One whole run: open the drawing, read and run it, write the bitmap.
#pragma once

#include <ostream>
#include <string>

namespace plix {

// The bitmap's name: the path up to its first full stop, then ".bmp"; never
// the drawing's own path.
std::string output_name(const std::string& path);

// One whole run on the drawing file at `path` (which may be null); returns
// the exit status.
int run_file(const char* path, std::ostream& out, std::ostream& err);

}  // namespace plix
