// A pixel belongs to one stripe and a stripe to one thread, whichever takes
// it first, which applies the jobs' samples that fall in it in record order:
// the picture is the same whatever the number of threads, and no two threads
// ever touch the same byte. Taking stripes as they come keeps the threads
// busy where the work crowds a few stripes. The pool serves one drawing at a
// time.
#include "engine/pool.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace plix {

namespace {

constexpr int MOST_THREADS = 64;
constexpr std::int64_t LEAST_STRIPE = 8;  // pixels

struct Pool {
    std::mutex lock;
    std::condition_variable wake, done;
    std::vector<std::thread> workers;
    // The jobs in hand, valid while `waiting` is above zero.
    const FigureJob* jobs = nullptr;
    std::size_t count = 0;
    Canvas* canvas = nullptr;
    int helpers = 0;           // workers 1 .. helpers take part
    std::vector<Area> stripes;
    std::atomic<std::size_t> next_stripe{0};  // the first not yet taken
    long generation = 0;       // counts jobs, so a worker knows a new one came
    int waiting = 0;           // workers still drawing the jobs in hand
    bool stop = false;
    std::exception_ptr failure;  // the first a thread met (no memory), for the caller

    ~Pool() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& t : workers) t.join();
    }
};

// Draws the jobs in hand in stripes not yet taken, until none is left.
void draw_stripes(Pool& pool) {
    for (std::size_t i = pool.next_stripe++; i < pool.stripes.size(); i = pool.next_stripe++)
        for (std::size_t j = 0; j < pool.count; ++j) draw_job_in(pool.jobs[j], *pool.canvas, pool.stripes[i]);
}

// An exception must not end a worker, which would end the process: it
// goes to the caller of finish_striped instead.
void draw_stripes_keeping_failure(Pool& pool) {
    try {
        draw_stripes(pool);
    } catch (...) {
        std::lock_guard<std::mutex> hold(pool.lock);
        if (!pool.failure) pool.failure = std::current_exception();
    }
}

void work(Pool& pool, int worker) {
    long seen = 0;
    for (;;) {
        std::unique_lock<std::mutex> hold(pool.lock);
        pool.wake.wait(hold, [&] { return pool.stop || pool.generation != seen; });
        if (pool.stop) return;
        seen = pool.generation;
        if (worker > pool.helpers) continue;  // not needed this time
        hold.unlock();
        draw_stripes_keeping_failure(pool);
        hold.lock();
        if (--pool.waiting == 0) pool.done.notify_all();
    }
}

Pool& pool() {
    static Pool the_pool;
    return the_pool;
}

}  // namespace

int usable_cpus() {
    // Asked once: every figure wants it, and it is a system call.
    static const int cpus = [] {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
        return std::clamp(CPU_COUNT(&set), 1, MOST_THREADS);
    }();
    return cpus;
}

void start_striped(const FigureJob* jobs, std::size_t count, Canvas& c, int helpers,
                   std::vector<Area> stripes) {
    Pool& p = pool();
    helpers = std::clamp(helpers, 0, MOST_THREADS);
    std::lock_guard<std::mutex> hold(p.lock);
    try {
        while (static_cast<int>(p.workers.size()) < helpers)
            p.workers.emplace_back(work, std::ref(p), static_cast<int>(p.workers.size()) + 1);
    } catch (const std::system_error&) {
        // No more threads to be had: those there are, and the caller, draw it all.
    }
    p.jobs = jobs;
    p.count = count;
    p.canvas = &c;
    p.helpers = std::min(helpers, static_cast<int>(p.workers.size()));
    p.stripes = std::move(stripes);
    p.next_stripe = 0;
    p.waiting = p.helpers;
    ++p.generation;
    p.wake.notify_all();
}

std::vector<Area> even_stripes(Area span, int count) {
    span.x_lo -= span.x_lo % 8;  // columns start on a byte
    std::int64_t width = std::int64_t{span.x_hi} - span.x_lo;
    std::int64_t height = std::int64_t{span.y_hi} - span.y_lo;
    bool columns = width > height;
    std::int64_t start = columns ? span.x_lo : span.y_lo, end = columns ? span.x_hi : span.y_hi;
    std::int64_t size = std::max(LEAST_STRIPE, ((end - start) + count - 1) / std::max(count, 1));
    if (columns) size = (size + 7) / 8 * 8;
    std::vector<Area> stripes;
    for (std::int64_t lo = start; lo < end; lo += size) {
        auto from = static_cast<std::int32_t>(lo);
        auto to = static_cast<std::int32_t>(std::min(end, lo + size));
        stripes.push_back(columns ? Area{from, to, span.y_lo, span.y_hi} : Area{span.x_lo, span.x_hi, from, to});
    }
    return stripes;
}

void finish_striped() {
    Pool& p = pool();
    draw_stripes_keeping_failure(p);  // whatever the workers have not taken yet
    std::unique_lock<std::mutex> hold(p.lock);
    p.done.wait(hold, [&] { return p.waiting == 0; });
    if (p.failure) std::rethrow_exception(std::exchange(p.failure, nullptr));
}

void draw_striped(const FigureJob* jobs, std::size_t count, Canvas& c, int threads,
                  std::vector<Area> stripes) {
    start_striped(jobs, count, c, threads - 1, std::move(stripes));
    finish_striped();
}

}  // namespace plix
