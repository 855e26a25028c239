// The threads that draw large figures, each on its own stripes of the
// figure's reach.
//
// A pixel belongs to one stripe and a stripe to one thread, which applies
// the figure's samples that fall in it; each figure waits for the one
// before, so records keep their order. The picture is the same whatever
// the number of threads, and no two threads ever touch the same byte.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "figures/jobs.hpp"

namespace plix {

namespace {

constexpr int MOST_THREADS = 64;
constexpr std::int64_t LEAST_STRIPE = 8;  // pixels

struct Pool {
    std::mutex lock;
    std::condition_variable wake, done;
    std::vector<std::thread> workers;
    // The job in hand, valid while `waiting` is above zero.
    const FigureJob* job = nullptr;
    Canvas* canvas = nullptr;
    int threads = 0;        // taking part, the caller's included
    Area span{0, 0, 0, 0};  // the part of the canvas the job may draw in
    bool columns = false;   // stripes across x, whole bytes wide; else across y
    std::int32_t stripe = 0;  // width or height of a stripe
    long generation = 0;    // counts jobs, so a worker knows a new one came
    std::atomic<long> posted{0};  // the generation, readable without the lock
    int waiting = 0;        // workers still drawing the job in hand
    bool stop = false;
    std::atomic<bool> complete{true};

    ~Pool() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& t : workers) t.join();
    }
};

// Draws thread `index`'s stripes of the job in hand.
void draw_share(Pool& pool, int index) {
    Area a = pool.span;
    std::int64_t start = pool.columns ? a.x_lo : a.y_lo, end = pool.columns ? a.x_hi : a.y_hi;
    std::int64_t h = pool.stripe;
    for (std::int64_t lo = start + index * h; lo < end; lo += pool.threads * h) {
        auto from = static_cast<std::int32_t>(lo);
        auto to = static_cast<std::int32_t>(std::min(end, lo + h));
        Area part = pool.columns ? Area{from, to, a.y_lo, a.y_hi} : Area{a.x_lo, a.x_hi, from, to};
        if (!draw_job_in(*pool.job, *pool.canvas, part)) pool.complete = false;
    }
}

// Jobs come in quick succession, and waking a sleeping thread can take a
// millisecond: a worker spins that long for the next one before it sleeps.
constexpr auto SPIN_FOR = std::chrono::microseconds(2000);

void spin_for_job(Pool& pool, long seen) {
    auto until = std::chrono::steady_clock::now() + SPIN_FOR;
    while (pool.posted.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

void work(Pool& pool, int index) {
    long seen = 0;
    for (;;) {
        spin_for_job(pool, seen);
        std::unique_lock<std::mutex> hold(pool.lock);
        pool.wake.wait(hold, [&] { return pool.stop || pool.generation != seen; });
        if (pool.stop) return;
        seen = pool.generation;
        bool mine = index < pool.threads;
        hold.unlock();
        if (mine) draw_share(pool, index);
        hold.lock();
        if (mine && --pool.waiting == 0) pool.done.notify_one();
    }
}

Pool& pool() {
    static Pool the_pool;
    return the_pool;
}

}  // namespace

int usable_cpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::clamp(CPU_COUNT(&set), 1, MOST_THREADS);
}

bool draw_striped(const FigureJob& job, Canvas& c, int threads, Area span, int per_thread) {
    Pool& p = pool();
    static std::mutex one_job_at_a_time;  // runs in other threads of a program share the pool
    std::lock_guard<std::mutex> turn(one_job_at_a_time);
    threads = std::clamp(threads, 1, MOST_THREADS);
    span.x_lo -= span.x_lo % 8;  // columns start on a byte
    std::int64_t width = std::int64_t{span.x_hi} - span.x_lo;
    std::int64_t height = std::int64_t{span.y_hi} - span.y_lo;
    bool columns = width > height;
    std::int64_t stripes = std::int64_t{threads} * per_thread;
    std::int64_t size = std::max(LEAST_STRIPE, ((columns ? width : height) + stripes - 1) / stripes);
    if (columns) size = (size + 7) / 8 * 8;
    {
        std::lock_guard<std::mutex> hold(p.lock);
        while (static_cast<int>(p.workers.size()) < threads - 1) {
            int index = static_cast<int>(p.workers.size()) + 1;
            p.workers.emplace_back(work, std::ref(p), index);
        }
        p.job = &job;
        p.canvas = &c;
        p.threads = threads;
        p.span = span;
        p.columns = columns;
        p.stripe = static_cast<std::int32_t>(size);
        p.complete = true;
        p.waiting = threads - 1;
        ++p.generation;
        p.posted.store(p.generation, std::memory_order_release);
    }
    p.wake.notify_all();
    draw_share(p, 0);
    std::unique_lock<std::mutex> hold(p.lock);
    p.done.wait(hold, [&] { return p.waiting == 0; });
    return p.complete;
}

}  // namespace plix
