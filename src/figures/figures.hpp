// Figure commands: lines and crosses, circles and arcs, radial ticks.
#pragma once

#include "driver/console.hpp"
#include "driver/record.hpp"
#include "driver/state.hpp"

namespace plix {

void handle_li(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_j(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_cl(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_cz(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_ra(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_rs(const DrawingRecord& rec, DrawState& st, Console& con);

}  // namespace plix
