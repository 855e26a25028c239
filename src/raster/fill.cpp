#include "raster/fill.hpp"

#include <algorithm>
#include <cmath>

#include "raster/clip.hpp"
#include "raster/exact.hpp"

namespace plix {

namespace {

// A real bound of a box as a pixel index of an Area.
std::int32_t area_bound(long double v) {
    return static_cast<std::int32_t>(index_near(v, INT32_MIN, INT32_MAX));
}

// A fill's colour is chosen per run, not per figure: a run costs far more
// than the choice.
void paint_run(Canvas& c, Colour colour, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    if (colour == Colour::white)
        paint_row<Colour::white>(view_of(c), y, x0, x1);
    else
        paint_row<Colour::black>(view_of(c), y, x0, x1);
}

void paint_one(Canvas& c, Colour colour, std::int32_t x, std::int32_t y) {
    if (colour == Colour::white)
        paint_pixel<Colour::white>(view_of(c), x, y);
    else
        paint_pixel<Colour::black>(view_of(c), x, y);
}

// Paints, in row y from lo to hi, the runs between consecutive breaks
// (sorted, within lo .. hi + 1) that the figure takes: within a run its
// test cannot change, so the run's first pixel speaks for all of it.
template <class Takes>
void paint_between(Canvas& c, Colour colour, std::int32_t y, std::int32_t lo, std::int32_t hi,
                   std::vector<std::int64_t>& breaks, Takes takes) {
    breaks.push_back(lo);
    breaks.push_back(std::int64_t{hi} + 1);
    std::sort(breaks.begin(), breaks.end());
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        std::int64_t from = breaks[i], to = breaks[i + 1];
        if (from < to && takes(static_cast<std::int32_t>(from)))
            paint_run(c, colour, y, static_cast<std::int32_t>(from), static_cast<std::int32_t>(to - 1));
    }
}

// --- Discs ---------------------------------------------------------------

// From the centre to the middle of pixel x, along one axis: rounding is
// monotone, so this never decreases as x grows.
long double from_centre(std::int32_t x, long double c) {
    return (static_cast<long double>(x) + 0.5L) - c;
}

long double dist2(long double vx, long double vy) { return vx * vx + vy * vy; }

// ux * vy - uy * vx: above 0 when v lies counter-clockwise of u.
long double cross(long double ux, long double uy, long double vx, long double vy) {
    return ux * vy - uy * vx;
}

bool in_sector(const Disc& d, long double vx, long double vy) {
    if (!d.sector) return true;
    if (!d.wide) return cross(d.u0x, d.u0y, vx, vy) >= 0 && cross(vx, vy, d.u1x, d.u1y) > 0;
    // More than half a turn: all but the sector from the end angle round to the start.
    return !(cross(d.u1x, d.u1y, vx, vy) >= 0 && cross(vx, vy, d.u0x, d.u0y) > 0);
}

bool disc_takes_at(const Disc& d, long double vx, long double vy) {
    long double r2 = dist2(vx, vy);
    return r2 < d.outer2 && r2 >= d.inner2 && in_sector(d, vx, vy);
}

// The breaks of a squared-radius bound k in row y: along a row d2 falls
// until the middle of the pixel passes the centre (x = mid) and rises after
// it, so `d2 < k` changes at most once on either side.
void radius_breaks(const Disc& d, long double vy, long double k, std::int32_t lo, std::int32_t hi,
                   std::int64_t mid, std::vector<std::int64_t>& breaks) {
    auto inside = [&](std::int64_t x) { return dist2(from_centre(static_cast<std::int32_t>(x), d.cx), vy) < k; };
    long double reach = sqrtl(std::max(0.0L, k - vy * vy));
    long double middle = d.cx - 0.5L;
    breaks.push_back(first_true_near(lo, mid - 1, index_near(middle - reach, lo, hi), inside));
    breaks.push_back(first_true_near(mid, hi, index_near(middle + reach, lo, hi),
                                     [&](std::int64_t x) { return !inside(x); }));
}

// The break of a sector's side in row y: the sign of ux * vy - uy * vx is
// monotone in x.
void side_break(const Disc& d, long double ux, long double uy, long double vy, std::int32_t lo,
                std::int32_t hi, std::vector<std::int64_t>& breaks) {
    auto side = [&](std::int64_t x) { return cross(ux, uy, from_centre(static_cast<std::int32_t>(x), d.cx), vy) >= 0; };
    bool at_lo = side(lo);
    long double guess = uy == 0 ? lo : d.cx - 0.5L + ux * vy / uy;
    breaks.push_back(first_true_near(lo, hi, index_near(guess, lo, hi),
                                     [&](std::int64_t x) { return side(x) != at_lo; }));
}

// --- Polygons ------------------------------------------------------------

// Edge a -> b's part of the winding number at pixel (x, y).
int edge_winding(PixelPoint a, PixelPoint b, std::int32_t x, std::int32_t y) {
    bool up = a.y <= y && y < b.y, down = b.y <= y && y < a.y;
    if (!up && !down) return 0;
    long double c = static_cast<long double>(b.x - std::int64_t{a.x}) * (y - std::int64_t{a.y}) -
                    static_cast<long double>(x - std::int64_t{a.x}) * (b.y - std::int64_t{a.y});
    if (up) return c > 0 ? 1 : 0;
    return c < 0 ? -1 : 0;
}

bool winding_takes(const Polygon& p, std::int64_t w) { return p.even_odd ? (w & 1) != 0 : w != 0; }

std::int64_t winding(const Polygon& p, std::int32_t x, std::int32_t y) {
    std::int64_t w = 0;
    std::size_t n = p.vertices.size();
    for (std::size_t i = 0; i < n; ++i) w += edge_winding(p.vertices[i], p.vertices[i + 1 == n ? 0 : i + 1], x, y);
    return w;
}

// Where edge a -> b, spanning row y, stops counting in lo .. hi (hi + 1
// when it counts at all of them). It counts where c > 0 going up and c < 0
// going down, both of which read (x - xa) < N / dy with N = dx * (y - ya):
// up to the first x at or beyond xa + ceil(N / dy). That holds for c as
// evaluated when every factor lies below 2^31, so that each product and
// their difference are exact; otherwise the test itself is searched, as
// it changes once along the row.
std::int64_t crossing_at(PixelPoint a, PixelPoint b, std::int32_t y, std::int32_t lo, std::int32_t hi) {
    constexpr std::int64_t EXACT = std::int64_t{1} << 31;
    std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y, up = std::int64_t{y} - a.y;
    auto small = [](std::int64_t v) { return v > -EXACT && v < EXACT; };
    if (small(dx) && small(dy) && small(up) && small(std::int64_t{lo} - a.x) && small(std::int64_t{hi} - a.x)) {
        std::int64_t n = dx * up, q = n / dy, r = n % dy;
        if (r != 0 && (r > 0) == (dy > 0)) ++q;  // the quotient rounded up
        return std::clamp<std::int64_t>(a.x + q, lo, std::int64_t{hi} + 1);
    }
    long double guess = a.x + static_cast<long double>(dx) * up / dy;
    return first_true_near(lo, hi, index_near(guess, lo, hi),
                           [&](std::int64_t x) { return edge_winding(a, b, static_cast<std::int32_t>(x), y) == 0; });
}

struct Crossing {
    std::int64_t at;  // the first pixel of the row the edge no longer counts at
    int dir;          // what it counts left of there
};

// Row y of the polygon from lo to hi. An edge counts at the pixels left of
// where it crosses the row, and c is monotone in x, so each edge that
// spans the row gives one break; the winding number between breaks is the
// sum of the edges still counting.
void fill_polygon_row(const Polygon& p, Canvas& c, std::int32_t y, std::int32_t lo, std::int32_t hi,
                      std::vector<Crossing>& crossings) {
    crossings.clear();
    std::size_t n = p.vertices.size();
    std::int64_t w = 0;
    for (std::size_t i = 0; i < n; ++i) {
        PixelPoint a = p.vertices[i], b = p.vertices[i + 1 == n ? 0 : i + 1];  // no division in every row
        if (!(a.y <= y && y < b.y) && !(b.y <= y && y < a.y)) continue;
        int dir = a.y < b.y ? 1 : -1;
        crossings.push_back({crossing_at(a, b, y, lo, hi), dir});
        w += dir;
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.at < r.at; });
    std::int64_t from = lo;
    for (const Crossing& k : crossings) {
        if (k.at > from && winding_takes(p, w))
            paint_run(c, p.colour, y, static_cast<std::int32_t>(from), static_cast<std::int32_t>(k.at - 1));
        from = std::max(from, k.at);
        w -= k.dir;
    }
    if (from <= hi && winding_takes(p, w)) paint_run(c, p.colour, y, static_cast<std::int32_t>(from), hi);
}

// Every pixel of the area, tested one by one.
template <class Takes>
void test_each(Canvas& c, Colour colour, Area a, Takes takes) {
    for (std::int32_t y = a.y_lo; y < a.y_hi; ++y)
        for (std::int32_t x = a.x_lo; x < a.x_hi; ++x)
            if (takes(x, y)) paint_one(c, colour, x, y);
}

}  // namespace

bool disc_takes(const Disc& d, std::int32_t x, std::int32_t y) {
    return disc_takes_at(d, from_centre(x, d.cx), from_centre(y, d.cy));
}

bool polygon_takes(const Polygon& p, std::int32_t x, std::int32_t y) {
    return winding_takes(p, winding(p, x, y));
}

Area disc_reach(const Disc& d) {
    // A pixel further out than the radius plus a pixel fails the test; the
    // relative part covers the rounding of very large positions. A larger
    // margin is always exact.
    long double r = sqrtl(d.outer2);
    long double mx = r + 1 + (fabsl(d.cx) + r) * 0x1p-50L, my = r + 1 + (fabsl(d.cy) + r) * 0x1p-50L;
    return {area_bound(floorl(d.cx - mx)), area_bound(ceill(d.cx + mx) + 1), area_bound(floorl(d.cy - my)),
            area_bound(ceill(d.cy + my) + 1)};
}

Area polygon_reach(const Polygon& p) {
    // Right of every vertex no edge counts, left of every vertex all of those
    // spanning the row do and cancel out, and a row beyond every vertex
    // meets no edge.
    if (p.vertices.empty()) return NO_AREA;
    std::int64_t x_lo = INT64_MAX, x_hi = INT64_MIN, y_lo = INT64_MAX, y_hi = INT64_MIN;
    for (PixelPoint v : p.vertices) {
        x_lo = std::min<std::int64_t>(x_lo, v.x);
        x_hi = std::max<std::int64_t>(x_hi, v.x);
        y_lo = std::min<std::int64_t>(y_lo, v.y);
        y_hi = std::max<std::int64_t>(y_hi, v.y);
    }
    return {area_bound(x_lo), area_bound(x_hi + 1), area_bound(y_lo), area_bound(y_hi + 1)};
}

void fill_disc_in(const Disc& d, Canvas& c, Area area) {
    Area a = meet(meet(area, whole_canvas(c.DX, c.DY)), disc_reach(d));
    if (a.x_lo >= a.x_hi) return;
    std::int32_t lo = a.x_lo, hi = a.x_hi - 1;
    std::int64_t mid = first_true_near(lo, hi, index_near(d.cx - 0.5L, lo, hi),
                                       [&](std::int64_t x) { return from_centre(static_cast<std::int32_t>(x), d.cx) > 0; });
    std::vector<std::int64_t> breaks;
    for (std::int32_t y = a.y_lo; y < a.y_hi; ++y) {
        long double vy = from_centre(y, d.cy);
        breaks.clear();
        breaks.push_back(mid);
        radius_breaks(d, vy, d.outer2, lo, hi, mid, breaks);
        if (d.inner2 > 0) radius_breaks(d, vy, d.inner2, lo, hi, mid, breaks);
        if (d.sector) {
            side_break(d, d.u0x, d.u0y, vy, lo, hi, breaks);
            side_break(d, d.u1x, d.u1y, vy, lo, hi, breaks);
        }
        paint_between(c, d.colour, y, lo, hi, breaks, [&](std::int32_t x) { return disc_takes(d, x, y); });
    }
}

void fill_polygon_in(const Polygon& p, Canvas& c, Area area) {
    Area a = meet(meet(area, whole_canvas(c.DX, c.DY)), polygon_reach(p));
    if (a.x_lo >= a.x_hi) return;
    std::vector<Crossing> crossings;
    for (std::int32_t y = a.y_lo; y < a.y_hi; ++y) fill_polygon_row(p, c, y, a.x_lo, a.x_hi - 1, crossings);
}

void fill_disc_plain(const Disc& d, Canvas& c) {
    test_each(c, d.colour, meet(whole_canvas(c.DX, c.DY), disc_reach(d)),
              [&](std::int32_t x, std::int32_t y) { return disc_takes(d, x, y); });
}

void fill_polygon_plain(const Polygon& p, Canvas& c) {
    test_each(c, p.colour, meet(whole_canvas(c.DX, c.DY), polygon_reach(p)),
              [&](std::int32_t x, std::int32_t y) { return polygon_takes(p, x, y); });
}

}  // namespace plix
