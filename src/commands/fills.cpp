// DS: a filled disc, annulus or sector. PG: a filled polygon through a run
// of points.
//
// Both hand the engine a figure whose pixels follow a test of their own
// (raster/fill.hpp), chosen so that a CL of the same radius, or an LI along
// an edge, three pixels wide or more, leaves no white pixel between stroke
// and fill.
#include <cmath>
#include <string>
#include <utility>

#include "commands/commands.hpp"
#include "raster/exact.hpp"

namespace plix {

namespace {

constexpr double FULL_TURN = 360;

bool positive(double v) { return v > 0 && std::isfinite(v); }

// The disc's angles, or false with a warning: both 0 for every direction,
// else an end above the start; a turn or more is every direction too.
bool set_sector(const DrawingRecord& rec, Console& con, Disc& d) {
    d.sector = false;
    if (rec.r2 == 0 && rec.r3 == 0) return true;
    long double sweep = static_cast<long double>(rec.r3) - rec.r2;
    if (!(std::isfinite(rec.r2) && std::isfinite(rec.r3) && sweep > 0)) {
        con_warn(con, "DS ignored: the end angle r3 must be above the start angle r2");
        return false;
    }
    if (sweep >= FULL_TURN) return true;
    long double a0 = radians(rec.r2), a1 = radians(rec.r3);
    d.sector = true;
    d.wide = sweep > FULL_TURN / 2;
    d.u0x = cosl(a0);
    d.u0y = sinl(a0);
    d.u1x = cosl(a1);
    d.u1y = sinl(a1);
    return true;
}

}  // namespace

void handle_ds(const DrawingRecord& rec, DrawState& st, Console& con) {
    if (!canvas_ready(st, con, "DS")) return;
    const Point* centre = defined_point(st, con, "DS", "i2", rec.i2);
    if (!centre) return;
    if (!positive(rec.r1)) {
        con_warn(con, "DS ignored: the radius r1 must be a positive number");
        return;
    }
    if (!(rec.r4 >= 0 && rec.r4 < rec.r1)) {
        con_warn(con, "DS ignored: the inner radius r4 must be 0 or more and below r1");
        return;
    }
    FigureJob job;
    job.kind = JobKind::disc;
    Disc& d = job.disc;
    if (!set_sector(rec, con, d)) return;
    long double outer = static_cast<long double>(rec.r1) * st.rate;
    long double inner = static_cast<long double>(rec.r4) * st.rate;
    d.cx = static_cast<long double>(centre->x) * st.rate;
    d.cy = static_cast<long double>(centre->y) * st.rate;
    d.outer2 = outer * outer;
    d.inner2 = inner * inner;
    d.colour = rec.col == 'W' ? Colour::white : Colour::black;
    draw_or_warn(st, con, "DS", std::move(job));
}

void handle_pg(const DrawingRecord& rec, DrawState& st, Console& con) {
    if (!canvas_ready(st, con, "PG")) return;
    if (!(std::int64_t{rec.i2} - rec.i1 >= 2)) {
        con_warn(con, "PG ignored: it needs at least three points, i1 up to i2");
        return;
    }
    if (rec.i3 != 0 && rec.i3 != 1) {
        con_warn(con, "PG ignored: the rule i3 must be 0 (nonzero winding) or 1 (even-odd)");
        return;
    }
    FigureJob job;
    job.kind = JobKind::polygon;
    Polygon& p = job.polygon;
    // Stops at the first point outside the table or never defined.
    for (std::int32_t n = rec.i1; n <= rec.i2; ++n) {
        const Point* v = defined_point(st, con, "PG", n == rec.i1 ? "i1" : n == rec.i2 ? "i2" : "i1 to i2", n);
        if (!v) return;
        p.vertices.push_back({mm_to_pixel(v->x, st.rate), mm_to_pixel(v->y, st.rate)});
    }
    p.even_odd = rec.i3 == 1;
    p.colour = rec.col == 'W' ? Colour::white : Colour::black;
    draw_or_warn(st, con, "PG", std::move(job));
}

}  // namespace plix
