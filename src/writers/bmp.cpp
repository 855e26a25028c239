#include "writers/bmp.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "writers/rows.hpp"

namespace plix {

namespace {

// Image size in bytes. Formed in 64 bits: a 32-bit product of the pixel
// counts overflows for canvases above 256 MiB.
std::int64_t image_size(std::int32_t XPIX, std::int32_t YPIX) {
    return std::int64_t{XPIX} * YPIX / 8;
}

// The rows of a transformed picture, bottom row first, each as the image
// shows it: band by band from the canvas's bottom, or from its top where
// the picture turns it.
bool emit_picture_rows(const Bitmap& b, ByteSink& sink) {
    std::vector<std::uint8_t> shown(row_bytes(b));
    auto size = static_cast<std::size_t>(b.XPIX / 8);
    bool turned = flips_y(b);
    return for_each_band(b, turned, sink, [&](std::int32_t y_lo, std::int32_t y_hi) {
        for (std::int32_t i = 0; i < y_hi - y_lo; ++i) {
            std::int32_t y = turned ? y_hi - 1 - i : y_lo + i;
            show_row(b, b.rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.DX), false, shown.data());
            if (!sink_write(sink, shown.data(), size)) return false;
        }
        return true;
    });
}

}  // namespace

std::array<std::uint8_t, BMP_HEADER_SIZE> bmp_header(std::int32_t XPIX, std::int32_t YPIX) {
    std::uint32_t S = static_cast<std::uint32_t>(image_size(XPIX, YPIX));
    struct Field {
        int size;
        std::uint32_t value;
    };
    const Field fields[] = {
        {2, 0x4D42},                     // signature "BM"
        {4, S + BMP_HEADER_SIZE},        // file size
        {2, 0},           {2, 0},        // reserved
        {4, BMP_HEADER_SIZE},            // offset of the pixel data
        {4, 40},                         // information header size
        {4, static_cast<std::uint32_t>(XPIX)},
        {4, static_cast<std::uint32_t>(YPIX)},  // positive: bottom row first
        {2, 1},                          // colour planes
        {2, 1},                          // bits per pixel
        {4, 0},                          // no compression
        {4, S},                          // image size
        {4, 0},           {4, 0},        // pixels per metre, unset
        {4, 0},           {4, 0},        // palette colours used, important
        {4, 0x00000000},                 // palette 0: black
        {4, 0x00FFFFFF},                 // palette 1: white
    };
    std::array<std::uint8_t, BMP_HEADER_SIZE> out{};
    std::size_t at = 0;
    for (const Field& f : fields)
        for (int b = 0; b < f.size; ++b) out[at++] = static_cast<std::uint8_t>(f.value >> (8 * b));
    return out;
}

// A band's rows that lie back to back in the buffer go out in one write.
bool bmp_emit(const Bitmap& b, ByteSink& sink) {
    if (image_size(b.XPIX, b.YPIX) + BMP_HEADER_SIZE > UINT32_MAX)
        return sink_refuse(sink, "the image has more bytes than a BMP's header can count (4 GiB); "
                                 "PNG, TIFF and PBM can hold it");
    auto header = bmp_header(b.XPIX, b.YPIX);
    if (!sink_write(sink, header.data(), header.size())) return false;
    if (b.XPIX / 8 <= 0 || b.YPIX <= 0) return true;
    if (transformed(b)) return emit_picture_rows(b, sink);
    std::int64_t row_bytes = b.XPIX / 8;
    std::int64_t total = std::int64_t{b.DX} * b.DY;
    return for_each_band(b, false, sink, [&](std::int32_t y_lo, std::int32_t y_hi) {
        if (row_bytes == b.DX) {
            std::int64_t start = y_lo * row_bytes;
            std::int64_t n = std::min(total - start, row_bytes * (y_hi - y_lo));
            return n <= 0 || sink_write(sink, b.rows + start, static_cast<std::size_t>(n));
        }
        for (std::int64_t i = y_lo; i < y_hi; ++i) {
            std::int64_t start = i * b.DX;
            std::int64_t n = std::min(row_bytes, total - start);
            if (n <= 0) return true;
            if (!sink_write(sink, b.rows + start, static_cast<std::size_t>(n))) return false;
        }
        return true;
    });
}

}  // namespace plix
