// The 1-bit canvas and its pixel operations.
//
// A canvas is DY rows of DX bytes, row 0 at the bottom of the picture; the
// most significant bit of a byte is its leftmost pixel; 1 is white, 0 black.
// Every operation skips pixels outside the canvas, so callers never clip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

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

// Inline: the strokes call them for every sample.
inline void pixel_black(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x,
                        std::int32_t y) {
    if (on_canvas(DX, DY, x, y)) canvas[pixel_byte(DX, x, y)] &= static_cast<std::uint8_t>(~pixel_bit(x));
}

inline void pixel_white(std::uint8_t* canvas, std::int32_t DX, std::int32_t DY, std::int32_t x,
                        std::int32_t y) {
    if (on_canvas(DX, DY, x, y)) canvas[pixel_byte(DX, x, y)] |= pixel_bit(x);
}

// Sets `bits` of a byte black (Black) or white.
template <bool Black>
void paint_bits(std::uint8_t& byte, std::uint8_t bits) {
    byte = Black ? static_cast<std::uint8_t>(byte & ~bits) : static_cast<std::uint8_t>(byte | bits);
}

constexpr std::int32_t SHORT_ROW_BYTES = 32;

// Sets pixels x0 .. x1 of row y, all on the canvas, black (Black) or white.
template <bool Black>
void paint_row(std::uint8_t* canvas, std::int32_t DX, std::int32_t y, std::int32_t x0,
               std::int32_t x1) {
    std::uint8_t* row = canvas + pixel_byte(DX, 0, y);
    std::int32_t b0 = row_byte(x0), b1 = row_byte(x1);
    auto head = static_cast<std::uint8_t>((pixel_bit(x0) << 1) - 1);  // x0's bit and those right of it
    auto tail = static_cast<std::uint8_t>(~(pixel_bit(x1) - 1));       // x1's bit and those left of it
    if (b0 == b1) return paint_bits<Black>(row[b0], head & tail);
    paint_bits<Black>(row[b0], head);
    paint_bits<Black>(row[b1], tail);
    constexpr std::uint8_t done = Black ? 0x00 : 0xFF;
    if (b1 - b0 <= SHORT_ROW_BYTES)  // a call costs more than the bytes
        for (std::int32_t b = b0 + 1; b < b1; ++b) row[b] = done;
    else
        std::memset(row + b0 + 1, done, static_cast<std::size_t>(b1 - b0 - 1));
}

// Whether pixels x0 .. x1 of row y, all on the canvas, are black (Black) or
// white already: then no sample that falls among them can change anything.
template <bool Black>
bool span_done(const std::uint8_t* canvas, std::int32_t DX, std::int32_t y, std::int32_t x0,
               std::int32_t x1) {
    constexpr std::uint8_t done = Black ? 0x00 : 0xFF;
    const std::uint8_t* row = canvas + std::int64_t{y} * DX;
    std::int32_t b0 = row_byte(x0), b1 = row_byte(x1);
    auto head = static_cast<std::uint8_t>(0xFFu >> (x0 & 7));
    auto tail = static_cast<std::uint8_t>(0xFFu << (7 - (x1 & 7)));
    auto has = [](std::uint8_t byte, std::uint8_t bits) { return (byte & bits) == (done & bits); };
    if (b0 == b1) return has(row[b0], head & tail);
    if (!has(row[b0], head) || !has(row[b1], tail)) return false;
    for (std::int32_t b = b0 + 1; b < b1; ++b)
        if (row[b] != done) return false;
    return true;
}

}  // namespace plix
