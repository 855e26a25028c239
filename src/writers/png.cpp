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

// A part's rows, each behind its filter byte, deflated raw: the zlib
// header and the checksum belong to the whole stream.
void deflate_part(const Bitmap& b, const TopRows& rows, std::size_t size, bool last, Deflated& d) {
    z_stream z{};
    if (deflateInit2(&z, LEVEL, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    try {
        std::size_t line = size + 1;
        std::int32_t stage_rows = static_cast<std::int32_t>(std::max<std::size_t>(1, STAGE_BYTES / line));
        std::vector<std::uint8_t> stage(line * static_cast<std::size_t>(stage_rows));
        std::int32_t end = rows.first + rows.count;
        bool ok = true;
        for (std::int32_t r = rows.first; ok && r < end; r += stage_rows) {
            std::int32_t n = std::min(stage_rows, end - r);
            for (std::int32_t i = 0; i < n; ++i) {
                stage[i * line] = FILTER_NONE;
                show_row(b, row_at(rows, r + i), false, stage.data() + i * line + 1);
            }
            auto len = static_cast<uInt>(line * static_cast<std::size_t>(n));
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

void to_sink(png_structp png, png_bytep data, png_size_t size) {
    if (!sink_write(*static_cast<ByteSink*>(png_get_io_ptr(png)), data, size)) png_error(png, "write failed");
}

void nothing_to_flush(png_structp) {}

void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void quiet_warning(png_structp, png_const_charp) {}

// What libpng failed at: the sink's failure, or libpng's own.
bool png_failed(ByteSink& sink) { return sink_failed(sink) || sink_refuse(sink, "libpng cannot write the image"); }

// libpng returns to each of these by longjmp on any failure, so nothing in
// them may need a destructor.
bool write_header(png_structp png, png_infop info, const Bitmap& b, ByteSink& sink) {
    if (setjmp(png_jmpbuf(png))) return png_failed(sink);
    png_set_write_fn(png, &sink, to_sink, nothing_to_flush);
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);  // any canvas plix makes
    png_set_IHDR(png, info, static_cast<png_uint_32>(b.XPIX), static_cast<png_uint_32>(b.YPIX), 1,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_uint_32 ppm = pixels_per_metre(b.dpi);
    if (ppm > 0) png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    return true;
}

bool write_chunk(png_structp png, const char* name, const std::uint8_t* data, std::size_t size, ByteSink& sink) {
    if (setjmp(png_jmpbuf(png))) return png_failed(sink);
    png_write_chunk(png, reinterpret_cast<png_const_bytep>(name), data, size);
    return true;
}

// The image data: parts deflated a round at a time, the first behind the
// zlib header, the last followed by the whole stream's Adler-32, each an
// IDAT chunk.
bool write_data(png_structp png, const Bitmap& b, ByteSink& sink) {
    std::int32_t rows = rows_per_part(b, PART_BYTES);
    std::size_t count = (static_cast<std::size_t>(b.YPIX) + rows - 1) / rows;
    std::size_t size = row_bytes(b);
    uLong adler = 1;
    std::vector<Deflated> out;
    std::size_t round = parts_per_round(b, PART_BYTES);
    return for_each_part_round(b, rows, round, sink, [&](const std::vector<Part>& parts) {
        out.assign(parts.size(), Deflated{});
        if (parts[0].index == 0) {
            zlib_header(out[0].bytes);
            out[0].used = out[0].bytes.size();
        }
        encode_parts(parts.size(), b.threads, [&](std::size_t i) {
            deflate_part(b, parts[i].rows, size, parts[i].index + 1 == count, out[i]);
        });
        for (std::size_t i = 0; i < parts.size(); ++i) {
            Deflated& d = out[i];
            if (!d.ok) return sink_fail(sink, ENOMEM);
            d.bytes.resize(d.used);
            adler = adler32_combine(adler, d.adler, static_cast<z_off_t>(d.in));
            if (parts[i].index + 1 == count) big_endian(d.bytes, adler);
            if (!write_chunk(png, "IDAT", d.bytes.data(), d.bytes.size(), sink)) return false;
        }
        return true;
    });
}

}  // namespace

std::uint32_t pixels_per_metre(std::int32_t dpi) {
    // dpi * 10000 / 254, rounded: the remainder is never half of 254, since
    // dpi * 10000 is even and 127 odd.
    return dpi > 0 ? static_cast<std::uint32_t>((std::int64_t{dpi} * 10000 + 127) / 254) : 0;
}

bool png_emit(const Bitmap& b, ByteSink& sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info ? write_header(png, info, b, sink) && write_data(png, b, sink) &&
                         write_chunk(png, "IEND", nullptr, 0, sink)
                   : sink_fail(sink, ENOMEM);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return ok && !sink_failed(sink);
}

}  // namespace plix
