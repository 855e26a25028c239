// LI: a thick line between two points. J: a cross of two bars on a point.
#include <utility>

#include "commands/commands.hpp"
#include "raster/exact.hpp"

namespace plix {

void handle_li(const DrawingRecord& rec, DrawState& st, Console& con) {
    if (!canvas_ready(st, con, "LI")) return;
    const Point* p0 = point_at(st, con, rec.i2);
    const Point* p1 = point_at(st, con, rec.i3);
    if (!p0 || !p1) return;
    std::int32_t x0 = mm_to_pixel(p0->x, st.rate), y0 = mm_to_pixel(p0->y, st.rate);
    std::int32_t x1 = mm_to_pixel(p1->x, st.rate), y1 = mm_to_pixel(p1->y, st.rate);
    // "  x0=%d, y0=%d, x1=%d, y1=%d \n", without printf's cost on every line
    const std::int32_t ends[] = {x0, y0, x1, y1};
    const char* names[] = {"  x0=", ", y0=", ", x1=", ", y1="};
    for (int i = 0; i < 4; ++i) {
        con_text(con, names[i]);
        con_int(con, ends[i]);
    }
    con_text(con, " \n");
    FigureJob job;
    job.strokes = {make_stroke(x0, y0, x1, y1, 0.0, 1.0, half_width(rec.i4))};
    draw_or_warn(st, con, "LI", std::move(job));
}

void handle_j(const DrawingRecord& rec, DrawState& st, Console& con) {
    if (!canvas_ready(st, con, "J")) return;
    const Point* p = point_at(st, con, rec.i2);
    if (!p) return;
    std::int32_t half = half_width(rec.i4);
    long double arm = static_cast<long double>(rec.r1) * 0.5;
    // Each end on its own: the two halves of a bar may differ by a pixel.
    std::int32_t x = mm_to_pixel(p->x, st.rate), y = mm_to_pixel(p->y, st.rate);
    FigureJob job;
    job.kind = rec.col == 'W' ? JobKind::white_strokes : JobKind::black_strokes;
    job.strokes = {
        make_stroke(mm_to_pixel(p->x - arm, st.rate), y, mm_to_pixel(arm + p->x, st.rate), y, 0.0, 1.0, half),
        make_stroke(x, mm_to_pixel(p->y - arm, st.rate), x, mm_to_pixel(arm + p->y, st.rate), 0.0, 1.0, half),
    };
    draw_or_warn(st, con, "J", std::move(job));
}

}  // namespace plix
