// The threads that draw batches of jobs, each on its own stripes of the
// canvas.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/job.hpp"
#include "raster/canvas.hpp"

namespace plix {

// Threads to use when a run does not say: the CPUs this process may use.
int usable_cpus();

// Stripes of `span` about `count` in all: columns, whole bytes wide, when
// the span is wider than tall, else rows.
std::vector<Area> even_stripes(Area span, int count);

// Runs draw_job_in for the jobs, in order, on `threads` threads (the
// caller's included), each stripe on the thread that takes it first. The
// stripes share no byte.
void draw_striped(const FigureJob* jobs, std::size_t count, Canvas& c, int threads,
                  std::vector<Area> stripes);

// The same in two steps, with `helpers` threads other than the caller's:
// they start at once and the caller goes on; finish_striped draws the
// stripes they have not taken yet and waits for them. The jobs must stay as
// they are until then. Where no thread can be started, the caller draws
// everything. An exception a thread meets (std::bad_alloc) is thrown by
// finish_striped once every thread is done.
void start_striped(const FigureJob* jobs, std::size_t count, Canvas& c, int helpers,
                   std::vector<Area> stripes);
void finish_striped();

}  // namespace plix
