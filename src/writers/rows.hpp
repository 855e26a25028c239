// What the encoders share: the canvas's rows taken band by band, counted
// from the top as PNG, TIFF and PBM store them, and work spread over
// threads in parts.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "writers/bitmap.hpp"
#include "writers/durable.hpp"
#include "writers/sink.hpp"

namespace plix {

// Bytes in a row of the image.
inline std::size_t row_bytes(const Bitmap& b) { return (static_cast<std::size_t>(b.XPIX) + 7) / 8; }

// Row r from the top of the picture; the canvas keeps its bottom row first.
inline const std::uint8_t* row_from_top(const Bitmap& b, std::int32_t r) {
    return b.rows + static_cast<std::size_t>(b.YPIX - 1 - r) * static_cast<std::size_t>(b.DX);
}

// Whether the image shows the canvas other than byte for byte.
inline bool transformed(const Bitmap& b) { return b.invert || b.mirror != Mirror::none; }

// Whether the picture is the canvas turned top to bottom.
inline bool flips_y(const Bitmap& b) { return b.mirror == Mirror::y || b.mirror == Mirror::xy; }

// The canvas row that is row r from the top of the picture: r from the
// canvas's top, or, turned top to bottom, from its bottom.
inline const std::uint8_t* picture_row(const Bitmap& b, std::int32_t r) {
    return flips_y(b) ? b.rows + static_cast<std::size_t>(r) * static_cast<std::size_t>(b.DX) : row_from_top(b, r);
}

// From the canvas row of a picture row to that of the row below it.
inline std::ptrdiff_t picture_step(const Bitmap& b) {
    return flips_y(b) ? static_cast<std::ptrdiff_t>(b.DX) : -static_cast<std::ptrdiff_t>(b.DX);
}

// A canvas row as the image shows it, row_bytes(b) bytes into `out`,
// mirrored in x and inverted as asked; `ones_black` for the formats whose 1
// bit is black. The one place every format's rows take their transform,
// so that all formats show the same picture. A mirror in x flips the first
// XFRAME pixels of the row, the frame; the columns right of it, which only
// round a row up to whole words, stay at the right and come out as the
// background: white, or black when inverted.
void show_row(const Bitmap& b, const std::uint8_t* row, bool ones_black, std::uint8_t* out);

// Rows in a part of about `bytes` bytes: at least one. Parts depend on the
// image alone, not on the threads or the bands, so the file's bytes do not
// either.
inline std::int32_t rows_per_part(const Bitmap& b, std::size_t bytes) {
    std::size_t rows = bytes / row_bytes(b);
    return rows < 1 ? 1 : rows > static_cast<std::size_t>(b.YPIX) ? b.YPIX : static_cast<std::int32_t>(rows);
}

// Parts of `part_bytes` encoded in one round: one a thread at least, and
// about 16 MiB of rows, so that threads are started seldom while the
// encoded parts a round holds stay small.
inline std::size_t parts_per_round(const Bitmap& b, std::size_t part_bytes) {
    constexpr std::size_t ROUND_BYTES = std::size_t{16} << 20;
    return std::max<std::size_t>({1, static_cast<std::size_t>(std::max(b.threads, 1)), ROUND_BYTES / part_bytes});
}

// Rows first .. first + count - 1 from the top of the picture, wherever
// they are held.
struct TopRows {
    const std::uint8_t* top;  // row `first`
    std::ptrdiff_t step;      // from a row to the one below it
    std::int32_t first, count;
};

inline const std::uint8_t* row_at(const TopRows& rows, std::int32_t r) {
    return rows.top + static_cast<std::ptrdiff_t>(r - rows.first) * rows.step;
}

// Part `index` of the image and its rows.
struct Part {
    std::size_t index;
    TopRows rows;
};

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

// Calls visit(y_lo, y_hi) for each band of the canvas's rows, the bottom
// band first or, `from_top`, the top one, with the band's rows made before
// and given back after. All the rows are one band when they are all there.
// False when a band cannot be made (the sink then says so) or visit returns
// false.
template <class Visit>
bool for_each_band(const Bitmap& b, bool from_top, ByteSink& sink, Visit visit) {
    std::int32_t rows = b.bands ? std::max(b.bands->rows, 1) : std::max(b.YPIX, 1);
    for (std::int64_t done = 0; done < b.YPIX; done += rows) {
        auto near_end = static_cast<std::int32_t>(done), far_end = static_cast<std::int32_t>(std::min<std::int64_t>(done + rows, b.YPIX));
        std::int32_t y_lo = from_top ? b.YPIX - far_end : near_end, y_hi = from_top ? b.YPIX - near_end : far_end;
        if (b.bands && !b.bands->make(b.bands->owner, y_lo, y_hi)) return sink_fail(sink, ENOMEM);
        bool ok = visit(y_lo, y_hi);
        if (b.bands) b.bands->release(b.bands->owner, y_lo, y_hi);
        if (!ok) return false;
    }
    return true;
}

// Hands the image's parts of `part_rows` rows from the top of the picture
// (the last may be shorter) to encode_round in order, in rounds of at most
// `round` parts, however the bands cut them: a part within a band is read
// where it lies, a part that two bands share from a copy of its rows. The
// bands come in the picture's order: from the canvas's top, or from its
// bottom where the picture turns it. Returns false when a band cannot be
// made or a round fails.
template <class Round>
bool for_each_part_round(const Bitmap& b, std::int32_t part_rows, std::size_t round, ByteSink& sink,
                         Round encode_round) {
    std::size_t size = row_bytes(b);
    std::vector<std::uint8_t> carry;  // the rows so far of the part the band before began
    TopRows carried{nullptr, static_cast<std::ptrdiff_t>(size), 0, 0};
    std::vector<Part> parts;
    auto send = [&] {
        bool ok = parts.empty() || encode_round(parts);
        parts.clear();
        return ok;
    };
    auto keep = [&](std::int32_t from, std::int32_t to) {  // copies rows from .. to - 1 into the carry
        for (std::int32_t r = from; r < to; ++r) carry.insert(carry.end(), picture_row(b, r), picture_row(b, r) + size);
        carried.top = carry.data();
        carried.count += to - from;
    };
    bool turned = flips_y(b);
    return for_each_band(b, !turned, sink, [&](std::int32_t y_lo, std::int32_t y_hi) {
        std::int32_t r = turned ? y_lo : b.YPIX - y_hi, end = turned ? y_hi : b.YPIX - y_lo;
        if (carried.count > 0) {
            std::int32_t whole = std::min(part_rows, b.YPIX - carried.first);
            std::int32_t take = std::min(whole - carried.count, end - r);
            keep(r, r + take);
            r += take;
            if (carried.count < whole) return true;  // the band held only a piece of the part
            parts.push_back({static_cast<std::size_t>(carried.first / part_rows), carried});
        }
        for (; r < end; r += part_rows) {
            std::int32_t count = std::min(part_rows, b.YPIX - r);
            if (r + count > end) {  // the next band holds the rest
                if (!send()) return false;
                carry.clear();
                carried = {nullptr, static_cast<std::ptrdiff_t>(size), r, 0};
                keep(r, end);
                return true;
            }
            parts.push_back({static_cast<std::size_t>(r / part_rows),
                             {picture_row(b, r), picture_step(b), r, count}});
            if (parts.size() >= round && !send()) return false;
        }
        if (!send()) return false;
        carried.count = 0;
        return true;
    });
}

}  // namespace plix
