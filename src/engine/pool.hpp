// The threads that draw batches of jobs, each on its own stripes of the
// canvas.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/job.hpp"
#include "raster/canvas.hpp"

namespace plix {

// The threads of one engine and the batches handed to them: made without a
// thread, it starts them as batches ask for them, and when it goes it ends
// them, after the tasks they are drawing.
struct Pool;
struct EndPool {
    void operator()(Pool* pool) const;
};
using PoolHandle = std::unique_ptr<Pool, EndPool>;
PoolHandle make_pool();

// Threads to use when a run does not say: the CPUs this process may use.
int usable_cpus();

// Stripes of `span` about `count` in all: columns, whole bytes wide, when
// the span is wider than tall, else rows.
std::vector<Area> even_stripes(Area span, int count);

// Stripes of rows alone: for a band of a canvas, whose figures set up every
// row they cross in each stripe, however wide.
std::vector<Area> row_stripes(Area span, int count);

// Hands a batch of jobs to `helpers` threads besides the caller's, to be
// drawn in `stripes` of the canvas, which share no byte: each stripe by one
// thread at a time, the batches in the order they came, the jobs of a batch
// in theirs. No stripe waits for another, so a thread goes on to the next
// batch wherever the one before is done. The caller goes on too, and draws
// with the threads only while too many batches wait. Until every batch is
// drawn, each comes with the canvas and the stripes of the first. Where no
// thread can be started, the caller draws everything. Returns an empty
// vector for the next batch, with the room of one drawn before when there is.
std::vector<FigureJob> draw_batch(Pool& pool, std::vector<FigureJob> batch, Canvas& c, int helpers,
                                  const std::vector<Area>& stripes);

// Draws, with the threads, every batch not drawn yet; returns once all are.
// An exception a thread met drawing (std::bad_alloc) is thrown here then.
void finish_batches(Pool& pool);

// One batch, drawn at once by `threads` threads, the caller's included.
void draw_striped(Pool& pool, std::vector<FigureJob> batch, Canvas& c, int threads,
                  const std::vector<Area>& stripes);

// The same for jobs the caller keeps, to draw them again elsewhere.
void draw_kept(Pool& pool, const std::vector<FigureJob>& jobs, Canvas& c, int threads,
               const std::vector<Area>& stripes);

}  // namespace plix
