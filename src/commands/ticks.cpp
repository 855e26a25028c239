// RA and RS: rings of radial tick marks around a point.
//
// Every spoke lies on the ray from the centre to radius r1 and is inked
// between two fractions of that radius.
#include <cmath>
#include <string>
#include <utility>

#include "commands/commands.hpp"
#include "raster/exact.hpp"

namespace plix {

namespace {

constexpr long double HUNDREDTH = 0.01L;
constexpr double RS_CODE_LIMIT = 2147483648.0;  // the integer part must fit 32 bits
// Twice the most a spoke count can ask for: only steps far below 0.001
// degrees let more spokes through the end test.
constexpr std::int64_t MOST_SPOKES = 2 * 999;

struct Spokes {
    double from, to;  // inked part, fractions of the spoke from the centre
    double da;        // angle between spokes, degrees
    double a_last;    // angle of the last spoke, degrees
    bool counted;     // draw exactly i3 spokes: the end test alone would never stop
};

// The end test lets through every spoke below this angle.
long double spokes_end(const Spokes& s) { return s.a_last + static_cast<long double>(ANGLE_END_SLACK); }

// How many spokes the end test lets through, before any is drawn.
long double spoke_count(const DrawingRecord& rec, const Spokes& s) {
    if (s.counted) return rec.i3;
    return (spokes_end(s) - rec.r2) / s.da + 1;
}

void draw_spokes(const DrawingRecord& rec, const Spokes& s, DrawState& st, Console& con,
                 const char* command) {
    const Point* centre = point_at(st, con, rec.i2);
    if (!centre) return;
    if (spoke_count(rec, s) > MOST_SPOKES) {
        con_warn(con, std::string(command) + " ignored: its step lets more than " +
                          std::to_string(MOST_SPOKES) + " spokes through");
        return;
    }
    double rate = st.rate;
    std::int32_t half = half_width(rec.i4);
    std::int32_t cx = mm_to_pixel(centre->x, rate), cy = mm_to_pixel(centre->y, rate);
    FigureJob job;
    std::int64_t drawn = 0;
    std::int32_t ex_before = cx, ey_before = cy;
    for (double a = rec.r2; s.counted ? drawn < rec.i3 : spokes_end(s) > a;) {
        long double rad = radians(a);
        std::int32_t ex = mm_to_pixel(cosl(rad) * rec.r1 + centre->x, rate);
        std::int32_t ey = mm_to_pixel(sinl(rad) * rec.r1 + centre->y, rate);
        // A spoke within the centre pixel has no direction; one that ends on
        // the pixel of the spoke before it is that spoke again.
        if ((ex != cx || ey != cy) && (ex != ex_before || ey != ey_before))
            job.strokes.push_back(make_stroke(cx, cy, ex, ey, s.from, s.to, half));
        ex_before = ex;
        ey_before = ey;
        ++drawn;
        double next = step_angle(a, s.da);
        if (next == a && !s.counted) break;  // only repeats of this spoke would follow
        a = next;
    }
    draw_or_warn(st, con, command, std::move(job));
}

// Whether the record can draw spokes: there is a canvas (else a warning),
// and the spoke count is positive (else the error line).
bool ready_for_spokes(const DrawingRecord& rec, DrawState& st, Console& con, const char* command) {
    if (!canvas_ready(st, con, command)) return false;
    if (rec.i3 >= 1) return true;
    con_print(con, "      err data !!!!  \n");
    return false;
}

}  // namespace

void handle_ra(const DrawingRecord& rec, DrawState& st, Console& con) {
    if (!ready_for_spokes(rec, st, con, "RA")) return;
    Spokes s;
    bool whole = rec.r3 == 0 && rec.r4 == 0;
    s.from = whole ? 0 : rec.r3;
    s.to = whole ? 1 : rec.r4;
    s.da = 360.0L / rec.i3;
    s.a_last = static_cast<long double>(rec.r2) + static_cast<long double>(rec.i3 - 1) * s.da;
    s.counted = false;
    draw_spokes(rec, s, st, con, "RA");
}

void handle_rs(const DrawingRecord& rec, DrawState& st, Console& con) {
    if (!ready_for_spokes(rec, st, con, "RS")) return;
    if (!(fabsl(rec.r4) < RS_CODE_LIMIT)) {
        con_warn(con, "RS ignored: the inked part r4 is too large to decode");
        return;
    }
    Spokes s;
    if (rec.r4 == 0) {
        s.from = 0;
        s.to = 1;
    } else {
        std::int32_t n = trunc_i32(rec.r4);  // start in hundredths
        s.from = n * HUNDREDTH;
        s.to = static_cast<long double>(rec.r4) - n;  // the fractional part, exact
    }
    s.da = rec.r3;
    s.a_last = static_cast<long double>(rec.i3 - 1) * rec.r3 + rec.r2;
    // A zero step, or a negative one whose first spoke passes the end test,
    // would never reach the end angle.
    s.counted = rec.r3 == 0 || (rec.r3 < 0 && spokes_end(s) > rec.r2);
    draw_spokes(rec, s, st, con, "RS");
}

}  // namespace plix
