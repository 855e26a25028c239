// What in a record line was almost certainly misread: a character in a
// column that no field reads, a field with characters after its number, a
// tab, prose read as a record. Each is told on the error channel with its
// column and the field's name, one of each kind at most for a record; a
// record whose fields all hold numbers in their columns, or nothing, gives
// none. Column 60 on is the author's own and is not judged.
#pragma once

#include <string_view>
#include <vector>

#include "commands/record.hpp"
#include "console/console.hpp"

namespace plix {

// Adds to `warnings`, in the order of their columns, what the record line
// holds that was likely misread. `line` holds at least RECORD_MIN_LENGTH
// characters; `command` is the command its code names ("B", "LI"), empty
// when none does; `spans` are where decoding the line found its numbers.
// Nothing here depends on the records before the line, so a line is judged
// on any thread before it runs.
void find_misread(std::string_view line, std::string_view command, const RecordSpans& spans,
                  std::vector<LineWarning>& warnings);

}  // namespace plix
