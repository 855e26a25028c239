// The output format: an uncompressed 1-bit BMP with a 62-byte header
// (14-byte file header, 40-byte information header, a black-and-white
// palette) followed by the canvas rows, bottom row first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plix {

constexpr int BMP_HEADER_SIZE = 62;

std::array<std::uint8_t, BMP_HEADER_SIZE> bmp_header(std::int32_t XPIX, std::int32_t YPIX);

// The whole file as it would be written, for tests and the fuzzer.
std::vector<std::uint8_t> bmp_bytes(const std::uint8_t* canvas, std::int32_t szx,
                                    std::int32_t szy, std::int32_t XPIX, std::int32_t YPIX);

// Writes the file under name1, whole or not at all (durable.hpp). Returns
// false on any failure, with errno set.
bool bmp_write(const std::uint8_t* canvas, std::int32_t szx, std::int32_t szy,
               std::int32_t XPIX, std::int32_t YPIX, const std::string& name1);

}  // namespace plix
