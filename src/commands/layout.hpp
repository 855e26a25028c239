// A record's fields as texts, from its columns or from a loose line whose
// fields stand apart by blanks (`LI 0 1 2 3`), and the record line laid out
// from them with every field in its columns. The texts are kept as written:
// laying them out moves them, and changes no value a decoder reads.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "commands/record.hpp"

namespace plix {

constexpr std::size_t FIELD_COUNT = std::size(RECORD_FIELDS);

struct RecordTexts {
    std::array<std::string_view, FIELD_COUNT> fields;  // in RECORD_FIELDS order, without blanks around
    std::string_view text;  // a T record's text, column 62 on
};

// The fields of a line in the fixed form, each its columns' text without
// the blanks around it; the text is left out (it stays where it stands).
RecordTexts fixed_texts(std::string_view line);

// Whether a record's code takes a text from column 62 on.
bool takes_text(std::string_view code);

// The fields of a loose line: the code, then the numbers in field order,
// a single character after r3 as col, and for a T record, after r4, the
// text. False, with what stands in the way in `problem`, when its words
// cannot be placed so: one not a number of its field's kind, one too wide
// for its columns, more words than fields. A line whose first word after
// the code does not begin as a number does is no loose record, but a
// comment; `problem` is then empty.
bool loose_texts(std::string_view line, RecordTexts& texts, std::string& problem);

// Columns 1 to 59 of a record line: the code to the left of its columns,
// col as it is, every number to the right of its field. No field is wider
// than its columns.
std::string laid_out(const RecordTexts& texts);

}  // namespace plix
