// The drawing-file record: one command per line in fixed columns.
//
//            1111111111222222222233333333334444444444555555555566
//   1234567890123456789012345678901234567890123456789012345678901
//   CCCCiiii iii iii ii rrrrrrrrr rrrrrrrrr rrrrrrrrrcrrrrrrrrr
//   code i1   i2  i3 i4 r1        r2        r3     col r4
//
// A record line has at least 61 characters before its newline; the
// blank positions between fields and those after r4 are not read, except
// by the text records (T...), whose text runs from column 62 to the end of
// the line.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

namespace plix {

enum class FieldKind { code, integer, real, character };

struct Field {
    int offset;  // from 0
    int width;
    const char* name;  // as the echo line and the diagnostics name it
    FieldKind kind;
};

constexpr Field FIELD_CODE{0, 4, "code", FieldKind::code};
constexpr Field FIELD_I1{4, 4, "i1", FieldKind::integer};
constexpr Field FIELD_I2{9, 3, "i2", FieldKind::integer};
constexpr Field FIELD_I3{13, 3, "i3", FieldKind::integer};
constexpr Field FIELD_I4{17, 2, "i4", FieldKind::integer};
constexpr Field FIELD_R1{20, 9, "r1", FieldKind::real};
constexpr Field FIELD_R2{30, 9, "r2", FieldKind::real};
constexpr Field FIELD_R3{40, 9, "r3", FieldKind::real};
constexpr Field FIELD_COL{49, 1, "col", FieldKind::character};  // directly after r3, with no separator
constexpr Field FIELD_R4{50, 9, "r4", FieldKind::real};         // directly after col
constexpr int TEXT_OFFSET = 61;    // column 62 on: the text of a T record

// The fields in column order; the columns between them are not read.
constexpr Field RECORD_FIELDS[] = {FIELD_CODE, FIELD_I1, FIELD_I2,  FIELD_I3, FIELD_I4,
                                   FIELD_R1,   FIELD_R2, FIELD_R3, FIELD_COL, FIELD_R4};
// Column 60 on is the author's own, but for a T record's text.
constexpr int FIELDS_END = FIELD_R4.offset + FIELD_R4.width;

constexpr int RECORD_MIN_LENGTH = 61;  // characters before the newline
constexpr int MOST_FIELD_WIDTH = 9;

constexpr bool is_number(const Field& f) { return f.kind == FieldKind::integer || f.kind == FieldKind::real; }

// Calls visit(offset, left, right) for every column between two fields,
// which no field reads, in order, until it returns true.
template <typename Visit>
void for_each_gap(Visit visit) {
    for (std::size_t i = 1; i < std::size(RECORD_FIELDS); ++i) {
        const Field& left = RECORD_FIELDS[i - 1];
        const Field& right = RECORD_FIELDS[i];
        auto gap = static_cast<std::size_t>(left.offset + left.width);
        if (gap != static_cast<std::size_t>(right.offset) && visit(gap, left, right)) return;
    }
}

struct DrawingRecord {
    char code[4];
    std::int32_t i1, i2, i3, i4;
    double r1, r2, r3, r4;
    char col;
    // From column 62 to the end of the line as the reader kept it, up to a
    // NUL, trailing blanks dropped; it points into the line, which outlives
    // the record.
    std::string_view text;
    // Of a PR: its point from the reference point, which depends on the
    // record alone and is found when the record is prepared (prepare_pr),
    // on whichever thread prepares it.
    double polar_x, polar_y;
};

// Field decoders: `text` starts at the field, `width` is its width (at most
// MOST_FIELD_WIDTH is read). A NUL ends the field's text early; whatever
// does not continue the number is ignored, and a field without digits reads
// as 0.
std::int32_t field_int(std::string_view text, int width);
double field_real(std::string_view text, int width);

// The blanks a decoder skips before a number: the space and tab to
// carriage return.
bool is_blank(char c);
std::string_view without_blanks(std::string_view text);  // at either end

// The next word of `text` from `at`, blanks skipped, with `at` left after
// it; empty at the text's end.
std::string_view next_word(std::string_view text, std::size_t& at);

// The blanks that may stand before a record's code and between its fields:
// the space and the tab, which is warned of on its own. The other control
// characters stand for text there, though a decoder skips them.
bool is_space_or_tab(char c);

// Where the number a decoder reads lies in a field's text: from `begin`,
// after the leading blanks, to `end`; at most MOST_FIELD_WIDTH characters
// are looked at. Without digits there is none (`end`
// is `begin`) and the field reads as 0.
struct NumberSpan {
    std::size_t begin = 0, end = 0;
    bool digits = false;
};
NumberSpan number_span(std::string_view text, bool real);

// What the columns of a number field hold, as far as `line` reaches them:
// nothing but blanks, blanks around a number its decoder reads whole, or
// something else.
enum class Holds { nothing, number, other };
Holds field_holds(std::string_view line, const Field& f);

// Where each number field's number lies in its columns, as decoding found
// it, by the field's place in RECORD_FIELDS (the code's and col's unused).
using RecordSpans = NumberSpan[std::size(RECORD_FIELDS)];

// `line` holds at least RECORD_MIN_LENGTH characters.
DrawingRecord decode_record(std::string_view line);
DrawingRecord decode_record(std::string_view line, RecordSpans& spans);

}  // namespace plix
