// Fixed-point formatting of reals, as printf's "%*.*f" does it, without
// printf's cost: a long drawing prints four reals on every record.
#pragma once

#include <cstddef>

namespace plix {

// The most characters format_fixed writes with a width up to 20: a double's
// whole digits (309 at most), a point, six decimals and a sign.
constexpr std::size_t FIXED_MOST = 320;

// Writes v with `decimals` digits after the point (at most 6), padded with
// blanks on the left to `width` (at most 20): exactly what "%*.*f" prints.
// Returns the number of characters written to `out`.
std::size_t format_fixed(char* out, double v, int width, int decimals);

}  // namespace plix
