/*
 * Turns a PNG, TIFF, PBM or BMP image held in memory into one common form: rows from the top, a 1
 * bit white, the bits past the width cleared. For PNG and TIFF the library pulls the bytes through
 * callbacks that share a Reading and move its position; PBM and BMP are sliced from the vector
 * directly. Input that cannot be decoded comes back with ok false and the reason in problem.
 * canvas_rows puts a canvas into the same form, so that its rows and a decoded image's can be
 * compared directly.
 */
#include "decode.hpp"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace plix::test {

namespace {

// The vector is borrowed, and must outlive the library handle that reads through it.
struct Reading {
    const std::vector<std::uint8_t>* file;
    std::size_t at = 0;
};

void png_from_memory(png_structp png, png_bytep out, png_size_t size) {
    auto& r = *static_cast<Reading*>(png_get_io_ptr(png));
    // png_error does not return: quiet_error jumps back into read_png, so the copy below runs only
    // when size bytes are left.
    if (r.at + size > r.file->size()) png_error(png, "the file ends early");
    std::memcpy(out, r.file->data() + r.at, size);
    r.at += size;
}

tmsize_t tiff_read(thandle_t h, void* out, tmsize_t size) {
    auto& r = *static_cast<Reading*>(h);
    // The count is cut to what is left, and is 0 at or past the end: in a 10-byte file at position
    // 8, a request for 4 copies 2.
    std::size_t n = std::min(static_cast<std::size_t>(size), r.file->size() - std::min(r.at, r.file->size()));
    std::memcpy(out, r.file->data() + r.at, n);
    r.at += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return -1; }
toff_t tiff_seek(thandle_t h, toff_t offset, int whence) {
    auto& r = *static_cast<Reading*>(h);
    // toff_t is unsigned, so a step backwards arrives as a huge offset and the addition wraps
    // round to the smaller position.
    r.at = (whence == SEEK_CUR ? r.at : whence == SEEK_END ? r.file->size() : 0) + static_cast<std::size_t>(offset);
    return r.at;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<Reading*>(h)->file->size(); }
// 0 says the file cannot be mapped, so libtiff fetches it through tiff_read.
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

// The pixels past the width are no part of the image.
void clear_padding(Decoded& d) {
    if (d.width % 8 == 0) return;
    // A width of 10 leaves 2 pixels in the last byte: 0xFF << 6, cut to a byte, is 0xC0, which
    // keeps the two high bits.
    auto mask = static_cast<std::uint8_t>(0xFF << (8 - d.width % 8));
    for (auto& row : d.rows) row.back() &= mask;
}

}  // namespace

namespace {

void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng returns here by longjmp on failure: nothing in this frame needs a
// destructor.
bool read_png(Reading& r, Decoded& d) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error in any libpng call below comes back here with a nonzero value. png and info are set
    // before the setjmp and not changed until they are destroyed, so they still hold the handles
    // to free.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // By default libpng refuses a side of more than a million pixels, so the limits are raised to
    // the largest the format allows.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_read_fn(png, &r, png_from_memory);
    png_read_info(png, info);
    int depth = 0, colour = 0, unit = 0;
    png_get_IHDR(png, info, &d.width, &d.height, &depth, &colour, nullptr, nullptr, nullptr);
    d.bits = static_cast<std::uint16_t>(depth);
    d.has_phys = png_get_pHYs(png, info, &d.ppm_x, &d.ppm_y, &unit) && unit == PNG_RESOLUTION_METER;
    bool bilevel = depth == 1 && colour == PNG_COLOR_TYPE_GRAY;
    if (bilevel) {
        d.rows.assign(d.height, std::vector<std::uint8_t>(png_get_rowbytes(png, info)));
        for (std::uint32_t y = 0; y < d.height; ++y) png_read_row(png, d.rows[y].data(), nullptr);
        // Reading on to the end chunk makes a file cut off after its last row fail as well.
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return bilevel;
}

}  // namespace

Decoded decode_png(const std::vector<std::uint8_t>& file) {
    Decoded d;
    Reading r{&file};
    d.ok = read_png(r, d);
    if (d.ok)
        clear_padding(d);
    else
        d.problem = "libpng cannot read it as 1-bit greyscale";
    return d;
}

Decoded decode_tiff(const std::vector<std::uint8_t>& file) {
    Decoded d;
    Reading r{&file};
    TIFF* t = TIFFClientOpen("decoded", "rm", &r, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                             tiff_map, tiff_unmap);
    if (!t) {
        d.problem = "libtiff cannot open it";
        return d;
    }
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &d.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &d.height);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &d.bits);
    TIFFGetField(t, TIFFTAG_COMPRESSION, &d.compression);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &d.photometric);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &d.x_resolution);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &d.y_resolution);
    TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &d.resolution_unit);
    d.strips = TIFFNumberOfStrips(t);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(t)));
    // With any other depth the loop does not run: rows stays empty and the problem is set below.
    d.ok = d.bits == 1;
    for (std::uint32_t y = 0; d.ok && y < d.height; ++y) {
        d.ok = TIFFReadScanline(t, line.data(), y) == 1;
        d.rows.push_back(line);
        // MinIsWhite codes black as 1. The flip turns zero padding bits into ones too, so
        // clear_padding has to come after it.
        if (d.photometric == PHOTOMETRIC_MINISWHITE)
            for (auto& byte : d.rows.back()) byte = static_cast<std::uint8_t>(~byte);
    }
    if (!d.ok) d.problem = "libtiff cannot read its rows";
    TIFFClose(t);
    clear_padding(d);
    return d;
}

Decoded decode_pbm(const std::vector<std::uint8_t>& file) {
    Decoded d;
    // sscanf needs a terminated string, and a short copy is enough: P4, two ten-digit numbers and
    // the line ends take 25 bytes.
    std::string text(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(file.size(), 40)));
    int header = 0;
    if (std::sscanf(text.c_str(), "P4\n%u %u\n%n", &d.width, &d.height, &header) != 2 || header == 0) {
        d.problem = "no P4 header";
        return d;
    }
    std::size_t row = (d.width + 7) / 8;
    // The length must match exactly before the loop slices rows by offset. A width of 10 takes (10
    // + 7) / 8 = 2 bytes a row.
    if (file.size() != static_cast<std::size_t>(header) + row * d.height) {
        d.problem = "wrong length";
        return d;
    }
    for (std::uint32_t y = 0; y < d.height; ++y) {
        auto from = file.begin() + header + static_cast<std::ptrdiff_t>(row * y);
        d.rows.emplace_back(from, from + static_cast<std::ptrdiff_t>(row));
        for (auto& byte : d.rows.back()) byte = static_cast<std::uint8_t>(~byte);  // 1 is black in PBM
    }
    d.ok = true;
    clear_padding(d);
    return d;
}

Decoded decode_bmp(const std::vector<std::uint8_t>& file) {
    Decoded d;
    auto u32 = [&](std::size_t at) {
        // Little-endian. The top byte is widened before its shift, since as an int it could reach
        // the sign bit.
        return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16) |
               static_cast<std::uint32_t>(file[at + 3]) << 24;
    };
    // The size is tested first, because u32 indexes the vector without a bounds check.
    if (file.size() < 62 || file[0] != 'B' || file[1] != 'M') {
        d.problem = "no BMP header";
        return d;
    }
    d.width = u32(18);
    d.height = u32(22);
    // Rows are padded to four bytes: a width of 33 gives 64 / 32 * 4 = 8, of which the loop keeps
    // (33 + 7) / 8 = 5.
    std::size_t row = (d.width + 31) / 32 * 4;
    if (file.size() != 62 + row * d.height) {
        d.problem = "wrong length";
        return d;
    }
    // The file's last row is the top of the image, so rows are taken backwards. Testing y before
    // the decrement lets an unsigned count stop after row 0.
    for (std::uint32_t y = d.height; y-- > 0;) {
        auto from = file.begin() + 62 + static_cast<std::ptrdiff_t>(row * y);
        d.rows.emplace_back(from, from + static_cast<std::ptrdiff_t>((d.width + 7) / 8));
    }
    d.ok = true;
    clear_padding(d);
    return d;
}

std::vector<std::vector<std::uint8_t>> canvas_rows(const std::uint8_t* canvas, int DX, int XPIX, int YPIX) {
    std::vector<std::vector<std::uint8_t>> rows;
    std::size_t bytes = (static_cast<std::size_t>(XPIX) + 7) / 8;
    // Row 0 of the canvas is its bottom row. Rows lie DX bytes apart, which may be more than XPIX
    // bits need.
    for (int y = YPIX; y-- > 0;) {
        const std::uint8_t* from = canvas + static_cast<std::size_t>(y) * DX;
        rows.emplace_back(from, from + bytes);
    }
    // A Decoded serves here only to reach clear_padding, which uses just the width and the rows.
    Decoded d;
    d.width = static_cast<std::uint32_t>(XPIX);
    d.rows = std::move(rows);
    clear_padding(d);
    return d.rows;
}

}  // namespace plix::test
