// The canvas as the image writers see it: finished, read only.
#pragma once

#include <cstdint>

namespace plix {

// How the rows of a canvas drawn in bands are made: a band of rows at a
// time, drawn into place in `Bitmap::rows` when the writer asks for it and
// given back once the writer is done with it, so that only one band is ever
// held.
struct RowBands {
    std::int32_t rows;  // in a band, at least 1
    void* owner;
    // Draws canvas rows y_lo .. y_hi - 1 (row 0 at the bottom); false when
    // they cannot be made (no memory).
    bool (*make)(void* owner, std::int32_t y_lo, std::int32_t y_hi);
    void (*release)(void* owner, std::int32_t y_lo, std::int32_t y_hi);
};

// How the image shows the canvas: as it is, or flipped left to right (x),
// top to bottom (y) or both, for film exposed through its back.
enum class Mirror { none, x, y, xy };

struct Bitmap {
    const std::uint8_t* rows;  // DY rows of DX bytes, bottom row first; a 1 bit is white
    std::int32_t DX, DY;
    std::int32_t XPIX, YPIX;   // the image's size in pixels
    std::int32_t dpi;          // recorded by PNG and TIFF
    int threads;               // the encoders that can spread use as many
    const RowBands* bands = nullptr;  // null: every row is there already
    bool invert = false;       // black and white exchanged: a negative
    Mirror mirror = Mirror::none;
    std::int32_t XFRAME = 0;   // the pixels across that a mirror flips, from the left; 0: all XPIX
};

}  // namespace plix
