// Labels in the stroke font, shared by the commands that draw text: TX and
// TR (labels.cpp), and the numerals of LS (scales.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/record.hpp"
#include "console/console.hpp"
#include "engine/job.hpp"

namespace plix {

constexpr std::size_t MOST_LABEL = 16;  // characters of one numbered value, sign and point included

// Where a label's millimetres land: its anchor, the direction of its
// baseline, and which point of the label the anchor is.
struct Placement {
    long double x, y;       // the anchor, millimetres
    long double cos, sin;   // of the baseline's angle
    long double scale;      // millimetres per font unit
    long double spacing;    // millimetres added between characters
    long double align;      // 0: the ink starts at the anchor, 1: it ends there
    long double lift;       // font units below the anchor's line: 0 puts the baseline on it
};

// Lays the label out and adds its strokes, each of LI's kind. Returns the
// bytes of the first character the font lacks, or nothing.
std::string add_label(std::string_view text, const Placement& p, double rate, std::int32_t half,
                      std::vector<Stroke>& strokes);

// White strokes for a record whose col is W, else black.
JobKind stroke_colour(const DrawingRecord& rec);

// The scale of a cap height, or false, with a warning, when it is not above
// 0 and finite.
bool cap_scale(double cap_height, Console& con, const char* command, long double& scale);

// Numbered labels: a first value and a step.
struct RingValues {
    long double first, step;
    int decimals;  // the fewest that show both the first value and the step
    bool radial;   // TR: turned along the circle
};

// The words of a text, between blanks.
std::vector<std::string_view> words_of(std::string_view text);

// A plain decimal: an optional sign, digits with at most one point, at
// least one digit. Its decimals leave out trailing zeros: 2.50 shows as 2.5.
bool decimal_value(std::string_view word, long double& value, int& decimals);

// The first value and the step from the first two words.
bool leading_values(const std::vector<std::string_view>& words, RingValues& v);

// The first `count` values as labels, shown on the console's labels line;
// false, with a warning, when one needs more than MOST_LABEL characters.
bool number_labels(const RingValues& v, std::int32_t count, Console& con, const char* command,
                   std::vector<std::string>& labels);

}  // namespace plix
