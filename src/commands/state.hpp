// The state of one drawing: set-up stage, resolution, scale, points, and
// the engine that holds the canvas.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.hpp"
#include "engine/engine.hpp"

namespace plix {

constexpr int POINT_COUNT = 1000;

struct Point {
    double x = 0;  // millimetres
    double y = 0;
    bool defined = false;
};

struct PointTable {
    Point p[POINT_COUNT];
};

// How far a drawing is set up: a B gives the resolution and an F after it
// makes the canvas; a B after the canvas gives a resolution for the next F.
enum class Stage { nothing, resolution, canvas };

struct DrawState {
    Stage stage = Stage::nothing;
    std::int32_t dpi = 0;
    double rate = 0;         // pixels per millimetre
    PointTable points;
    Engine engine;           // the canvas, and the figures waiting to be drawn on it
    // The first line that would be a B record but is not read as one, and
    // why: said when the drawing ends without a B. Empty when none.
    std::string lost_b;
};

// A fresh state: nothing set up, point 0 defined at the origin.
DrawState new_draw_state();

// Whether n numbers a point of the table.
bool in_table(std::int32_t n);

// The point a record names, or nullptr (with a warning) when the number lies
// outside the table. A point never defined reads as (0, 0), with a warning.
const Point* point_at(const DrawState& st, Console& con, std::int32_t n);

// The point a filled figure or a scale names in `field`, or nullptr, with a
// warning naming the field, when the number lies outside the table or no
// record has defined the point: such a figure draws nothing.
const Point* defined_point(const DrawState& st, Console& con, const char* command, const char* field,
                           std::int32_t n);

// Whether a figure command has a canvas to draw on; warns when it has not.
bool canvas_ready(const DrawState& st, Console& con, const char* command);

// Hands a figure to the engine; warns when it is refused or, for a
// cylinder, when samples beyond its radius are left out.
void draw_or_warn(DrawState& st, Console& con, const char* command, FigureJob&& job);

}  // namespace plix
