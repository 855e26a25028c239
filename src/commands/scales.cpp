// LS: a straight scale of ticks, with numerals under the long ones.
//
// Tick k stands on the base point P + k * r1 along the direction r2 and
// runs square to it, to the left of the direction for a positive length.
// Its ends are placed as PX places a point from another, each stored as a
// point is, so the tick is the stroke an LI between those two points
// draws. A numeral stands on the tick's line beyond its far end, one third
// of its cap height clear of it, its baseline along the scale.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "commands/commands.hpp"
#include "commands/labels.hpp"
#include "raster/exact.hpp"

namespace plix {

namespace {

// The gap between a tick's end and its numeral is the cap height divided
// by this: divided, not multiplied by a third, so that whole heights give
// whole gaps.
constexpr long double CAPS_A_GAP = 3;

struct Numerals {
    RingValues values;
    long double cap;  // millimetres
    long double scale;
};

// The text: the first value, the step and the cap height. False, with a
// warning, when it holds something else.
bool read_numerals(std::string_view text, Console& con, Numerals& n) {
    std::vector<std::string_view> words = words_of(text);
    int decimals = 0;
    if (words.size() != 3 || !leading_values(words, n.values) || !decimal_value(words[2], n.cap, decimals)) {
        con_warn(con, "LS ignored: its text must be the first value, the step and the cap height");
        return false;
    }
    return cap_scale(static_cast<double>(n.cap), con, "LS", n.scale);
}

bool finite_fields(const DrawingRecord& rec) {
    return std::isfinite(rec.r1) && std::isfinite(rec.r2) && std::isfinite(rec.r3) && std::isfinite(rec.r4);
}

}  // namespace

void handle_ls(const DrawingRecord& rec, DrawState& st, Console& con) {
    if (!canvas_ready(st, con, "LS")) return;
    const Point* start = defined_point(st, con, "LS", "i2", rec.i2);
    if (!start) return;
    if (rec.i3 < 1) {
        con_warn(con, "LS ignored: the number of ticks i3 must be at least 1");
        return;
    }
    if (!finite_fields(rec)) {
        con_warn(con, "LS ignored: the step r1, the direction r2 and the lengths r3 and r4 must be finite");
        return;
    }
    bool numbered = !rec.text.empty();
    Numerals numerals{};
    if (numbered && rec.i1 < 1) {
        con_warn(con, "LS ignored: numerals stand under the long ticks, and i1 asks for none");
        return;
    }
    if (numbered && !read_numerals(rec.text, con, numerals)) return;
    std::int32_t long_ticks = rec.i1 < 1 ? 0 : (rec.i3 - 1) / rec.i1 + 1;
    std::vector<std::string> labels;
    if (numbered && !number_labels(numerals.values, long_ticks, con, "LS", labels)) return;

    long double rad = radians(rec.r2);
    long double c = cosl(rad), s = sinl(rad);
    std::int32_t half = half_width(rec.i4);
    Placement p{};
    p.cos = c;
    p.sin = s;
    p.scale = numerals.scale;
    p.align = 0.5L;
    FigureJob job;
    job.kind = stroke_colour(rec);
    for (std::int32_t k = 0; k < rec.i3; ++k) {
        bool is_long = rec.i1 >= 1 && k % rec.i1 == 0;
        long double length = is_long ? rec.r4 : rec.r3;
        double bx = start->x + static_cast<long double>(k) * rec.r1 * c;
        double by = start->y + static_cast<long double>(k) * rec.r1 * s;
        double ex = bx - length * s, ey = by + length * c;  // square to the scale, to its left
        job.strokes.push_back(make_stroke(mm_to_pixel(bx, st.rate), mm_to_pixel(by, st.rate),
                                          mm_to_pixel(ex, st.rate), mm_to_pixel(ey, st.rate), 0.0, 1.0, half));
        if (!numbered || !is_long) continue;
        // The baseline faces a tick that points to the left, the top one
        // that points to the right.
        long double gap = numerals.cap / CAPS_A_GAP;
        long double across = length >= 0 ? length + gap : length - gap - numerals.cap;
        p.x = bx - across * s;
        p.y = by + across * c;
        add_label(labels[static_cast<std::size_t>(k / rec.i1)], p, st.rate, half, job.strokes);
    }
    draw_or_warn(st, con, "LS", std::move(job));
}

}  // namespace plix
