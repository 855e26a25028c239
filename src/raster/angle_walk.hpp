// The angles of a ring's pass: the walk from a0 by da, one step after
// another, its jumps over angles that need no visit, and its way over the
// stretches of every turn.
#pragma once

#include <cmath>
#include <vector>

#include "raster/check.hpp"
#include "raster/exact.hpp"
#include "raster/ring.hpp"

namespace plix {

// The angles of one pass, in order: a0, a0 + da, ... up to the first that
// passes a1 + 0.001, or until adding da no longer changes the angle.
struct AngleWalk {
    double a;
    bool done;
};

// The bound every angle of the walk lies below.
inline long double walk_end(const Ring& ring) {
    return static_cast<long double>(ring.a1) + ring.da + ANGLE_END_SLACK;
}

inline AngleWalk first_angle(const Ring& ring) { return {ring.a0, !(walk_end(ring) > ring.a0)}; }

inline void next_angle(const Ring& ring, AngleWalk& w) {
    double next = step_angle(w.a, ring.da);
    w.done = next == w.a || !(walk_end(ring) > next);
    w.a = next;
}

// A stretch of one turn's angles, lo .. hi degrees, with the sides of the
// area that every pass's arc over it lies beyond (none: it may reach it).
struct Stretch {
    double lo, hi;
    unsigned sides;
};

// Whether stretches lie in one turn in the order of their starts, as the
// walk takes them: one begun before the one ahead would be jumped over.
inline bool in_turn_order(const std::vector<Stretch>& stretches) {
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const Stretch& s = stretches[i];
        if (!(0 <= s.lo && s.lo <= s.hi && s.hi <= 360)) return false;
        if (i > 0 && s.lo < stretches[i - 1].lo) return false;
    }
    return true;
}

// Jumps ahead over the angles below x (or to the end of the walk, if that
// comes first), to the first angle at or above x, as the walk one step
// after another would reach it.
void jump_to(const Ring& ring, AngleWalk& w, long double x);

// How far, in degrees, an angle's sample may stray from where the stretches
// of its turn put it: the degrees of a turn and 2 pi radians part by 2^-49
// of a turn each turn, and the radians of a large angle round by 2^-52 of
// it. Beyond a thousandth of a degree the stretches are not used.
double turn_drift(const Ring& ring);

// Whether stretches of a turn can stand for the angles: the degrees of a
// turn and the radians stay close enough together.
bool turns_hold(const Ring& ring);

// How far beyond a stretch the walk goes: two steps, and the drift.
double stretch_margin(const Ring& ring);

// Walks the angles of the stretches of every turn (widened by the margin),
// in order, and jumps over the others: calls visit(w, until, jumped) with
// the walk at the first angle of a stretch, to be walked up to `until`
// degrees. `jumped` says whether angles were left out just before it (or
// it is the walk's first): stretches overlap by their margins, across a
// turn too, and a stretch that begins where the walk already is continues
// the one before, angle after angle. Returns false, having visited
// nothing, when it would take more than `most_turns` turns, or more than
// can be counted.
template <class Visit>
bool walk_stretches(const Ring& ring, const std::vector<Stretch>& stretches, long double most_turns,
                    Visit visit) {
    PLIX_ASSERT(in_turn_order(stretches));
    AngleWalk w = first_angle(ring);
    if (w.done || stretches.empty()) return true;
    double margin = stretch_margin(ring);
    AngleWalk ending = w;  // where the walk ends: its end angle, or where adding da stops changing it
    jump_to(ring, ending, INFINITY);
    long double first_turn = std::floor(w.a / 360.0L), turns = std::floor(ending.a / 360.0L) - first_turn + 1;
    // Counted, not compared: far out a turn's number no longer changes by
    // one, and an infinite start angle has no number at all (NaN).
    if (!(turns <= most_turns)) return false;
    bool jumped = true;  // nothing stands before the first angle
    for (long double n = 0; !w.done && n < turns; ++n) {
        long double turn = first_turn + n;
        for (const Stretch& s : stretches) {
            long double from = turn * 360 + s.lo - margin, until = turn * 360 + s.hi + margin;
            if (w.done || until < w.a) continue;
            if (w.a < from) {
                jump_to(ring, w, from);
                jumped = true;
            }
            if (w.done || w.a > until) continue;
            visit(w, until, jumped);
            jumped = false;  // the walk stands on the angle after the last one visited
        }
    }
    return true;
}

}  // namespace plix
