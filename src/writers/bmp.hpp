// The BMP: an uncompressed 1-bit file with a 62-byte header (14-byte file
// header, 40-byte information header, a black-and-white palette) followed
// by the canvas rows, bottom row first. Its resolution fields hold 0: a
// BMP states no resolution (the PNG and the TIFF do).
#pragma once

#include <array>
#include <cstdint>

#include "writers/bitmap.hpp"
#include "writers/sink.hpp"

namespace plix {

constexpr int BMP_HEADER_SIZE = 62;

std::array<std::uint8_t, BMP_HEADER_SIZE> bmp_header(std::int32_t XPIX, std::int32_t YPIX);

// The header, then for each row the bytes of the canvas it has; a row
// position beyond the canvas buffer is skipped.
bool bmp_emit(const Bitmap& b, ByteSink& sink);

}  // namespace plix
