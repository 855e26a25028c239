// The canvas as the image writers see it: finished, read only.
#pragma once

#include <cstdint>

namespace plix {

struct Bitmap {
    const std::uint8_t* rows;  // szy rows of szx bytes, bottom row first; a 1 bit is white
    std::int32_t szx, szy;
    std::int32_t XPIX, YPIX;   // the image's size in pixels
    std::int32_t dpi;          // recorded by PNG and TIFF
    int threads;               // the encoders that can spread use as many
};

}  // namespace plix
