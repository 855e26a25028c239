// The 1-bit canvas and its pixel operations.
//
// A canvas is DY rows of DX bytes, row 0 at the bottom of the picture; the
// most significant bit of a byte is its leftmost pixel; 1 is white, 0 black.
// Every operation skips pixels outside the canvas, so callers never clip.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "raster/check.hpp"

namespace plix {

// The canvas's bytes in one block, left unset when it is made: a large
// canvas is filled by all the threads at once, not by the allocation, and
// none of it is touched to make it. An `unreserved` block is address space
// alone (map_unreserved), for a canvas larger than memory: only the band of
// rows being drawn is ever touched. A copy holds bytes of its own.
struct CanvasBytes {
    using iterator = std::uint8_t*;
    using const_iterator = const std::uint8_t*;

    CanvasBytes() = default;
    // Throws std::bad_alloc when there is no room.
    CanvasBytes(std::size_t size, bool unreserved);
    CanvasBytes(const CanvasBytes& other);
    CanvasBytes(CanvasBytes&& other) noexcept { swap(other); }
    CanvasBytes& operator=(CanvasBytes other) noexcept {
        swap(other);
        return *this;
    }
    ~CanvasBytes();

    std::uint8_t* data() { return at; }
    const std::uint8_t* data() const { return at; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    iterator begin() { return at; }
    iterator end() { return at + count; }
    const_iterator begin() const { return at; }
    const_iterator end() const { return at + count; }
    // `size` bytes of `value`, in a block of memory (tests).
    void assign(std::size_t size, std::uint8_t value);
    void swap(CanvasBytes& other) noexcept {
        std::swap(at, other.at);
        std::swap(count, other.count);
        std::swap(unreserved, other.unreserved);
    }

    std::uint8_t* at = nullptr;
    std::size_t count = 0;
    bool unreserved = false;
};

bool operator==(const CanvasBytes& a, const CanvasBytes& b);
inline bool operator!=(const CanvasBytes& a, const CanvasBytes& b) { return !(a == b); }

struct Canvas {
    CanvasBytes bytes;                // DY rows of DX bytes, all 0xFF when made, unless in bands
    bool made = false;                // a frame has created it
    // Its rows are not held: they are made a band at a time as the image is
    // written, and `bytes` is address space only (Unfilled).
    bool in_bands = false;
    std::int32_t XPIX = 0, YPIX = 0, DX = 0, DY = 0;
    std::int32_t XFRAME = 0;          // the paper and its margins across, before XPIX rounds them up
};

// Gives back the memory of rows y_lo .. y_hi - 1 of a canvas drawn in bands,
// which read as black (0) until they are cleared again. Only whole pages
// within those rows are given back: a page shared with another row stays.
void release_rows(Canvas& c, std::int32_t y_lo, std::int32_t y_hi);

// The pixels x_lo <= x < x_hi, y_lo <= y < y_hi of a canvas: the part of it
// one thread draws. Its x bounds are whole bytes, so that no two areas share
// a byte.
struct Area {
    std::int32_t x_lo, x_hi, y_lo, y_hi;
};

inline bool in_area(Area a, std::int32_t x, std::int32_t y) {
    return x >= a.x_lo && x < a.x_hi && y >= a.y_lo && y < a.y_hi;
}

constexpr Area NO_AREA = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};

// The pixels in both areas; empty (x_lo >= x_hi or y_lo >= y_hi) when none is.
inline Area meet(Area a, Area b) {
    return {std::max(a.x_lo, b.x_lo), std::min(a.x_hi, b.x_hi), std::max(a.y_lo, b.y_lo), std::min(a.y_hi, b.y_hi)};
}

// Whether some pixel lies in both areas.
inline bool overlap(Area a, Area b) {
    return a.x_lo < b.x_hi && b.x_lo < a.x_hi && a.y_lo < b.y_hi && b.y_lo < a.y_hi;
}

inline bool same_area(Area a, Area b) {
    return a.x_lo == b.x_lo && a.x_hi == b.x_hi && a.y_lo == b.y_lo && a.y_hi == b.y_hi;
}

inline Area whole_canvas(std::int32_t DX, std::int32_t DY) {
    return {0, static_cast<std::int32_t>(std::int64_t{8} * DX), 0, DY};
}

// Where pixel (x, y) of the canvas lives: bit 7 - x mod 8 of byte x div 8 of
// row y. For pixels on the canvas only; a canvas may hold more than 2^31
// bytes, so the index is formed in 64 bits.
constexpr std::int32_t row_byte(std::int32_t x) { return x >> 3; }
constexpr std::int64_t pixel_byte(std::int32_t DX, std::int32_t x, std::int32_t y) {
    return std::int64_t{y} * DX + row_byte(x);
}
constexpr std::uint8_t pixel_bit(std::int32_t x) { return static_cast<std::uint8_t>(0x80u >> (x & 7)); }

inline bool on_canvas(std::int32_t DX, std::int32_t DY, std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < std::int64_t{8} * DX && y < DY;
}

// The bytes of a canvas and its size, as the raster functions take them:
// DY rows of DX bytes. A view holds no bytes of its own.
struct CanvasView {
    std::uint8_t* bytes;
    std::int32_t DX, DY;
};

inline CanvasView view_of(Canvas& c) { return {c.bytes.data(), c.DX, c.DY}; }

inline Area whole_canvas(CanvasView c) { return whole_canvas(c.DX, c.DY); }

inline bool on_canvas(CanvasView c, std::int32_t x, std::int32_t y) { return on_canvas(c.DX, c.DY, x, y); }

// The byte of pixel (x, y), which must lie on the canvas.
inline std::uint8_t& byte_of(CanvasView c, std::int32_t x, std::int32_t y) {
    PLIX_ASSERT(on_canvas(c, x, y));
    return c.bytes[pixel_byte(c.DX, x, y)];
}

// The colour a figure sets its pixels to: a template parameter of every
// drawing loop, so that the choice is made once per figure.
enum class Colour { black, white };

// A byte all of whose pixels have the colour.
template <Colour C>
constexpr std::uint8_t FULL_BYTE = C == Colour::black ? 0x00 : 0xFF;

// Sets `bits` of a byte to the colour: the one place a pixel is written.
template <Colour C>
void paint_bits(std::uint8_t& byte, std::uint8_t bits) {
    byte = C == Colour::black ? static_cast<std::uint8_t>(byte & ~bits) : static_cast<std::uint8_t>(byte | bits);
}

// Sets pixel (x, y), which must lie on the canvas, to the colour: for a
// pixel known to lie in an area of it.
template <Colour C>
inline void set_pixel(CanvasView c, std::int32_t x, std::int32_t y) {
    paint_bits<C>(byte_of(c, x, y), pixel_bit(x));
}

// Sets pixel (x, y) to the colour; nothing where it lies off the canvas.
// Inline: the strokes call it for every sample.
template <Colour C>
void paint_pixel(CanvasView c, std::int32_t x, std::int32_t y) {
    if (on_canvas(c, x, y)) set_pixel<C>(c, x, y);
}

constexpr std::int32_t SHORT_ROW_BYTES = 32;

// Sets pixels x0 .. x1 of row y, all on the canvas, to the colour.
template <Colour C>
void paint_row(CanvasView c, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    PLIX_ASSERT(x0 <= x1 && on_canvas(c, x0, y) && on_canvas(c, x1, y));
    std::uint8_t* row = c.bytes + pixel_byte(c.DX, 0, y);
    std::int32_t b0 = row_byte(x0), b1 = row_byte(x1);
    auto head = static_cast<std::uint8_t>((pixel_bit(x0) << 1) - 1);  // x0's bit and those right of it
    auto tail = static_cast<std::uint8_t>(~(pixel_bit(x1) - 1));       // x1's bit and those left of it
    if (b0 == b1) return paint_bits<C>(row[b0], head & tail);
    paint_bits<C>(row[b0], head);
    paint_bits<C>(row[b1], tail);
    if (b1 - b0 <= SHORT_ROW_BYTES)  // a call costs more than the bytes
        for (std::int32_t b = b0 + 1; b < b1; ++b) row[b] = FULL_BYTE<C>;
    else
        std::memset(row + b0 + 1, FULL_BYTE<C>, static_cast<std::size_t>(b1 - b0 - 1));
}

// Whether pixels x0 .. x1 of row y, all on the canvas, have the colour
// already: then no sample that falls among them can change anything.
template <Colour C>
bool span_done(CanvasView c, std::int32_t y, std::int32_t x0, std::int32_t x1) {
    PLIX_ASSERT(x0 <= x1 && on_canvas(c, x0, y) && on_canvas(c, x1, y));
    const std::uint8_t* row = c.bytes + pixel_byte(c.DX, 0, y);
    std::int32_t b0 = row_byte(x0), b1 = row_byte(x1);
    auto head = static_cast<std::uint8_t>(0xFFu >> (x0 & 7));
    auto tail = static_cast<std::uint8_t>(0xFFu << (7 - (x1 & 7)));
    auto has = [](std::uint8_t byte, std::uint8_t bits) { return (byte & bits) == (FULL_BYTE<C> & bits); };
    if (b0 == b1) return has(row[b0], head & tail);
    if (!has(row[b0], head) || !has(row[b1], tail)) return false;
    for (std::int32_t b = b0 + 1; b < b1; ++b)
        if (row[b] != FULL_BYTE<C>) return false;
    return true;
}

}  // namespace plix
