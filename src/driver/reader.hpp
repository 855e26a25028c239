// The drawing file's reader: characters into lines, lines into records.
//
// Carriage returns are removed wherever they stand and a Ctrl-Z ends the
// input, on every platform alike: a drawing saved as DOS text reads as its
// lines. A line that begins with a full stop ends the drawing; a line of at
// least RECORD_MIN_LENGTH characters before its newline is a record, every
// shorter line is skipped, and a last line without a newline is dropped.
#pragma once

#include <cstddef>
#include <string_view>

#include "commands/state.hpp"
#include "console/console.hpp"
#include "driver/input.hpp"

namespace plix {

// Lines cut and prepared together (the fuzzer takes few, so that its short
// drawings span many blocks).
constexpr std::size_t BLOCK_LINES = 128;

// Reads the drawing to its end, its first Ctrl-Z or its first stop line,
// running every record line against `st`, then draws the figures still
// waiting. Returns false when a read failed; the input then ends where the
// failure happened. The lines are cut into blocks of `block_lines`, each
// prepared (decoded, echo lines formatted, misreadings judged) on one of a
// few threads while the lines before it run, in order; every byte of the
// output is the same as if each line were prepared as it runs.
bool read_drawing(TextInput& in, DrawState& st, Console& con, std::size_t block_lines = BLOCK_LINES);

}  // namespace plix
