// One record line's way to its command: decoded, echoed, and handed to the
// handler its code selects.
#pragma once

#include <string_view>

#include "commands/commands.hpp"

namespace plix {

// The handler a record's code selects, or nullptr when no command has it.
Handler handler_of(const DrawingRecord& rec);

// Decodes the record line, prints its echo line and runs its command; a
// code that matches no command is warned about. `line` holds at least
// RECORD_MIN_LENGTH characters.
void run_record(std::string_view line, DrawState& st, Console& con);

}  // namespace plix
