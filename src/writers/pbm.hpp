// PBM, the raw (P4) form netpbm reads: "P4", the width and the height, then
// the rows from the top, 1 bits black.
#pragma once

#include "writers/bitmap.hpp"
#include "writers/sink.hpp"

namespace plix {

bool pbm_emit(const Bitmap& b, ByteSink& sink);

}  // namespace plix
