// The state of one run: set-up stage, resolution, scale, canvas and points.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "driver/console.hpp"
#include "driver/record.hpp"

namespace plix {

constexpr int POINT_COUNT = 1000;

// The reference build draws with the plain loops, sample after sample, to
// check that the shortcuts change no pixel.
#ifdef PLIX_PLAIN_LOOPS
constexpr bool PLAIN_LOOPS = true;
#else
constexpr bool PLAIN_LOOPS = false;
#endif

struct Point {
    double x = 0;  // millimetres
    double y = 0;
    bool defined = false;
};

struct PointTable {
    Point p[POINT_COUNT];
};

// Leaves new elements unset, as `new T[n]` does: a large canvas is filled
// by all the threads at once instead of by the allocation.
template <class T>
struct Unfilled : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Unfilled<U>;
    };
    Unfilled() = default;
    template <class U>
    Unfilled(const Unfilled<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using CanvasBytes = std::vector<std::uint8_t, Unfilled<std::uint8_t>>;

struct Canvas {
    CanvasBytes bytes;                // DY rows of DX bytes, all 0xFF when made
    bool made = false;                // a frame has created it
    std::int32_t XPIX = 0, YPIX = 0, DX = 0, DY = 0;
};

struct FigureBatch;

struct DrawState {
    std::int32_t stage = 0;  // 0 nothing set up, 1 resolution given, 2 canvas created
    std::int64_t max_canvas_bytes = INT32_MAX;  // a frame asking for more is refused
    long double max_figure_work = INFINITY;     // a figure estimated to cost more is refused
    bool plain_loops = PLAIN_LOOPS;             // every sample, without the shortcuts
    int threads = 0;                            // for large figures; 0: every usable CPU
    std::shared_ptr<FigureBatch> waiting;       // small figures not drawn yet
    std::int32_t dpi = 0;
    double rate = 0;         // pixels per millimetre
    Canvas canvas;
    PointTable points;
};

// A fresh state: stage 0, point 0 defined at the origin.
DrawState new_draw_state();

// The point a record names, or nullptr (with a warning) when the number lies
// outside the table. A point never defined reads as (0, 0), with a warning.
const Point* point_at(const DrawState& st, Console& con, std::int32_t n);

// Whether a figure command has a canvas to draw on; warns when it has not.
bool canvas_ready(const DrawState& st, Console& con, const char* command);

// Set-up commands.
void handle_b(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_g(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_px(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_pr(const DrawingRecord& rec, DrawState& st, Console& con);
void handle_f(const DrawingRecord& rec, DrawState& st, Console& con);

}  // namespace plix
