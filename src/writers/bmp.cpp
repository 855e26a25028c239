#include "writers/bmp.hpp"

#include <algorithm>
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
// shows it.
bool emit_picture_rows(const Bitmap& b, ByteSink& sink) {
    std::vector<std::uint8_t> row(row_bytes(b));
    auto size = static_cast<std::size_t>(b.XPIX / 8);
    for (std::int32_t r = b.YPIX - 1; r >= 0; --r) {
        copy_picture_row(b, r, false, row.data());
        if (!sink_write(sink, row.data(), size)) return false;
    }
    return true;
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


// Rows that lie back to back in the buffer go out in one write.
bool bmp_emit(const Bitmap& b, ByteSink& sink) {
    const std::uint8_t* canvas = b.rows;
    std::int32_t szx = b.szx, szy = b.szy, XPIX = b.XPIX, YPIX = b.YPIX;
    auto header = bmp_header(XPIX, YPIX);
    if (!sink_write(sink, header.data(), header.size())) return false;
    if (transformed(b)) return XPIX <= 0 || emit_picture_rows(b, sink);
    std::int64_t row_bytes = XPIX / 8;
    std::int64_t total = std::int64_t{szx} * szy;
    if (row_bytes <= 0 || YPIX <= 0) return true;
    if (row_bytes == szx) {
        std::int64_t n = std::min(total, row_bytes * YPIX);
        return n <= 0 || sink_write(sink, canvas, static_cast<std::size_t>(n));
    }
    for (std::int64_t i = 0; i < YPIX; ++i) {
        std::int64_t start = i * szx;
        std::int64_t n = std::min(row_bytes, total - start);
        if (n <= 0) break;
        if (!sink_write(sink, canvas + start, static_cast<std::size_t>(n))) return false;
    }
    return true;
}

}  // namespace plix
