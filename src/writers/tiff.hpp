// TIFF through libtiff: bilevel, CCITT Group 4, black a 1 bit
// (MinIsWhite, as fax and photoplotters have it), XResolution and
// YResolution the dpi, ResolutionUnit inch.
//
// Group 4 codes each strip from its own first row, so the strips are
// encoded independently, each through its own libtiff handle in memory, on
// whichever thread takes it, and then written raw into the file in order,
// a round of strips at a time, as the bands of a large canvas come. The
// file is a classic TIFF unless its offsets would pass 32 bits: then it is
// begun again as a BigTIFF.
#pragma once

#include "writers/bitmap.hpp"
#include "writers/sink.hpp"

namespace plix {

bool tiff_emit(const Bitmap& b, ByteSink& sink);

}  // namespace plix
