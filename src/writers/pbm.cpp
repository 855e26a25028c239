#include "writers/pbm.hpp"

#include <cstdio>
#include <vector>

#include "writers/rows.hpp"

namespace plix {

namespace {

constexpr std::size_t BLOCK_BYTES = std::size_t{1} << 20;  // rows go out in blocks of about this

}  // namespace

bool pbm_emit(const Bitmap& b, ByteSink& sink) {
    char header[32];
    int n = std::snprintf(header, sizeof header, "P4\n%d %d\n", b.XPIX, b.YPIX);
    if (!sink_write(sink, header, static_cast<std::size_t>(n))) return false;
    std::size_t size = row_bytes(b);
    std::int32_t rows = rows_per_part(b, BLOCK_BYTES);
    std::vector<std::uint8_t> block(size * static_cast<std::size_t>(rows));
    for (std::int32_t top = 0; top < b.YPIX; top += rows) {
        std::int32_t count = std::min(rows, b.YPIX - top);
        std::uint8_t* out = block.data();
        for (std::int32_t r = top; r < top + count; ++r, out += size) copy_picture_row(b, r, true, out);  // 1 is black here
        if (!sink_write(sink, block.data(), size * static_cast<std::size_t>(count))) return false;
    }
    return true;
}

}  // namespace plix
