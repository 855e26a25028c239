// What the encoders share: the canvas's rows counted from the top, as PNG,
// TIFF and PBM store them, and work spread over threads in parts.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "writers/bitmap.hpp"
#include "writers/durable.hpp"

namespace plix {

// Bytes in a row of the image.
inline std::size_t row_bytes(const Bitmap& b) { return (static_cast<std::size_t>(b.XPIX) + 7) / 8; }

// Row r from the top of the picture; the canvas keeps its bottom row first.
inline const std::uint8_t* row_from_top(const Bitmap& b, std::int32_t r) {
    return b.rows + static_cast<std::size_t>(b.YPIX - 1 - r) * static_cast<std::size_t>(b.szx);
}

// Whether the image shows the canvas other than byte for byte.
inline bool transformed(const Bitmap& b) { return b.invert || b.mirror != Mirror::none; }

// Row r from the top of the picture as the image shows it, row_bytes(b)
// bytes into `out`, mirrored and inverted as asked; `ones_black` for the
// formats whose 1 bit is black. The one place every format's rows take
// their transform, so that all formats show the same picture. A mirror in
// x flips the first XFRAME pixels of the row, the frame; the columns right
// of it, which only round a row up to whole words, stay at the right and
// come out as the background: white, or black when inverted.
void copy_picture_row(const Bitmap& b, std::int32_t r, bool ones_black, std::uint8_t* out);

// Rows in a part of about `bytes` bytes: at least one. Parts depend on the
// image alone, not on the threads, so the file's bytes do not either.
inline std::int32_t rows_per_part(const Bitmap& b, std::size_t bytes) {
    std::size_t rows = bytes / row_bytes(b);
    return rows < 1 ? 1 : rows > static_cast<std::size_t>(b.YPIX) ? b.YPIX : static_cast<std::int32_t>(rows);
}

// Calls encode(i) for every part i below `count`, each once, on up to
// `threads` threads, the caller's included. encode must not throw. Where
// threads cannot be had, fewer do it all.
template <class Encode>
void encode_parts(std::size_t count, int threads, Encode encode) {
    std::atomic<std::size_t> next{0};
    auto take = [&] {
        for (std::size_t i = next++; i < count; i = next++) encode(i);
    };
    std::vector<std::thread> helpers;
    sigset_t old = durable_hold_signals();  // the helpers leave them to the thread that writes the file
    try {
        for (int t = 1; t < threads && static_cast<std::size_t>(t) < count; ++t) helpers.emplace_back(take);
    } catch (...) {
        // no more threads: those there are, and the caller, take every part
    }
    durable_release_signals(old);
    take();
    for (std::thread& h : helpers) h.join();
}

}  // namespace plix
