// PNG through libpng: 1-bit greyscale, in which a 1 bit is white as in the
// canvas, with a pHYs chunk holding the resolution.
//
// The image data is deflated in parts, each on whichever thread takes it;
// every part but the last ends with a full flush, so that the parts, one
// after another behind the zlib header, make one stream, whose Adler-32 is
// combined from theirs (as pigz does). libpng writes the chunks.
#pragma once

#include <cstdint>

#include "writers/bitmap.hpp"
#include "writers/sink.hpp"

namespace plix {

// pHYs: dpi / 0.0254 pixels a metre, rounded to the nearest.
std::uint32_t pixels_per_metre(std::int32_t dpi);

bool png_emit(const Bitmap& b, ByteSink& sink);

}  // namespace plix
