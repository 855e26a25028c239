#include "writers/tiff.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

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

using ReadWrite = tmsize_t (*)(thandle_t, void*, tmsize_t);
using Seek = toff_t (*)(thandle_t, toff_t, int);
using Size = toff_t (*)(thandle_t);

// A file through the given procedures, libtiff's messages into `m`.
TIFF* open_client(thandle_t h, const char* mode, MemoryFile& m, ReadWrite read, ReadWrite write, Seek seek, Size size) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, keep_error, &m);
    TIFFOpenOptionsSetWarningHandlerExtR(options, drop_warning, &m);
    TIFF* t = TIFFClientOpenExt("plix", mode, h, read, write, seek, memory_close, size, memory_map, memory_unmap,
                                options);
    TIFFOpenOptionsFree(options);
    return t;
}

TIFF* open_in_memory(MemoryFile& m, const char* mode) {
    return open_client(&m, mode, m, memory_read, memory_write, memory_seek, memory_size);
}

// The file libtiff writes: straight into the sink's file where it can seek
// in it (a regular file, not opened to append), else in memory, written
// out whole at the end (a pipe, a terminal, memory).
struct OutputFile {
    ByteSink* sink = nullptr;
    bool direct = false;
    off_t base = 0;              // where the file begins in the sink's file
    std::uint64_t at = 0, size = 0;
    MemoryFile memory;           // when not direct; libtiff's messages in either case
};

OutputFile& output(thandle_t h) { return *static_cast<OutputFile*>(h); }

template <class Transfer>
tmsize_t transfer_at(OutputFile& o, tmsize_t size, Transfer transfer) {
    tmsize_t done = 0;
    while (done < size) {
        ssize_t n = transfer(done, static_cast<off_t>(o.base + static_cast<off_t>(o.at)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            sink_fail(*o.sink, errno);
            return -1;
        }
        if (n == 0) break;
        done += n;
        o.at += static_cast<std::uint64_t>(n);
    }
    o.size = std::max(o.size, o.at);
    return done;
}

tmsize_t output_read(thandle_t h, void* data, tmsize_t size) {
    OutputFile& o = output(h);
    return transfer_at(o, size, [&](tmsize_t done, off_t at) {
        return ::pread(o.sink->fd, static_cast<char*>(data) + done, static_cast<std::size_t>(size - done), at);
    });
}

tmsize_t output_write(thandle_t h, void* data, tmsize_t size) {
    OutputFile& o = output(h);
    if (sink_failed(*o.sink)) return -1;
    return transfer_at(o, size, [&](tmsize_t done, off_t at) {
        return ::pwrite(o.sink->fd, static_cast<const char*>(data) + done, static_cast<std::size_t>(size - done), at);
    });
}

toff_t output_seek(thandle_t h, toff_t offset, int whence) {
    OutputFile& o = output(h);
    std::uint64_t from = whence == SEEK_CUR ? o.at : whence == SEEK_END ? o.size : 0;
    o.at = from + offset;
    return o.at;
}

toff_t output_size(thandle_t h) { return output(h).size; }

std::uint64_t written(const OutputFile& o) { return o.direct ? o.size : o.memory.bytes.size(); }

// libtiff's message, or no memory where it gave none.
bool fail_with(ByteSink& sink, const char* problem) {
    return problem[0] ? sink_refuse(sink, problem) : sink_fail(sink, ENOMEM);
}

bool can_seek_in(const ByteSink& sink, off_t& at) {
    struct stat st {};
    if (sink.memory || ::fstat(sink.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    int flags = ::fcntl(sink.fd, F_GETFL);
    at = ::lseek(sink.fd, 0, SEEK_CUR);
    return flags >= 0 && !(flags & O_APPEND) && at >= 0;
}

void open_output_file(ByteSink& sink, OutputFile& out) {
    out.sink = &sink;
    out.direct = can_seek_in(sink, out.base);
}

TIFF* open_output(OutputFile& out, const char* mode) {
    if (!out.direct) return open_in_memory(out.memory, mode);
    return open_client(&out, mode, out.memory, output_read, output_write, output_seek, output_size);
}

// Empties the file, to begin it again.
bool restart_output(OutputFile& out) {
    out.memory.bytes.clear();
    out.memory.at = 0;
    out.memory.problem[0] = '\0';
    out.at = out.size = 0;
    if (out.direct && ::ftruncate(out.sink->fd, out.base) != 0) return sink_fail(*out.sink, errno);
    return true;
}

// The file written whole: where it was made in memory, into the sink; in
// the sink's file, the position after it.
bool finish_output(OutputFile& out) {
    if (!out.direct) return sink_write(*out.sink, out.memory.bytes.data(), out.memory.bytes.size());
    if (::lseek(out.sink->fd, out.base + static_cast<off_t>(out.size), SEEK_SET) < 0) return sink_fail(*out.sink, errno);
    return true;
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

// Encodes a part's rows as a one-strip image of their own, then takes the
// strip's code out of the file libtiff made.
void encode_strip(const Bitmap& b, const TopRows& part, Strip& s) {
    MemoryFile m;
    TIFF* t = nullptr;
    try {
        t = open_in_memory(m, "wm");
        if (!t || !set_bilevel(t, b, part.count, part.count)) return;
        std::size_t size = row_bytes(b);
        std::vector<std::uint8_t> rows(size * static_cast<std::size_t>(part.count));
        for (std::int32_t r = 0; r < part.count; ++r)
            show_row(b, row_at(part, part.first + r), true, rows.data() + r * size);  // 1 is black here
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

// The file's tags: the image's, and its resolution.
bool set_tags(TIFF* t, const Bitmap& b, std::int32_t strip_rows) {
    float dpi = static_cast<float>(b.dpi);  // a whole number: libtiff stores it as dpi / 1
    return set_bilevel(t, b, b.YPIX, strip_rows) && TIFFSetField(t, TIFFTAG_XRESOLUTION, dpi) &&
           TIFFSetField(t, TIFFTAG_YRESOLUTION, dpi) && TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
}

enum class Written { whole, failed, past_classic };

// The whole file, its strips encoded a round at a time and written as they
// come. A classic file whose offsets would pass 32 bits stops at once.
Written write_file(const Bitmap& b, bool big, std::int32_t strip_rows, OutputFile& out) {
    TIFF* t = open_output(out, big ? "w8" : "w");
    if (!t) return Written::failed;
    std::size_t count = (static_cast<std::size_t>(b.YPIX) + strip_rows - 1) / strip_rows;
    // Besides the strips, a classic file holds its header, its directory
    // and two offsets a strip: a few hundred bytes more are room enough.
    std::uint64_t room = std::uint64_t{UINT32_MAX} - 1024 - 8 * std::uint64_t{count};
    bool past_classic = false;
    std::vector<Strip> strips;
    std::size_t round = parts_per_round(b, STRIP_BYTES);
    bool ok = set_tags(t, b, strip_rows) &&
              for_each_part_round(b, strip_rows, round, *out.sink, [&](const std::vector<Part>& parts) {
                  strips.assign(parts.size(), Strip{});
                  encode_parts(parts.size(), b.threads, [&](std::size_t i) { encode_strip(b, parts[i].rows, strips[i]); });
                  for (std::size_t i = 0; i < parts.size(); ++i) {
                      const Strip& s = strips[i];
                      if (!s.ok) return fail_with(*out.sink, s.problem);
                      past_classic = !big && written(out) + s.bytes.size() > room;
                      if (past_classic ||
                          TIFFWriteRawStrip(t, static_cast<std::uint32_t>(parts[i].index),
                                            const_cast<std::uint8_t*>(s.bytes.data()),
                                            static_cast<tmsize_t>(s.bytes.size())) < 0)
                          return false;
                  }
                  return true;
              }) &&
              TIFFWriteDirectory(t);
    if (past_classic) {
        TIFFCleanup(t);
        return Written::past_classic;
    }
    TIFFClose(t);
    if (!ok && !sink_failed(*out.sink)) fail_with(*out.sink, out.memory.problem);
    return ok && !sink_failed(*out.sink) ? Written::whole : Written::failed;
}

}  // namespace

// Classic TIFF where its 32-bit offsets can hold the file, BigTIFF where
// they cannot: a file found too large for them is begun again as BigTIFF.
bool tiff_emit(const Bitmap& b, ByteSink& sink) {
    std::int32_t strip_rows = rows_per_part(b, STRIP_BYTES);
    OutputFile out;
    open_output_file(sink, out);
    Written w = write_file(b, false, strip_rows, out);
    if (w == Written::past_classic) {
        if (!restart_output(out)) return false;
        w = write_file(b, true, strip_rows, out);
    }
    return w == Written::whole && finish_output(out);
}

}  // namespace plix
