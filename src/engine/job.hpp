// A figure's drawing as plain data: strokes of one colour, the passes of a
// ring, a filled disc or polygon, or the white of a new canvas. Every pixel
// operation of one job has the same colour, so the order of its samples
// does not matter; that lets several threads each draw the part of the
// canvas they own.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/canvas.hpp"
#include "raster/fill.hpp"
#include "raster/ring.hpp"
#include "raster/stroke.hpp"

namespace plix {

enum class JobKind { black_strokes, white_strokes, ring, clear, disc, polygon };

struct FigureJob {
    JobKind kind = JobKind::black_strokes;
    std::vector<Stroke> strokes;   // of the stroke kinds, each with its reach
    Ring ring{};                   // of a ring
    long double ring_angles = -1;  // the angles its passes visit on the canvas, once found
    Disc disc{};                   // of a filled disc
    Polygon polygon{};             // of a filled polygon

    // What the engine asks of the job, found once by prepare_job.
    Colour colour = Colour::black;
    Area reach = NO_AREA;          // of the ring or the fill
    // Samples it takes, counting only what can lie on the canvas.
    long double samples = 0;
    // Its cost in samples, counting also what each parallel line costs to
    // set up, whether or not it reaches the canvas, and each angle a ring
    // visits.
    long double work = 0;
    bool complete = true;          // false when a cylinder leaves samples out
};

// Finds what the engine asks of the job on the canvas: its colour, its
// reach, samples, work and completeness. Whether a cylinder leaves samples
// out is found before it is drawn, so that every figure can wait in a batch
// and still be reported in record order.
void prepare_job(FigureJob& job, const Canvas& c);

// What the plain loops take for the job, in samples and steps, on the
// canvas or off it: they walk every angle of a ring and every sample of a
// stroke, and every step of the thin lines between a ring's samples; a
// fill tests every pixel of its box on the canvas. An upper bound;
// INFINITY where a ring's samples may pass the 32-bit range, whose thin
// lines can cross the whole plane.
long double plain_loop_work(const FigureJob& job, const Canvas& c);

// The job's pixels that fall in `area`; a clear job takes whole rows.
// After prepare_job.
void draw_job_in(const FigureJob& job, Canvas& c, Area area);

// The whole job by the plain loops, sample after sample. Returns false when
// cylinder samples had to be left out.
bool draw_job_plain(const FigureJob& job, Canvas& c);

}  // namespace plix
