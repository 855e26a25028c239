// One record line's way to its command: decoded, echoed, and handed to the
// handler its code selects.
#pragma once

#include <string_view>

#include "commands/commands.hpp"

namespace plix {

// The handler a record's code selects, or nullptr when no command has it.
Handler handler_of(const DrawingRecord& rec);

// The command a code of up to four characters names, as diagnostics name
// it ("B", "LI"), or empty when it names none.
std::string_view command_named(std::string_view code);

// Whether a line too short to be a record would be one with blanks added:
// its code is a command's with blanks after its letters, every column it
// reaches that no field reads is blank, and every field it reaches holds a
// number in its columns or nothing, one at least a number. Prose never
// looks so.
bool looks_like_record(std::string_view line);

// Whether a line is a loose record: a command's code, then its numbers
// apart by blanks, in field order (`LI 0 1 2 3`).
bool looks_loose(std::string_view line);

// Warns about a line too short to be a record (without its newline) that
// would be one with blanks added, or with its fields moved into their
// columns; comments are passed in silence.
void judge_short_line(std::string_view line, Console& con);

// Decodes the record line, prints its echo line and runs its command; a
// code that matches no command is warned about. `line` holds at least
// RECORD_MIN_LENGTH characters.
void run_record(std::string_view line, DrawState& st, Console& con);

}  // namespace plix
