/*
 * Writes a short text header, then the rows packed eight pixels to a byte, gathered into blocks so
 * that the sink is not called for every row.
 */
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
    // Two ten-digit sizes make 25 characters and the terminator, so 32 bytes are enough.
    int n = std::snprintf(header, sizeof header, "P4\n%d %d\n", b.XPIX, b.YPIX);
    if (!sink_write(sink, header, static_cast<std::size_t>(n))) return false;
    std::size_t size = row_bytes(b);
    std::vector<std::uint8_t> block;
    return for_each_part_round(b, rows_per_part(b, BLOCK_BYTES), 1, sink, [&](const std::vector<Part>& parts) {
        for (const Part& part : parts) {
            const TopRows& rows = part.rows;
            // Resized for every part because the last may be shorter, and block.size() is what
            // gets written.
            block.resize(size * static_cast<std::size_t>(rows.count));
            std::uint8_t* out = block.data();
            for (std::int32_t r = rows.first; r < rows.first + rows.count; ++r, out += size)
                show_row(b, row_at(rows, r), true, out);  // 1 is black here
            if (!sink_write(sink, block.data(), block.size())) return false;
        }
        return true;
    });
}

}  // namespace plix
