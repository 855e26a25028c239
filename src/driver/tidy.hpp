// plix --tidy: the drawing printed with every record's fields moved into
// their columns, from the fixed form or from a loose one whose fields stand
// apart by blanks. Comments, stop lines and all that the reader never reads
// are printed as they stand, and so is a line whose fields cannot be placed
// without changing what it says, with a warning.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace plix {

// The line (without its newline and carriage returns) with its fields in
// their columns; false when it stays as it stands, with the reason in
// `problem` when it should be told. A record line keeps every value its
// fields read, its col, its text and all from column 60 on.
bool tidy_line(std::string_view line, std::string& tidied, std::string& problem);

// The whole text tidied, as the reader cuts it into lines; warnings go to
// `err` under `path`. Returns the number of lines left as they stand with a
// warning.
long tidy_text(std::string_view text, const std::string& path, std::string& tidied, std::ostream& err);

// plix --tidy on the drawing at `path` ("-": standard input): the tidied
// drawing to `out`, diagnostics to `err`; returns the exit status: 0 when
// every record is in its columns, 1 when a line is left as it stands or the
// drawing cannot be read whole (nothing is printed then).
int tidy_file(const char* path, std::ostream& out, std::ostream& err);

}  // namespace plix
