// Figure commands: lines and crosses, circles and arcs, radial ticks.
#pragma once

#include "driver/console.hpp"
#include "driver/record.hpp"
#include "driver/state.hpp"

namespace plix {

// Step in degrees between the samples of a circle of radius r1: 0.03 mm of
// arc. Every pass and both axes of an ellipse share it.
double ring_step(double r1, double rate);

// Radius of the pass after rp, a third of a pixel (p millimetres) further out.
double next_pass(double rp, double p);

void handle_li(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_j(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_cl(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_cz(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_ra(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_rs(const DrawingRecord& rec, DrawState& st, Console& con);

}  // namespace plix
