// A pixel belongs to one stripe, and a stripe is drawn by one thread at a
// time, which applies the jobs' samples that fall in it batch after batch
// in record order: the picture is the same whatever the number of threads,
// and no two threads ever touch the same byte. A thread takes whichever
// stripe has a batch ready next, so that the work of a batch crowded into a
// few stripes (one figure's) leaves the other threads free for the next
// batches. A pool serves one engine, and so one drawing at a time.
#include "engine/pool.hpp"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "raster/check.hpp"
#include "writers/durable.hpp"

namespace plix {

namespace {

constexpr int MOST_THREADS = 64;
constexpr std::int64_t LEAST_STRIPE = 64;  // pixels
// Batches kept at most: the caller draws too while more wait, which bounds
// the memory they hold.
constexpr std::size_t MOST_WAITING = 4;

// Stripe `stripe` of batch `batch`, with what drawing it needs, found while
// the lock is held: the batch itself stays where it is until every stripe
// is past it.
struct Task {
    std::size_t stripe, batch;
    const std::vector<FigureJob>* jobs;
    Canvas* canvas;
    Area area;
};

// A batch's jobs: its own, or the caller's, which outlive it.
struct Batch {
    std::vector<FigureJob> owned;
    const std::vector<FigureJob>* jobs;
};

}  // namespace

struct Pool {
    std::mutex lock;
    // A batch came, or the pool stops. The caller wakes one thread, and each
    // thread that takes a task wakes the next while tasks are left: waking a
    // thread costs its waker tens of microseconds, which the caller's thread,
    // reading the drawing, should not spend on every thread of the pool.
    std::condition_variable wake;
    std::condition_variable parked;  // workers beyond `helpers`, until a drawing wants them
    std::condition_variable done;  // a task is done
    std::vector<std::thread> workers;
    int helpers = 0;  // workers 1 .. helpers take part
    int waiting = 0;  // of them, those waiting for a task
    Canvas* canvas = nullptr;
    std::vector<Area> stripes;
    std::vector<std::size_t> next;  // of each stripe: the batch it draws next
    std::vector<char> busy;         // of each stripe: a thread draws it now
    std::deque<Batch> batches;  // batches `first` on, kept until every stripe is past them
    std::size_t first = 0;
    std::size_t came = 0;   // batches handed in so far
    std::size_t start = 0;  // where the search for a stripe begins, to spread the threads
    bool stop = false;
    std::exception_ptr failure;  // the first a thread met (no memory), for the caller
    // The room of a batch every stripe is past, emptied, for the caller's
    // next: a batch is larger than what malloc keeps for reuse, so each new
    // one would be mapped afresh, its pages touched for the first time on
    // the caller's thread, and unmapped again on every thread's TLB.
    std::vector<FigureJob> spare;

    ~Pool() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        wake.notify_all();
        parked.notify_all();
        for (std::thread& t : workers) t.join();
    }
};

namespace {

// Whether stripe s waits for a thread: none draws it, and its next batch has come.
bool ready(const Pool& p, std::size_t s) { return !p.busy[s] && p.next[s] < p.came; }

bool any_ready(const Pool& p) {
    for (std::size_t s = 0; s < p.stripes.size(); ++s)
        if (ready(p, s)) return true;
    return false;
}

// A stripe that waits for a thread; false when none does.
bool take(Pool& p, Task& t) {
    std::size_t count = p.stripes.size();
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t s = (p.start + k) % count;
        if (!ready(p, s)) continue;
        p.busy[s] = true;
        p.start = s + 1;
        t = {s, p.next[s], p.batches[p.next[s] - p.first].jobs, p.canvas, p.stripes[s]};
        return true;
    }
    return false;
}

// A stripe is a seam that carries nothing: a job's pixels in it follow from
// the whole job alone (a ring walks all its polygon again in each stripe),
// and the stripe's batches come in record order.
void draw(Task t) {
    for (const FigureJob& job : *t.jobs) draw_job_in(job, *t.canvas, t.area);
}

// Marks the task done and lets go of the batches every stripe is past.
void finish(Pool& p, Task t) {
    p.busy[t.stripe] = false;
    ++p.next[t.stripe];
    std::size_t passed = *std::min_element(p.next.begin(), p.next.end());
    while (p.first < passed) {
        std::vector<FigureJob>& owned = p.batches.front().owned;
        if (owned.capacity() > p.spare.capacity()) {
            owned.clear();
            std::swap(owned, p.spare);
        }
        p.batches.pop_front();
        ++p.first;
    }
    p.done.notify_all();
}

bool all_drawn(const Pool& p) { return p.first == p.came; }

// Draws a task taken under the lock, which is let go while it draws. An
// exception must not end a thread, which would end the process: the first
// goes to the caller of finish_batches, and the task counts as done.
void draw_taken(Pool& p, Task t, std::unique_lock<std::mutex>& hold) {
    hold.unlock();
    std::exception_ptr failed;
    try {
        draw(t);
    } catch (...) {
        failed = std::current_exception();
    }
    hold.lock();
    if (failed && !p.failure) p.failure = failed;
    finish(p, t);
}

// Draws tasks with the lock held but for the drawing, until `enough`.
template <class Enough>
void help(Pool& p, std::unique_lock<std::mutex>& hold, Enough enough) {
    while (!enough()) {
        Task t;
        if (!take(p, t)) {
            p.done.wait(hold);
            continue;
        }
        draw_taken(p, t, hold);
    }
}

void work(Pool& p, int worker) {
    std::unique_lock<std::mutex> hold(p.lock);
    for (;;) {
        if (p.stop) return;
        if (worker > p.helpers) {
            p.parked.wait(hold);
            continue;
        }
        Task t;
        if (!take(p, t)) {
            ++p.waiting;
            p.wake.wait(hold);
            --p.waiting;
            continue;
        }
        if (p.waiting > 0 && any_ready(p)) p.wake.notify_one();
        draw_taken(p, t, hold);
    }
}

// Whether every stripe lies on the canvas and no two share a byte: one
// thread at a time draws each. For the asserts alone, which a release
// build leaves out.
[[maybe_unused]] bool stripes_apart(const std::vector<Area>& stripes, const Canvas& c) {
    auto empty = [](Area a) { return a.x_lo >= a.x_hi || a.y_lo >= a.y_hi; };
    auto bytes = [](Area a) { return Area{row_byte(a.x_lo), row_byte(a.x_hi - 1) + 1, a.y_lo, a.y_hi}; };
    for (std::size_t i = 0; i < stripes.size(); ++i) {
        Area a = stripes[i];
        if (empty(a)) continue;
        if (!same_area(meet(a, whole_canvas(c.DX, c.DY)), a)) return false;
        for (std::size_t j = i + 1; j < stripes.size(); ++j)
            if (!empty(stripes[j]) && overlap(bytes(a), bytes(stripes[j]))) return false;
    }
    return true;
}

// Hands a batch to the threads, as draw_batch does; `jobs` null for the
// batch's own.
void hand_over(Pool& p, std::vector<FigureJob> owned, const std::vector<FigureJob>* jobs, Canvas& c,
               int helpers, const std::vector<Area>& stripes) {
    if (stripes.empty()) return;  // a canvas without pixels
    PLIX_ASSERT(stripes_apart(stripes, c));
    helpers = std::clamp(helpers, 0, MOST_THREADS);
    std::unique_lock<std::mutex> hold(p.lock);
    // The workers keep the signals that remove an image's short name
    // blocked: they reach the thread that writes the image.
    sigset_t old = durable_hold_signals();
    try {
        while (static_cast<int>(p.workers.size()) < helpers)
            p.workers.emplace_back(work, std::ref(p), static_cast<int>(p.workers.size()) + 1);
    } catch (const std::system_error&) {
        // No more threads to be had: those there are, and the caller, draw it all.
    }
    durable_release_signals(old);
    if (all_drawn(p)) {  // a new drawing: its canvas and stripes
        p.canvas = &c;
        p.stripes = stripes;
        p.next.assign(stripes.size(), p.came);
        p.busy.assign(stripes.size(), false);
        // Every thread sees whether it takes part now: a wake for the batch
        // must reach one that does.
        int before = std::exchange(p.helpers, std::min(helpers, static_cast<int>(p.workers.size())));
        if (p.helpers != before) {
            p.wake.notify_all();
            p.parked.notify_all();
        }
    } else {  // batches in hand: they keep the canvas and stripes of the first
        PLIX_ASSERT(p.canvas == &c && std::equal(p.stripes.begin(), p.stripes.end(), stripes.begin(),
                                                stripes.end(), same_area));
    }
    p.batches.push_back({std::move(owned), jobs});
    if (!jobs) p.batches.back().jobs = &p.batches.back().owned;  // a deque's elements stay where they are
    ++p.came;
    if (p.waiting > 0) p.wake.notify_one();
    help(p, hold, [&] { return p.batches.size() < MOST_WAITING || p.helpers == 0; });
    if (p.helpers == 0) help(p, hold, [&] { return all_drawn(p); });
}

}  // namespace

PoolHandle make_pool() { return PoolHandle(new Pool); }

void EndPool::operator()(Pool* pool) const { delete pool; }

int usable_cpus() {
    // Asked once: every figure wants it, and it is a system call.
    static const int cpus = [] {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
        return std::clamp(CPU_COUNT(&set), 1, MOST_THREADS);
    }();
    return cpus;
}

std::vector<FigureJob> draw_batch(Pool& pool, std::vector<FigureJob> batch, Canvas& c, int helpers,
                                  const std::vector<Area>& stripes) {
    hand_over(pool, std::move(batch), nullptr, c, helpers, stripes);
    std::lock_guard<std::mutex> hold(pool.lock);
    return std::exchange(pool.spare, {});
}

void finish_batches(Pool& p) {
    std::unique_lock<std::mutex> hold(p.lock);
    help(p, hold, [&] { return all_drawn(p); });
    if (p.failure) std::rethrow_exception(std::exchange(p.failure, nullptr));
}

void draw_striped(Pool& pool, std::vector<FigureJob> batch, Canvas& c, int threads,
                  const std::vector<Area>& stripes) {
    draw_batch(pool, std::move(batch), c, threads - 1, stripes);
    finish_batches(pool);
}

void draw_kept(Pool& pool, const std::vector<FigureJob>& jobs, Canvas& c, int threads,
               const std::vector<Area>& stripes) {
    hand_over(pool, {}, &jobs, c, threads - 1, stripes);
    finish_batches(pool);
}

namespace {

std::vector<Area> stripes_of(Area span, int count, bool columns) {
    span.x_lo -= span.x_lo % 8;  // columns start on a byte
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

}  // namespace

std::vector<Area> even_stripes(Area span, int count) {
    return stripes_of(span, count, std::int64_t{span.x_hi} - span.x_lo > std::int64_t{span.y_hi} - span.y_lo);
}

std::vector<Area> row_stripes(Area span, int count) { return stripes_of(span, count, false); }

}  // namespace plix
