// The command handlers: one per command code, each taking the record being
// run and the drawing's state.
#pragma once

#include "commands/record.hpp"
#include "commands/state.hpp"
#include "console/console.hpp"

namespace plix {

using Handler = void (*)(const DrawingRecord& rec, DrawState& st, Console& con);

// What a command finds from its record alone, before the records ahead of
// it have run: it may be done on any thread, and its handler reads it from
// the record.
using Preparer = void (*)(DrawingRecord& rec);

// Set-up: resolution, origin, points, frame (setup.cpp).
void handle_b(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_g(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_px(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_pr(const DrawingRecord& rec, DrawState& st, Console& con);
void prepare_pr(DrawingRecord& rec);  // its point from the reference: the cosine and sine
void handle_f(const DrawingRecord& rec, DrawState& st, Console& con);

// Lines and crosses (lines_and_crosses.cpp).
void handle_li(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_j(const DrawingRecord& rec, DrawState& st, Console& con);

// Circles, ellipses and arcs, flat or on a cylinder (circles.cpp).
void handle_cl(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_cz(const DrawingRecord& rec, DrawState& st, Console& con);

// Rings of radial ticks (ticks.cpp).
void handle_ra(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_rs(const DrawingRecord& rec, DrawState& st, Console& con);

// Filled discs, annuli and sectors, and filled polygons (fills.cpp).
void handle_ds(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_pg(const DrawingRecord& rec, DrawState& st, Console& con);

// A straight scale of ticks with numerals (scales.cpp).
void handle_ls(const DrawingRecord& rec, DrawState& st, Console& con);

// Text drawn with the stroke font: a label, a ring of numbered labels
// (labels.cpp).
void handle_tx(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_tr(const DrawingRecord& rec, DrawState& st, Console& con);

}  // namespace plix
