/*
 * Replaces the program's global operator new and delete with versions over malloc and free that
 * fail on request. Each allocation asks should_fail, which reads settings kept in atomics, since
 * several threads may allocate at once. The thread that last called fail_allocation or
 * fail_other_threads is the counted one; the others obey others_fail alone.
 */
#include "faults/failing_new.hpp"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace plix::test {

namespace {

std::atomic<std::thread::id> counted_thread{};
// -1 matches no count, as counting starts at 0.
std::atomic<long> failing_number{-1};
std::atomic<long> counted{0};
std::atomic<bool> others_fail{false};
std::atomic<bool> failed{false};

bool should_fail() {
    bool here = std::this_thread::get_id() == counted_thread.load();
    if (!here) {
        if (!others_fail.load()) return false;
        failed = true;
        return true;
    }
    // The count before the increment is compared: with 2, the third allocation fails and later
    // ones pass again.
    if (counted++ != failing_number.load()) return false;
    failed = true;
    return true;
}

}  // namespace

void fail_allocation(long number) {
    counted = 0;
    failed = false;
    failing_number = number;
    counted_thread = std::this_thread::get_id();
}

void fail_other_threads(bool fail) {
    failed = false;
    counted_thread = std::this_thread::get_id();
    others_fail = fail;
}

long allocations_counted() { return counted; }
bool allocation_failed() { return failed; }

}  // namespace plix::test

void* operator new(std::size_t size) {
    if (plix::test::should_fail()) throw std::bad_alloc();
    // malloc(0) may return null, which would pass for a lack of memory, so at least one byte is
    // asked for.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

// Goes through the single form, so an array is counted once.
void* operator new[](std::size_t size) { return ::operator new(size); }

// The standard library asks for some memory it can do without (the buffer
// of a stable partition) this way.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (plix::test::should_fail()) return nullptr;
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
