// CL: circle, ellipse or arc. CZ: circle or arc wrapped onto a cylinder.
//
// Both are rings of passes around a point (raster/ring.hpp): the record
// gives the centre, the radius, the angles, the width and the stretch or
// the cylinder's radius.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "commands/commands.hpp"
#include "raster/exact.hpp"
#include "raster/ring.hpp"

namespace plix {

namespace {

// No real figure takes more samples a pass on the canvas than a ten-turn
// arc whose radius is ten times the canvas's longer side.
constexpr double MOST_TURNS = 10;
constexpr double MOST_SIDES = 10;

// The angles a pass visits that may reach the canvas (the others cost
// nothing); infinite when more than any real figure needs.
long double angles_on_canvas(const Ring& ring, const Canvas& c) {
    double longest_mm = std::max(c.XPIX, c.YPIX) / ring.rate;
    long double most = MOST_TURNS * 360 / ring_step(MOST_SIDES * longest_mm, ring.rate);
    return ring_angles_reaching(ring, whole_canvas(c.DX, c.DY), most);
}

void draw_ring(Shape shape, const char* command, const DrawingRecord& rec, DrawState& st,
               Console& con) {
    if (!canvas_ready(st, con, command)) return;
    const Point* centre = point_at(st, con, rec.i2);
    if (!centre) return;
    if (!(rec.r1 > 0 && std::isfinite(rec.r1))) {
        con_warn(con, std::string(command) + " ignored: the radius must be a positive number");
        return;
    }
    const Canvas& c = st.engine.canvas;
    if (c.DX == 0 || c.DY == 0) return;  // a canvas without pixels: nothing to draw
    bool full = rec.r2 == 0 && rec.r3 == 0;
    FigureJob job;
    job.kind = JobKind::ring;
    Ring& ring = job.ring;
    ring = Ring{shape, centre->x, centre->y, rec.r4 == 0 ? 1 : rec.r4, full ? 0 : rec.r2,
                full ? 360 : rec.r3, ring_step(rec.r1, st.rate), st.rate, {}};
    double w = static_cast<long double>(half_width(rec.i4)) / st.rate;
    double p = 1.0L / st.rate;
    ring.radii = pass_radii(rec.r1, w, p);
    job.ring_angles = angles_on_canvas(ring, c);  // the engine's estimate of its work too
    if (!std::isfinite(job.ring_angles)) {
        con_warn(con, std::string(command) +
                          " ignored: more samples on the canvas than a ten-turn arc ten times its size");
        return;
    }
    draw_or_warn(st, con, command, std::move(job));
}

}  // namespace

void handle_cl(const DrawingRecord& rec, DrawState& st, Console& con) {
    draw_ring(Shape::ellipse, "CL", rec, st, con);
}

void handle_cz(const DrawingRecord& rec, DrawState& st, Console& con) {
    draw_ring(Shape::cylinder, "CZ", rec, st, con);
}

}  // namespace plix
