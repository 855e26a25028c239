// Fixed-point formatting of reals, as printf's "%*.*f" does it, without
// printf's cost: a long drawing prints four reals on every record.
#pragma once

#include <string>

namespace plix {

// Appends v with `decimals` digits after the point (at most 6), padded
// with blanks on the left to `width`: exactly what "%*.*f" prints.
void append_fixed(std::string& out, double v, int width, int decimals);

}  // namespace plix
