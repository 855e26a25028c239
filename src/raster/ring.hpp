// Rings: the passes of a circle, an ellipse or a cylinder-wrapped circle.
//
// A pass is an open polygon of thin lines through samples at the angles
// a0, a0 + da, ... up to the first beyond a1 + 0.001 degrees; a ring wider
// than a pixel is several passes, a third of a pixel apart. ring.cpp draws
// them, ring_bounds.cpp bounds where they lie, angle_walk.cpp walks their
// angles.
#pragma once

#include <vector>

#include "raster/canvas.hpp"

namespace plix {

enum class Shape { ellipse, cylinder };

struct Ring {
    Shape shape;
    double X, Y;    // centre, millimetres
    double k;       // horizontal stretch, or cylinder radius
    double a0, a1;  // start and end angle, degrees
    double da;      // angular step, degrees
    double rate;
    std::vector<double> radii;  // of the passes, from the innermost out
};

// Step in degrees between the samples of a circle of radius r1: 0.03 mm of
// arc. Every pass and both axes of an ellipse share it.
double ring_step(double r1, double rate);

// Radius of the pass after rp, a third of a pixel (p millimetres) further out.
double next_pass(double rp, double p);

// The radius of every pass, from r1 - w up to r1 + w, p millimetres a pixel.
std::vector<double> pass_radii(double r1, double w, double p);

// Every pass, every angle, one after another: the reference the other
// functions are checked against. Returns false when a cylinder sample had
// to be left out.
bool draw_ring_plain(const Ring& ring, Canvas& c);

// The ring's pixels that fall in `area`, skipping whole runs of angles
// that cannot reach it.
void draw_ring_in(const Ring& ring, Canvas& c, Area area);

// Whether every pass has a sample at every angle: a cylinder has none where
// the flat offset exceeds its radius.
bool ring_complete(const Ring& ring);

// The pixels the ring can touch.
Area ring_reach(const Ring& ring);

// The first of the ring's angles at or above x, reached by the jumps
// draw_ring_in takes over angles that cannot reach its area; NaN when the
// walk ends before. The same as stepping angle after angle: for tests.
double first_angle_from(const Ring& ring, long double x);

// The angles of a pass that draw_ring_in visits in `area`: those that may
// reach it, the rest being jumped over. INFINITY once above `most`, and
// when the ring would pass over the area more than `most` times.
long double ring_angles_reaching(const Ring& ring, Area area, long double most);

}  // namespace plix
