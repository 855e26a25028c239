#include "writers/png.hpp"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <new>
#include <vector>

#include "writers/rows.hpp"

namespace plix {

namespace {

constexpr std::size_t PART_BYTES = std::size_t{1} << 20;  // of rows, deflated as one part
constexpr std::size_t STAGE_BYTES = std::size_t{1} << 16; // of rows, handed to zlib at a time
constexpr std::size_t OUT_STEP = std::size_t{1} << 16;    // the least a part's output grows by
constexpr int LEVEL = 6;
constexpr std::uint8_t FILTER_NONE = 0;  // before each row: bilevel rows gain little from filters

// A part's deflated bytes, and the Adler-32 and length of what went in.
struct Deflated {
    std::vector<std::uint8_t> bytes;
    std::size_t used = 0;
    uLong adler = 1;  // of nothing
    std::size_t in = 0;
    bool ok = false;
};

// Runs deflate with `flush` until it has taken all its input and, for a
// flush, given all its output.
bool pump(z_stream& z, Deflated& d, int flush) {
    for (;;) {
        if (d.used == d.bytes.size()) d.bytes.resize(d.bytes.size() + std::max(OUT_STEP, d.bytes.size()));
        z.next_out = d.bytes.data() + d.used;
        z.avail_out = static_cast<uInt>(d.bytes.size() - d.used);
        int rc = deflate(&z, flush);
        d.used = d.bytes.size() - z.avail_out;
        if (rc == Z_STREAM_END) return true;
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && flush != Z_FINISH)) return false;
        if (flush != Z_FINISH && z.avail_in == 0 && z.avail_out > 0) return true;
    }
}

// The rows top .. top + count - 1, each behind its filter byte, deflated
// raw: the zlib header and the checksum belong to the whole stream.
void deflate_part(const Bitmap& b, std::int32_t top, std::int32_t count, bool last, Deflated& d) {
    z_stream z{};
    if (deflateInit2(&z, LEVEL, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    try {
        std::size_t size = row_bytes(b) + 1;
        std::int32_t stage_rows = static_cast<std::int32_t>(std::max<std::size_t>(1, STAGE_BYTES / size));
        std::vector<std::uint8_t> stage(size * static_cast<std::size_t>(stage_rows));
        bool ok = true;
        for (std::int32_t r = top; ok && r < top + count; r += stage_rows) {
            std::int32_t n = std::min(stage_rows, top + count - r);
            for (std::int32_t i = 0; i < n; ++i) {
                stage[i * size] = FILTER_NONE;
                copy_picture_row(b, r + i, false, stage.data() + i * size + 1);
            }
            auto len = static_cast<uInt>(size * static_cast<std::size_t>(n));
            d.adler = adler32(d.adler, stage.data(), len);
            d.in += len;
            z.next_in = stage.data();
            z.avail_in = len;
            ok = pump(z, d, Z_NO_FLUSH);
        }
        d.ok = ok && pump(z, d, last ? Z_FINISH : Z_FULL_FLUSH);
    } catch (const std::bad_alloc&) {
        d.ok = false;
    }
    deflateEnd(&z);
}

// The two bytes before the deflate stream: 32 KiB window, the level's
// class, and the check bits that make the pair a multiple of 31.
void zlib_header(std::vector<std::uint8_t>& out) {
    unsigned cmf = 0x78, flevel = LEVEL < 2 ? 0 : LEVEL < 6 ? 1 : LEVEL == 6 ? 2 : 3;
    unsigned flg = flevel << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    out.push_back(static_cast<std::uint8_t>(cmf));
    out.push_back(static_cast<std::uint8_t>(flg));
}

void big_endian(std::vector<std::uint8_t>& out, uLong v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The parts, the first behind the zlib header, the last followed by the
// whole stream's Adler-32. Empty when one failed.
std::vector<Deflated> deflate_rows(const Bitmap& b) {
    std::int32_t rows = rows_per_part(b, PART_BYTES);
    std::size_t count = (static_cast<std::size_t>(b.YPIX) + rows - 1) / rows;
    std::vector<Deflated> parts(count);
    zlib_header(parts[0].bytes);
    parts[0].used = parts[0].bytes.size();
    encode_parts(count, b.threads, [&](std::size_t i) {
        std::int32_t top = static_cast<std::int32_t>(i) * rows;
        deflate_part(b, top, std::min(rows, b.YPIX - top), i + 1 == count, parts[i]);
    });
    uLong adler = 1;
    for (Deflated& d : parts) {
        if (!d.ok) return {};
        d.bytes.resize(d.used);
        adler = adler32_combine(adler, d.adler, static_cast<z_off_t>(d.in));
    }
    big_endian(parts.back().bytes, adler);
    return parts;
}

void to_sink(png_structp png, png_bytep data, png_size_t size) {
    if (!sink_write(*static_cast<ByteSink*>(png_get_io_ptr(png)), data, size)) png_error(png, "write failed");
}

void nothing_to_flush(png_structp) {}

void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void quiet_warning(png_structp, png_const_charp) {}

// libpng returns here by longjmp on any failure, so nothing in this
// function may need a destructor.
bool write_chunks(const Bitmap& b, const std::vector<Deflated>& parts, ByteSink& sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return sink_fail(sink, ENOMEM);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return sink_failed(sink) || sink_refuse(sink, "libpng cannot write the image");
    }
    png_set_write_fn(png, &sink, to_sink, nothing_to_flush);
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);  // any canvas plix makes
    png_set_IHDR(png, info, static_cast<png_uint_32>(b.XPIX), static_cast<png_uint_32>(b.YPIX), 1,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_uint_32 ppm = pixels_per_metre(b.dpi);
    if (ppm > 0) png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (std::size_t i = 0; i < parts.size(); ++i)
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), parts[i].bytes.data(), parts[i].bytes.size());
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return !sink_failed(sink);
}

}  // namespace

std::uint32_t pixels_per_metre(std::int32_t dpi) {
    // dpi * 10000 / 254, rounded: the remainder is never half of 254, since
    // dpi * 10000 is even and 127 odd.
    return dpi > 0 ? static_cast<std::uint32_t>((std::int64_t{dpi} * 10000 + 127) / 254) : 0;
}

bool png_emit(const Bitmap& b, ByteSink& sink) {
    std::vector<Deflated> parts = deflate_rows(b);
    if (parts.empty()) return sink_fail(sink, ENOMEM);
    return write_chunks(b, parts, sink);
}

}  // namespace plix
