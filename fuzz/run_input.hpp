// One fuzz input, run as a whole drawing in memory. The libFuzzer target and
// the corpus replay test both call it, so every corpus and crasher file can
// be replayed without libFuzzer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plix {

// The largest canvas a fuzz run makes, in bytes. A bigger frame is refused
// with the warning a run gives for any canvas over its cap.
//
// Why: without a cap one F record asks for up to 2^31-1 bytes, which every
// input would allocate, fill and copy into the bitmap (seconds per input,
// gigabytes of RSS under AddressSanitizer), and the fuzzer would spend its
// time on memset instead of on the decoders and handlers. 32 KiB (512 x 512
// pixels) is far above what any code path needs to be reached: the checks
// on canvas size and every pixel operation work the same way on a small
// canvas, and a figure larger than the canvas is still drawn, mostly off it.
// What it bounds is the canvas only, not the rate, the figures or the record
// fields: a small paper at a high resolution is still accepted.
// The examples' own canvases are larger, so the corpus also holds each
// example at a lower resolution.
constexpr std::int64_t FUZZ_MAX_CANVAS_BYTES = 32 * 1024;

// The most work one figure may take in a fuzz run, in samples (each
// parallel line's and each angle's setup counted too); a figure estimated to
// cost more is refused with the warning a run gives for it.
//
// Why: under the sanitizers and coverage instrumentation the drawing loops
// run some thirty times slower, and a record such as 999 spokes 99 pixels
// wide still sets up a million parallel lines on any canvas: seconds for one
// record, minutes for an input of many. Each input is drawn four or five
// times (one thread, three, the plain loops, tidied, in bands), so three
// million samples keep the slowest input within seconds, and every handler,
// every stroke, ring and clipping path is still reached by the many
// figures below the cap.
constexpr long double FUZZ_MAX_FIGURE_WORK = 3e6;

// The most work the plain loops may take for one figure of a fuzz run
// (plain_loop_work); a figure that would take more is drawn by the
// shortcuts in that run too, and so escapes the comparison.
//
// Why: the plain loops walk every angle and every sample, on the canvas or
// off it, so a far-off or many-turned figure that the shortcuts skip in
// microseconds would take them minutes. Five million keep each input within
// a second or two under the sanitizers, and cover every figure the seeds
// and the mutations of small drawings make on and near the canvas, at
// rates up to tens of thousands of dpi.
constexpr long double FUZZ_MAX_PLAIN_WORK = 5e6;

// Reads `data` as a drawing file's text three times: on one thread, on
// three, and by the plain loops, sample after sample (the oracle every
// shortcut is held to); when the run ends with a canvas, builds the image's
// bytes in memory in every format. Aborts if the runs' canvases, console
// lines or diagnostics differ, if the BMP is not the 62-byte header and the canvas,
// the PBM not its header and the canvas, or a PNG or TIFF is missing; and
// if the drawing, tidied, draws another canvas or prints other console lines
// though its records were in their columns, or changes when tidied again;
// and, for one input in four, if the images of its canvas drawn in bands
// differ from the whole canvas's. `data` may be null when `size` is 0.
void run_fuzz_input(const std::uint8_t* data, std::size_t size);

}  // namespace plix
