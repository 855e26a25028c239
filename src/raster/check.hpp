// Preconditions of the fast paths, checked where a wrong value would land
// inside the buffer unseen (a neighbouring row, a wrong byte of the band).
//
// PLIX_ASSERT is on in the sanitizer and fuzz builds (PLIX_ASSERTS) and off
// in release, where the condition is not evaluated: a check must have no
// effect of its own.
#pragma once

#ifdef PLIX_ASSERTS
#include <cstdio>
#include <cstdlib>

namespace plix {

[[noreturn]] inline void assert_failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: precondition failed: %s\n", file, line, condition);
    std::abort();
}

}  // namespace plix

#define PLIX_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : ::plix::assert_failed(#condition, __FILE__, __LINE__))
#else
// Unevaluated, but the names in it still count as used.
#define PLIX_ASSERT(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif
