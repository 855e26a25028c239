// Allocations that fail on demand, for the memory tests: the test program
// that links failing_new.cpp replaces operator new, so that a run can meet
// std::bad_alloc wherever it allocates.
#pragma once

namespace plix::test {

// From now on, the allocation with this number (0 the next) made on the
// calling thread throws std::bad_alloc; -1 fails none.
void fail_allocation(long number);

// From now on every allocation made on another thread throws, or none.
void fail_other_threads(bool fail);

// Allocations made on the calling thread since fail_allocation, and
// whether any allocation failed on demand since then.
long allocations_counted();
bool allocation_failed();

}  // namespace plix::test
