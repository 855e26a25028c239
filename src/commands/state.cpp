/*
 * Keeps the checks that figure and set-up commands share before they touch the drawing state. A
 * handler first asks for the canvas, then looks up its points by number, and at the end hands its
 * finished strokes to the engine. Each check that fails tells its own warning, so a caller only
 * has to return.
 */
#include "commands/state.hpp"

#include <string>
#include <utility>

namespace plix {

DrawState new_draw_state() {
    DrawState st;
    // G writes only the coordinates of point 0, never this flag, so without it every lookup of the
    // origin would warn.
    st.points.p[0].defined = true;
    return st;
}

bool in_table(std::int32_t n) { return n >= 0 && n < POINT_COUNT; }

const Point* point_at(const DrawState& st, Console& con, std::int32_t n) {
    if (!in_table(n)) {
        con_warn(con, "point number " + std::to_string(n) + " outside 0 to " + std::to_string(POINT_COUNT - 1));
        return nullptr;
    }
    const Point& p = st.points.p[n];
    // Only a warning: the caller still gets the entry, whose coordinates start at zero.
    if (!p.defined) con_warn(con, "point " + std::to_string(n) + " is not defined; (0, 0) used");
    return &p;
}

const Point* defined_point(const DrawState& st, Console& con, const char* command, const char* field,
                           std::int32_t n) {
    std::string named = std::string(command) + " ignored: " + field + " names point " + std::to_string(n);
    // Must precede the lookup below, which indexes the table with n.
    if (!in_table(n)) {
        con_warn(con, named + ", outside 0 to " + std::to_string(POINT_COUNT - 1));
        return nullptr;
    }
    if (!st.points.p[n].defined) {
        con_warn(con, named + ", which no record has defined");
        return nullptr;
    }
    return &st.points.p[n];
}

bool canvas_ready(const DrawState& st, Console& con, const char* command) {
    // Asks the canvas, not the stage: a later B sets the stage back to resolution, yet figures may
    // still go on the existing canvas.
    if (st.engine.canvas.made) return true;
    con_warn(con, std::string(command) + " ignored: no canvas yet (B and F must come first)");
    return false;
}

void draw_or_warn(DrawState& st, Console& con, const char* command, FigureJob&& job) {
    switch (draw_figure(st.engine, std::move(job))) {
        case Drawn::whole: return;
        case Drawn::with_gaps:
            con_warn(con, std::string(command) +
                              ": parts of the figure lie beyond the cylinder's reach and are left out");
            return;
        case Drawn::refused:
            con_warn(con, std::string(command) + " ignored: more work than this run allows");
            return;
    }
}

}  // namespace plix
