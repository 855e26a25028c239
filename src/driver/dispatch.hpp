// One record line's way to its command: decoded, echoed, and handed to the
// handler its code selects.
#pragma once

#include <string_view>
#include <vector>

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

// Adds the warning about a line too short to be a record (without its
// newline) that would be one with blanks added, or with its fields moved
// into their columns; comments are passed in silence.
void judge_short_line(std::string_view line, std::vector<LineWarning>& warnings);

// Decodes the record line into `rec`, formats its echo line into a piece of
// `echo` and adds to `warnings` what it holds that was likely misread, and
// that its code names no command; has its command find what the record
// alone gives (its Preparer); returns the handler its code selects, or
// nullptr. Nothing of it depends on the records before, so records are
// prepared on any thread before they run: the echo, then the warnings, then
// the handler. `line` holds at least RECORD_MIN_LENGTH characters.
Handler prepare_record(std::string_view line, bool to_terminal, DrawingRecord& rec, FormattedText& echo,
                       std::vector<LineWarning>& warnings);

}  // namespace plix
