// CL: circle, ellipse or arc. CZ: circle or arc wrapped onto a cylinder.
//
// Both sample the figure every 0.03 mm of arc and join successive samples
// with thin lines; a figure wider than a pixel is a set of concentric
// passes a third of a pixel apart.
#include <cmath>

#include "figures/figures.hpp"
#include "raster/canvas.hpp"
#include "raster/exact.hpp"

namespace plix {

namespace {

constexpr double SAMPLE_MM = 0.03;
constexpr double END_SLACK = 0.001;  // degrees the last sample may pass the end angle by
constexpr long double THIRD = 1.0L / 3;

enum class Shape { ellipse, cylinder };

struct Ring {
    double X, Y;   // centre, millimetres
    double k;      // horizontal stretch, or cylinder radius
    double a0, a1; // start and end angle, degrees
    double da;     // angular step, degrees
};

// Pixel column of a sample; false where the cylinder has no point for it.
bool sample_x(Shape shape, const Ring& g, long double cos_a, double rp, double rate,
              std::int32_t& x) {
    if (shape == Shape::ellipse) {
        x = trunc_i32((cos_a * g.k * rp + g.X) * rate);
        return true;
    }
    double c = cos_a * rp;
    double q = static_cast<long double>(c) / g.k;
    if (!(fabsl(q) <= 1)) return false;  // the arc sine is undefined here
    double s = asinl(q);
    double d = static_cast<long double>(g.k) * s;
    x = trunc_i32((static_cast<long double>(g.X) + d) * rate);
    return true;
}

// One pass at radius rp: an open polygon through its samples. Returns false
// when a cylinder sample had to be skipped.
bool draw_pass(Shape shape, const Ring& g, double rp, Canvas& c, double rate) {
    bool complete = true;
    bool started = false;
    std::int32_t xp = 0, yp = 0;
    for (double a = g.a0; static_cast<long double>(g.a1) + g.da + END_SLACK > a;) {
        long double rad = radians(a);
        std::int32_t x;
        if (sample_x(shape, g, cosl(rad), rp, rate, x)) {
            std::int32_t y = trunc_i32((sinl(rad) * rp + g.Y) * rate);
            if (started && (x != xp || y != yp)) line_thin(c.bytes.data(), c.DX, c.DY, xp, yp, x, y);
            xp = x;
            yp = y;
            started = true;
        } else {
            complete = false;
            started = false;  // no segment spans the gap
        }
        double next = static_cast<long double>(a) + g.da;
        if (next == a) break;  // the angle stopped growing: only repeats would follow
        a = next;
    }
    return complete;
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
    double rate = st.rate;
    std::int32_t half = half_width(rec.i4);
    double w = static_cast<long double>(half) / rate;
    double p = 1.0L / rate;
    Ring g;
    g.X = centre->x;
    g.Y = centre->y;
    g.da = ring_step(rec.r1, rate);
    g.k = rec.r4 == 0 ? 1 : rec.r4;
    bool full = rec.r2 == 0 && rec.r3 == 0;
    g.a0 = full ? 0 : rec.r2;
    g.a1 = full ? 360 : rec.r3;
    bool complete = true;
    for (double rp = static_cast<long double>(rec.r1) - w; static_cast<long double>(rec.r1) + w >= rp;) {
        complete = draw_pass(shape, g, rp, st.canvas, rate) && complete;
        double next = next_pass(rp, p);
        if (next == rp) break;
        rp = next;
    }
    if (!complete)
        con_warn(con, "CZ: parts of the figure lie beyond the cylinder's reach and are left out");
}

}  // namespace

double ring_step(double r1, double rate) {
    return (static_cast<long double>(SAMPLE_MM) * rate * 360) /
           (static_cast<long double>(r1) * 2 * PI * rate);
}

double next_pass(double rp, double p) { return rp + p * THIRD; }

void handle_cl(const DrawingRecord& rec, DrawState& st, Console& con) {
    draw_ring(Shape::ellipse, "CL", rec, st, con);
}

void handle_cz(const DrawingRecord& rec, DrawState& st, Console& con) {
    draw_ring(Shape::cylinder, "CZ", rec, st, con);
}

}  // namespace plix
