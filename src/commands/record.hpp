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
#include <string_view>

namespace plix {

struct Field {
    int offset;  // from 0
    int width;
};

constexpr Field FIELD_CODE{0, 4};
constexpr Field FIELD_I1{4, 4};
constexpr Field FIELD_I2{9, 3};
constexpr Field FIELD_I3{13, 3};
constexpr Field FIELD_I4{17, 2};
constexpr Field FIELD_R1{20, 9};
constexpr Field FIELD_R2{30, 9};
constexpr Field FIELD_R3{40, 9};
constexpr Field FIELD_COL{49, 1};  // directly after r3, with no separator
constexpr Field FIELD_R4{50, 9};   // directly after col
constexpr int TEXT_OFFSET = 61;    // column 62 on: the text of a T record

constexpr int RECORD_MIN_LENGTH = 61;  // characters before the newline
constexpr int MOST_FIELD_WIDTH = 9;

struct DrawingRecord {
    char code[4];
    std::int32_t i1, i2, i3, i4;
    double r1, r2, r3, r4;
    char col;
    // From column 62 to the end of the line as the reader kept it, up to a
    // NUL, trailing blanks dropped; it points into the line, which outlives
    // the record.
    std::string_view text;
};

// Field decoders: `text` starts at the field, `width` is its width (at most
// MOST_FIELD_WIDTH is read). A NUL ends the field's text early; whatever
// does not continue the number is ignored, and a field without digits reads
// as 0.
std::int32_t field_int(std::string_view text, int width);
double field_real(std::string_view text, int width);

// `line` holds at least RECORD_MIN_LENGTH characters.
DrawingRecord decode_record(std::string_view line);

}  // namespace plix
