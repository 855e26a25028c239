// Each image format read back through its own library (libpng, libtiff;
// the PBM by its two-line header), into rows from the top, 1 bits white, as
// the canvas packs them, with the resolution the file records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plix::test {

struct Decoded {
    bool ok = false;
    std::string problem;
    std::uint32_t width = 0, height = 0;
    std::vector<std::vector<std::uint8_t>> rows;  // from the top; a 1 bit is white
    // PNG: pHYs in pixels a metre; TIFF: X/YResolution and its unit.
    std::uint32_t ppm_x = 0, ppm_y = 0;
    bool has_phys = false;
    float x_resolution = 0, y_resolution = 0;
    std::uint16_t resolution_unit = 0, compression = 0, photometric = 0, bits = 0;
    std::uint32_t strips = 0;
};

Decoded decode_png(const std::vector<std::uint8_t>& file);
Decoded decode_tiff(const std::vector<std::uint8_t>& file);
Decoded decode_pbm(const std::vector<std::uint8_t>& file);
Decoded decode_bmp(const std::vector<std::uint8_t>& file);

// A canvas's rows from the top, XPIX bits each: what a decoded image must
// hold.
std::vector<std::vector<std::uint8_t>> canvas_rows(const std::uint8_t* canvas, int DX, int XPIX, int YPIX);

}  // namespace plix::test
