// The walk's jumps, and how far its turns may drift from their degrees.
#include "raster/angle_walk.hpp"

#include <algorithm>
#include <cmath>

#include "raster/check.hpp"

namespace plix {

// Why a jump is exact: within one binade of the angle every angle lies on
// the binade's grid u, and a + da, rounded first to extended precision (on
// the grid u / 2048, the same for every a) and then to a double, adds q u or
// (q + 1) u; which one can depend on the grid's parity only where the
// extended sum lies half-way, and then the parity it leaves is the same for
// every later step, so from the second step in a binade on every step adds
// the same. Two steps that add the same after a first one are taken as that;
// the jump then stops twice the step short of the binade's bound (its top,
// or toward zero the bottom of |a|'s binade), where the sums would round on
// another grid, and short of x and of the walk's end (each sum w1 + k d2 is
// exact in extended precision). A wider margin is always exact: it only
// takes more single steps.
void jump_to(const Ring& ring, AngleWalk& w, long double x) {
    PLIX_ASSERT(!(ring.da < 0));  // the walk never runs backwards, so it reaches x
    long double target = std::min(x, walk_end(ring));
    while (!w.done && w.a < x) {
        AngleWalk w1 = w, w2, w3;
        next_angle(ring, w1);
        w2 = w1;
        if (!w2.done) next_angle(ring, w2);
        w3 = w2;
        if (!w3.done) next_angle(ring, w3);
        long double d2 = static_cast<long double>(w2.a) - w1.a, d3 = static_cast<long double>(w3.a) - w2.a;
        bool even = !w3.done && w1.a != 0 && d2 == d3 && d2 > 0 &&
                    std::signbit(w1.a) == std::signbit(w3.a) && std::ilogb(w1.a) == std::ilogb(w3.a);
        long double k = 0;
        if (even && w3.a < target) {
            int e = std::ilogb(w1.a);
            long double bound = w1.a > 0 ? std::ldexp(1.0L, e + 1) : -std::ldexp(1.0L, e);
            k = std::min(std::floor((bound - w1.a - 3 * fabsl(ring.da)) / d2),
                         std::ceil((target - w1.a) / d2) - 1);
            while (k >= 3 && w1.a + k * d2 >= target) --k;  // the quotient may round up
        }
        if (!(k >= 3)) {  // step by step
            w = w1;
            continue;
        }
        w.a = static_cast<double>(w1.a + k * d2);
        w.done = false;
    }
}

double turn_drift(const Ring& ring) {
    long double far = std::max(fabsl(ring.a0), fabsl(ring.a1)) + 360;
    return static_cast<double>(far * 0x1p-48L + 1e-12L);
}

bool turns_hold(const Ring& ring) {
    return turn_drift(ring) < 1e-3 && std::fabs(ring.a0) < 1e10 && std::fabs(ring.a1) < 1e10;
}

double stretch_margin(const Ring& ring) { return 2 * std::fabs(ring.da) + turn_drift(ring); }

double first_angle_from(const Ring& ring, long double x) {
    AngleWalk w = first_angle(ring);
    jump_to(ring, w, x);
    return w.done ? NAN : w.a;
}

}  // namespace plix
