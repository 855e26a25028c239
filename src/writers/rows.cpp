#include "writers/rows.hpp"

#include <algorithm>
#include <array>

namespace plix {

namespace {

constexpr std::array<std::uint8_t, 256> reversed_bytes() {
    std::array<std::uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int bit = 0; bit < 8; ++bit) r |= ((v >> bit) & 1) << (7 - bit);
        t[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(r);
    }
    return t;
}

constexpr std::array<std::uint8_t, 256> REVERSED = reversed_bytes();

// Pixel x of `out` is pixel width - 1 - x of `in`, for x below `width`; the
// rest of the `size` bytes are white. Read in reverse, byte by byte with
// each byte's bits reversed, the frame's bytes hold the flipped row with
// 8 * frame_bytes - width pixels in front, which a shift drops.
void mirror_row(const std::uint8_t* in, std::int32_t width, std::size_t size, std::uint8_t* out) {
    std::size_t bytes = (static_cast<std::size_t>(width) + 7) / 8;
    unsigned shift = static_cast<unsigned>(8 * bytes - static_cast<std::size_t>(width));
    for (std::size_t j = 0; j < bytes; ++j) {
        unsigned high = REVERSED[in[bytes - 1 - j]];
        unsigned low = j + 1 < bytes ? REVERSED[in[bytes - 2 - j]] : 0;
        out[j] = static_cast<std::uint8_t>(shift == 0 ? high : (high << shift) | (low >> (8 - shift)));
    }
    if (bytes > 0) out[bytes - 1] = static_cast<std::uint8_t>(out[bytes - 1] | ((1u << shift) - 1));
    std::fill(out + bytes, out + size, std::uint8_t{0xFF});
}

}  // namespace

void show_row(const Bitmap& b, const std::uint8_t* row, bool ones_black, std::uint8_t* out) {
    std::size_t size = row_bytes(b);
    if (b.mirror == Mirror::x || b.mirror == Mirror::xy)
        mirror_row(row, b.XFRAME > 0 ? std::min(b.XFRAME, b.XPIX) : b.XPIX, size, out);
    else
        std::copy_n(row, size, out);
    if (b.invert != ones_black)
        for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
}

}  // namespace plix
