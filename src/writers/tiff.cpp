#include "writers/tiff.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "writers/rows.hpp"

namespace plix {

namespace {

constexpr std::size_t STRIP_BYTES = std::size_t{1} << 18;  // of unencoded rows in a strip

// A TIFF file held in memory, for libtiff's client procedures.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
    char problem[200] = "";  // libtiff's first error
};

MemoryFile& memory(thandle_t h) { return *static_cast<MemoryFile*>(h); }

tmsize_t memory_read(thandle_t h, void* data, tmsize_t size) {
    MemoryFile& m = memory(h);
    std::size_t n = std::min(static_cast<std::size_t>(size), m.bytes.size() - std::min(m.at, m.bytes.size()));
    std::memcpy(data, m.bytes.data() + m.at, n);
    m.at += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t memory_write(thandle_t h, void* data, tmsize_t size) {
    MemoryFile& m = memory(h);
    auto n = static_cast<std::size_t>(size);
    try {
        if (m.at + n > m.bytes.size()) m.bytes.resize(m.at + n);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::memcpy(m.bytes.data() + m.at, data, n);
    m.at += n;
    return size;
}

toff_t memory_seek(thandle_t h, toff_t offset, int whence) {
    MemoryFile& m = memory(h);
    std::size_t base = whence == SEEK_CUR ? m.at : whence == SEEK_END ? m.bytes.size() : 0;
    m.at = base + static_cast<std::size_t>(offset);
    return m.at;
}

int memory_close(thandle_t) { return 0; }

toff_t memory_size(thandle_t h) { return memory(h).bytes.size(); }

int memory_map(thandle_t, void**, toff_t*) { return 0; }  // never mapped

void memory_unmap(thandle_t, void*, toff_t) {}

// libtiff's messages go into the file's record, not to stderr.
int keep_error(TIFF*, void* user, const char*, const char* format, va_list args) {
    auto& m = *static_cast<MemoryFile*>(user);
    if (m.problem[0] == '\0') std::vsnprintf(m.problem, sizeof m.problem, format, args);
    return 1;
}

int drop_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* open_in_memory(MemoryFile& m) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, keep_error, &m);
    TIFFOpenOptionsSetWarningHandlerExtR(options, drop_warning, &m);
    TIFF* t = TIFFClientOpenExt("plix", "wm", &m, memory_read, memory_write, memory_seek, memory_close,
                                memory_size, memory_map, memory_unmap, options);
    TIFFOpenOptionsFree(options);
    return t;
}

// The tags of a bilevel Group 4 image of `rows` rows in strips of
// `strip_rows`.
bool set_bilevel(TIFF* t, const Bitmap& b, std::int32_t rows, std::int32_t strip_rows) {
    return TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(b.XPIX)) &&
           TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(rows)) &&
           TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1) && TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1) &&
           TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) &&
           TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
           TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
           TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
           TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(strip_rows));
}

struct Strip {
    std::vector<std::uint8_t> bytes;  // Group 4 code
    bool ok = false;
    char problem[200] = "";
};

// Encodes rows top .. top + count - 1 as a one-strip image of their own,
// then takes the strip's code out of the file libtiff made.
void encode_strip(const Bitmap& b, std::int32_t top, std::int32_t count, Strip& s) {
    MemoryFile m;
    TIFF* t = nullptr;
    try {
        t = open_in_memory(m);
        if (!t || !set_bilevel(t, b, count, count)) return;
        std::size_t size = row_bytes(b);
        std::vector<std::uint8_t> rows(size * static_cast<std::size_t>(count));
        for (std::int32_t r = 0; r < count; ++r) copy_picture_row(b, top + r, true, rows.data() + r * size);  // 1 is black here
        std::uint64_t* offsets = nullptr;
        std::uint64_t* counts = nullptr;
        if (TIFFWriteEncodedStrip(t, 0, rows.data(), static_cast<tmsize_t>(rows.size())) >= 0 &&
            TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &offsets) && TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts) &&
            offsets[0] + counts[0] <= m.bytes.size()) {
            s.bytes.assign(m.bytes.begin() + static_cast<std::ptrdiff_t>(offsets[0]),
                           m.bytes.begin() + static_cast<std::ptrdiff_t>(offsets[0] + counts[0]));
            s.ok = true;
        }
    } catch (const std::bad_alloc&) {
        s.ok = false;
    }
    if (t) TIFFCleanup(t);  // no directory: only the strip was wanted
    std::memcpy(s.problem, m.problem, sizeof s.problem);
}

// The whole file: the tags, then every strip's code as it is.
bool assemble(const Bitmap& b, std::int32_t strip_rows, std::vector<Strip>& strips, MemoryFile& m) {
    TIFF* t = open_in_memory(m);
    if (!t) return false;
    float dpi = static_cast<float>(b.dpi);  // a whole number: libtiff stores it as dpi / 1
    bool ok = set_bilevel(t, b, b.YPIX, strip_rows) && TIFFSetField(t, TIFFTAG_XRESOLUTION, dpi) &&
              TIFFSetField(t, TIFFTAG_YRESOLUTION, dpi) && TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    for (std::size_t i = 0; ok && i < strips.size(); ++i) {
        ok = TIFFWriteRawStrip(t, static_cast<std::uint32_t>(i), strips[i].bytes.data(),
                               static_cast<tmsize_t>(strips[i].bytes.size())) >= 0;
        std::vector<std::uint8_t>().swap(strips[i].bytes);  // the file holds it now
    }
    ok = ok && TIFFWriteDirectory(t);
    TIFFClose(t);
    return ok;
}

}  // namespace

bool tiff_emit(const Bitmap& b, ByteSink& sink) {
    std::int32_t strip_rows = rows_per_part(b, STRIP_BYTES);
    std::size_t count = (static_cast<std::size_t>(b.YPIX) + strip_rows - 1) / strip_rows;
    std::vector<Strip> strips(count);
    encode_parts(count, b.threads, [&](std::size_t i) {
        std::int32_t top = static_cast<std::int32_t>(i) * strip_rows;
        encode_strip(b, top, std::min(strip_rows, b.YPIX - top), strips[i]);
    });
    for (const Strip& s : strips)
        if (!s.ok) return s.problem[0] ? sink_refuse(sink, s.problem) : sink_fail(sink, ENOMEM);
    MemoryFile file;
    if (!assemble(b, strip_rows, strips, file))
        return file.problem[0] ? sink_refuse(sink, file.problem) : sink_fail(sink, ENOMEM);
    return sink_write(sink, file.bytes.data(), file.bytes.size());
}

}  // namespace plix
