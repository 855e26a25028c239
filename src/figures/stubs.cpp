/*
 * Each handler here accepts a record and does nothing with it: the drawing state stays unchanged
 * and nothing goes to the console.
 */
#include "figures/figures.hpp"

namespace plix {

void handle_li(const DrawingRecord&, DrawState&, Console&) {}
void handle_j(const DrawingRecord&, DrawState&, Console&) {}
void handle_cl(const DrawingRecord&, DrawState&, Console&) {}
void handle_cz(const DrawingRecord&, DrawState&, Console&) {}
void handle_ra(const DrawingRecord&, DrawState&, Console&) {}
void handle_rs(const DrawingRecord&, DrawState&, Console&) {}

}  // namespace plix
