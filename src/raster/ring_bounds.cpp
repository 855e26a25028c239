// Bounds over arcs of a ring's angles, and the stretches of a turn they
// split off.
#include "raster/ring_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "raster/check.hpp"
#include "raster/exact.hpp"

namespace plix {

namespace {

// The range of cos (Sine: sin) over the angles a0 .. a1 degrees, a1 - a0
// below 180: the ends' values, or +-1 where the range holds an extreme.
// Widened for the rounding of the double cosines and of the radians.
template <bool Sine>
void trig_range(double a0, double a1, double& lo, double& hi) {
    constexpr double WIDER = 1e-9;
    auto f = [](double a) { return Sine ? std::sin(radians(a)) : std::cos(radians(a)); };
    lo = std::min(f(a0), f(a1)) - WIDER;
    hi = std::max(f(a0), f(a1)) + WIDER;
    double top = Sine ? 90 : 0;  // where the function is 1; -1 lies 180 on
    auto holds = [&](double at) { return std::ceil((a0 - WIDER - at) / 360) <= std::floor((a1 + WIDER - at) / 360); };
    if (holds(top)) hi = 1;
    if (holds(top + 180)) lo = -1;
}

// The range of values c * r over c in [c0, c1] and r in [r0, r1].
void product_range(double c0, double c1, double r0, double r1, double& lo, double& hi) {
    double corners[] = {c0 * r0, c0 * r1, c1 * r0, c1 * r1};
    lo = *std::min_element(std::begin(corners), std::end(corners));
    hi = *std::max_element(std::begin(corners), std::end(corners));
}

// Whether lo - err .. hi + err lies well inside the 32-bit range (false
// for NaN).
bool well_in_range(double lo, double hi, double err) {
    return std::fabs(lo - err) < ROUGH_POSITION_LIMIT && std::fabs(hi + err) < ROUGH_POSITION_LIMIT;
}

// The sides of the area that y from y_lo to y_hi (within err) lies beyond.
// y holds near a cylinder's edge too, as for one sample (`beyond`).
unsigned y_sides(double y_lo, double y_hi, double err, Area area) {
    if (!well_in_range(y_lo, y_hi, err)) return 0;
    unsigned sides = 0;
    if (edge_of(y_hi, err, area.y_lo, area.y_hi) == Edge::below) sides |= BELOW;
    if (edge_of(y_lo, err, area.y_lo, area.y_hi) == Edge::above) sides |= ABOVE;
    return sides;
}

// Where every pass's sample at every angle a0 .. a1 (less than half a turn)
// may lie, in pixels before truncation: x from x_lo to x_hi within err_x,
// y likewise, unless x is `steep`, near or beyond a cylinder's edge. The
// bounds come from double-precision trig, widened by rough_error.
struct ArcBox {
    double x_lo, x_hi, y_lo, y_hi, err_x, err_y;
    bool steep;
};

ArcBox arc_box(const Ring& ring, double a0, double a1) {
    // The ends and the extremes between them bound the trig of an arc under
    // half a turn; the first and the last pass bound the others.
    PLIX_ASSERT(a0 <= a1 && a1 - a0 < 180);
    PLIX_ASSERT(!ring.radii.empty());
    constexpr double WIDER = 1e-9;
    double r0 = ring.radii.front(), r1 = ring.radii.back();
    double reach = std::max(std::fabs(r0), std::fabs(r1)) * ring.rate;
    double X = ring.X * ring.rate, Y = ring.Y * ring.rate;
    ArcBox box{0, 0, 0, 0, 0, 0, false};
    double c_lo, c_hi, s_lo, s_hi;
    trig_range<false>(a0, a1, c_lo, c_hi);
    trig_range<true>(a0, a1, s_lo, s_hi);
    product_range(s_lo, s_hi, r0, r1, box.y_lo, box.y_hi);
    box.err_y = rough_error(reach, Y) + WIDER * reach;
    box.y_lo = (box.y_lo + ring.Y) * ring.rate;
    box.y_hi = (box.y_hi + ring.Y) * ring.rate;
    if (ring.shape == Shape::ellipse) {
        product_range(c_lo * ring.k, c_hi * ring.k, r0, r1, box.x_lo, box.x_hi);
        box.x_lo = (box.x_lo + ring.X) * ring.rate;
        box.x_hi = (box.x_hi + ring.X) * ring.rate;
        box.err_x = rough_error(std::fabs(ring.k) * reach, X) + WIDER * std::fabs(ring.k) * reach;
        return box;
    }
    double q_lo, q_hi;
    product_range(c_lo / ring.k, c_hi / ring.k, r0, r1, q_lo, q_hi);
    q_lo -= WIDER;
    q_hi += WIDER;
    box.steep = !(q_lo >= -0.99 && q_hi <= 0.99);
    if (box.steep) return box;
    box.x_lo = (ring.X + ring.k * std::asin(ring.k > 0 ? q_lo : q_hi)) * ring.rate;
    box.x_hi = (ring.X + ring.k * std::asin(ring.k > 0 ? q_hi : q_lo)) * ring.rate;
    box.err_x = 8 * rough_error((std::fabs(ring.k) * 2 + std::fabs(r0) + std::fabs(r1)) * ring.rate, X);
    return box;
}

// Parts a turn is split into at most. Near the area a part holds CHUNK
// samples of the arc on it, so a real ring needs a few hundred; past the
// bound the whole turn is visited, which is exact too, only slower.
constexpr std::size_t MOST_PARTS = 4096;

// Splits lo .. hi (under half a turn) until each part lies beyond a side of
// the area or spans no more than `finest` degrees, or `out` is full.
void split_turn(const Ring& ring, Area area, double lo, double hi, double finest,
                std::vector<Stretch>& out) {
    if (out.size() >= MOST_PARTS) return;
    if (unsigned sides = arc_beyond(ring, lo, hi, area)) return out.push_back({lo, hi, sides});
    if (hi - lo <= finest) return out.push_back({lo, hi, 0});
    double mid = lo + (hi - lo) / 2;
    split_turn(ring, area, lo, mid, finest, out);
    split_turn(ring, area, mid, hi, finest, out);
}

}  // namespace

unsigned arc_beyond(const Ring& ring, double a0, double a1, Area area) {
    ArcBox box = arc_box(ring, a0, a1);
    if (box.steep) return y_sides(box.y_lo, box.y_hi, box.err_y, area);
    if (!well_in_range(box.x_lo, box.x_hi, box.err_x)) return 0;
    unsigned sides = y_sides(box.y_lo, box.y_hi, box.err_y, area);
    if (edge_of(box.x_hi, box.err_x, area.x_lo, area.x_hi) == Edge::below) sides |= LEFT;
    if (edge_of(box.x_lo, box.err_x, area.x_lo, area.x_hi) == Edge::above) sides |= RIGHT;
    return sides;
}

bool arc_inside(const Ring& ring, double a0, double a1, Area area) {
    ArcBox box = arc_box(ring, a0, a1);
    auto inside = [](double lo, double hi, double err, std::int32_t a_lo, std::int32_t a_hi) {
        return well_in_range(lo, hi, err) && lo - err - 2 >= a_lo && hi + err + 2 < a_hi;
    };
    return !box.steep && inside(box.x_lo, box.x_hi, box.err_x, area.x_lo, area.x_hi) &&
           inside(box.y_lo, box.y_hi, box.err_y, area.y_lo, area.y_hi);
}

std::vector<Stretch> reaching_stretches(const Ring& ring, Area area, double margin) {
    const std::vector<Stretch> whole_turn = {{0, 360, 0}};
    std::vector<Stretch> parts, out;
    double finest = std::max(CHUNK * ring.da, 1e-9);
    for (int q = 0; q < 4; ++q) split_turn(ring, area, 90.0 * q, 90.0 * (q + 1), finest, parts);
    if (parts.size() >= MOST_PARTS) return whole_turn;
    // Runs of parts beyond a common side; the rest is visited.
    std::size_t i = 0;
    double visit_from = 0;
    while (i < parts.size()) {
        if (parts[i].sides == 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        unsigned common = parts[i].sides;
        while (j + 1 < parts.size() && (common & parts[j + 1].sides)) common &= parts[++j].sides;
        double gap_lo = parts[i].lo + margin, gap_hi = parts[j].hi - margin;
        if (gap_lo < gap_hi) {
            if (visit_from < gap_lo) out.push_back({visit_from, gap_lo, 0});
            visit_from = gap_hi;
        }
        i = j + 1;
    }
    if (visit_from < 360) out.push_back({visit_from, 360, 0});
    return out;
}

std::vector<Stretch> cylinder_edges(const Ring& ring) {
    const std::vector<double>& radii = ring.radii;
    double farthest = std::max(std::fabs(radii.front()), std::fabs(radii.back()));
    double share = 0.99 * std::fabs(ring.k) / farthest * (1 - 1e-6);
    if (!(share < 1)) return {};
    if (!turns_hold(ring) || !(share > 0)) return {{0, 360, 0}};
    double half = std::acos(share) * DEG_PER_RAD * (1 + 1e-6) + 1e-9;
    return {{0, half, 0}, {180 - half, 180 + half, 0}, {360 - half, 360, 0}};
}

Area ring_reach(const Ring& ring) {
    // No sample lies farther from the centre than the largest pass radius
    // allows: |sin| and |cos| are at most 1, an ellipse stretches x by |k|,
    // and a cylinder's arc is at most pi/2 times its flat offset. Thin lines
    // between samples stay between them; two pixels more cover the
    // truncations. A larger reach is always exact: it only draws in more
    // areas.
    // A sample beyond the 32-bit range truncates to -2^31, and the thin
    // line to it from a sample in range can cross anything: such a ring may
    // reach every pixel.
    constexpr Area EVERYWHERE = {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
    if (ring.radii.empty()) return NO_AREA;
    long double reach = std::max(std::fabs(ring.radii.front()), std::fabs(ring.radii.back()));
    long double across = ring.shape == Shape::ellipse ? reach * fabsl(ring.k) : reach * 2;
    const long double bounds[] = {(ring.X - across) * ring.rate - 2, (ring.X + across) * ring.rate + 3,
                                  (ring.Y - reach) * ring.rate - 2, (ring.Y + reach) * ring.rate + 3};
    for (long double v : bounds)
        if (!(v > INT32_MIN && v < INT32_MAX)) return EVERYWHERE;  // NaN too
    return {trunc_i32(bounds[0]), trunc_i32(bounds[1]), trunc_i32(bounds[2]), trunc_i32(bounds[3])};
}

}  // namespace plix
