// Set-up commands: resolution, origin, points and frame.
#include <cmath>
#include <limits>
#include <string>

#include "commands/commands.hpp"
#include "raster/exact.hpp"

namespace plix {

namespace {

constexpr double MM_PER_INCH = 25.4;
constexpr float FRAME_MARGIN_MM = 4;  // added to the paper width and height
constexpr std::int64_t ROW_ALIGN_PIXELS = 32;

// The point a PX or PR record defines, or nullptr with a warning.
Point* point_to_define(DrawState& st, Console& con, const char* command, std::int32_t n) {
    if (in_table(n)) return &st.points.p[n];
    con_warn(con, std::string(command) + " ignored: point number " + std::to_string(n) +
                      " outside 0 to " + std::to_string(POINT_COUNT - 1));
    return nullptr;
}

// A non-negative reference moves the point by the reference point, which is
// read after the point itself is stored: a point can be its own reference.
void add_reference(DrawState& st, Console& con, Point& p, std::int32_t ref) {
    if (ref < 0) return;
    const Point* r = point_at(st, con, ref);
    if (!r) return;
    p.x = static_cast<long double>(p.x) + r->x;
    p.y = static_cast<long double>(p.y) + r->y;
}

// "  PX=%f, PY=%f \n" and "  PXr=%f, PYr=%f \n"
void print_point(Console& con, const char* x_label, const char* y_label, const Point& p) {
    con_text(con, x_label);
    con_real(con, p.x, 0, 6);
    con_text(con, y_label);
    con_real(con, p.y, 0, 6);
    con_text(con, " \n");
}

struct Frame {
    float ppx, ppy;  // paper size in millimetres, held as floats
    double rate;
    std::int64_t XPIX, YPIX, DX, DY;
    std::int64_t XFRAME;  // XPIX before the rounding
};

Frame frame_of(std::int32_t dpi, double r1, double r2) {
    Frame f;
    f.rate = static_cast<long double>(dpi) / MM_PER_INCH;
    f.ppx = static_cast<float>(r1);
    f.ppy = static_cast<float>(r2);
    f.YPIX = mm_to_pixel(static_cast<long double>(f.ppy) + FRAME_MARGIN_MM, f.rate);
    std::int64_t u = mm_to_pixel(static_cast<long double>(f.ppx) + FRAME_MARGIN_MM, f.rate);
    f.XFRAME = u;
    f.XPIX = (u + ROW_ALIGN_PIXELS - 1) / ROW_ALIGN_PIXELS * ROW_ALIGN_PIXELS;
    f.DX = f.XPIX / 8;
    f.DY = f.YPIX;
    return f;
}

// Why a frame's canvas cannot be made, or nullptr when it can.
const char* frame_refusal(const Frame& f, std::int64_t max_bytes) {
    constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
    if (f.XPIX < 0 || f.YPIX < 0) return "canvas size is negative";
    if (f.XPIX > most) return "canvas is wider than 2^31-1 pixels";
    if (f.DX * f.DY > max_bytes) return "canvas is larger than this run allows";
    return nullptr;
}

}  // namespace

void handle_b(const DrawingRecord& rec, DrawState& st, Console& con) {
    if (st.stage == Stage::canvas)
        con_warn(con, "B after the canvas was made: it is not written unless another F follows");
    st.dpi = rec.i1;
    st.stage = Stage::resolution;
}

void handle_g(const DrawingRecord& rec, DrawState& st, Console&) {
    Point& origin = st.points.p[0];
    origin.x = rec.r1;
    origin.y = rec.r2;
}

void handle_px(const DrawingRecord& rec, DrawState& st, Console& con) {
    Point* p = point_to_define(st, con, "PX", rec.i1);
    if (!p) return;
    *p = Point{rec.r1, rec.r2, true};
    add_reference(st, con, *p, rec.i2);
    print_point(con, "  PX=", ", PY=", *p);
}

void prepare_pr(DrawingRecord& rec) {
    long double angle = radians(rec.r2);
    rec.polar_x = cosl(angle) * rec.r1;
    rec.polar_y = sinl(angle) * rec.r1;
}

void handle_pr(const DrawingRecord& rec, DrawState& st, Console& con) {
    Point* p = point_to_define(st, con, "PR", rec.i1);
    if (!p) return;
    *p = Point{rec.polar_x, rec.polar_y, true};
    add_reference(st, con, *p, rec.i2);
    print_point(con, "  PXr=", ", PYr=", *p);
}

void handle_f(const DrawingRecord& rec, DrawState& st, Console& con) {
    if (st.stage != Stage::resolution) {
        con_warn(con, st.stage == Stage::nothing ? "F ignored: no resolution (B) before it"
                                                 : "F ignored: the canvas already exists; a B must come first");
        return;
    }
    Frame f = frame_of(st.dpi, rec.r1, rec.r2);
    con_print(con, " ppx=%f ppy=%f rate=%f  XPIX=%lld YPIX=%lld DX=%lld DY=%lld \n",
              static_cast<double>(f.ppx), static_cast<double>(f.ppy), f.rate,
              static_cast<long long>(f.XPIX), static_cast<long long>(f.YPIX),
              static_cast<long long>(f.DX), static_cast<long long>(f.DY));
    if (const char* why = frame_refusal(f, st.engine.options.max_canvas_bytes)) {
        con_warn(con, std::string("F ignored: ") + why);
        return;
    }
    // The sizes fit 32 bits: frame_refusal has checked the width, and the
    // height is a pixel position.
    if (!new_canvas(st.engine, static_cast<std::int32_t>(f.DX), static_cast<std::int32_t>(f.DY),
                    static_cast<std::int32_t>(f.XPIX), static_cast<std::int32_t>(f.YPIX))) {
        con_warn(con, "F ignored: no memory for the canvas");
        return;
    }
    st.engine.canvas.XFRAME = static_cast<std::int32_t>(f.XFRAME);  // below XPIX, which fits
    st.rate = f.rate;
    st.stage = Stage::canvas;
}

}  // namespace plix
