/*
 * Turns a canvas into image bytes by looking its format up in one table and running that row's
 * encoder into a ByteSink. The file, descriptor and memory writers differ only in how they set up
 * the sink; they share image_emit, which checks the canvas before the encoder writes its first
 * byte. Failures are recorded in the sink and turned into text at the end. For a file,
 * durable_open comes first, then the image, then either durable_commit or durable_abandon.
 */
#include "writers/image.hpp"

#include <cerrno>
#include <cstring>
#include <new>

#include "writers/bmp.hpp"
#include "writers/durable.hpp"
#include "writers/pbm.hpp"
#include "writers/png.hpp"
#include "writers/rows.hpp"
#include "writers/tiff.hpp"

namespace plix {

namespace {

struct FormatEntry {
    Format format;
    const char* name;
    const char* extensions[2];  // the first is the one a derived name takes
    bool (*emit)(const Bitmap& b, ByteSink& sink);
};

// Names and extensions must be lower case here, since same_ignoring_case folds only its first
// argument. The first row is also what entry falls back on.
constexpr FormatEntry FORMATS[] = {
    {Format::bmp, "bmp", {".bmp", nullptr}, bmp_emit},
    {Format::png, "png", {".png", nullptr}, png_emit},
    {Format::tiff, "tiff", {".tif", ".tiff"}, tiff_emit},
    {Format::pbm, "pbm", {".pbm", nullptr}, pbm_emit},
};

const FormatEntry& entry(Format format) {
    for (const FormatEntry& e : FORMATS)
        if (e.format == format) return e;
    return FORMATS[0];
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// Only the BMP is defined for a canvas without pixels (the header alone);
// and every format reads whole rows of the canvas, as the BMP does to
// mirror or invert them.
bool fits_format(Format format, const Bitmap& b, ByteSink& sink) {
    // Widened to 64 bits so that the product cannot overflow. With DX 4 a row holds 32 pixels, so
    // an XPIX of 33 fails.
    bool whole_rows = std::int64_t{b.DX} * 8 >= b.XPIX && b.DY >= b.YPIX;
    // An untransformed BMP passes even without whole rows; once mirrored or inverted it needs them
    // like the rest.
    if (format == Format::bmp && (whole_rows || !transformed(b))) return true;
    if (b.XPIX <= 0 || b.YPIX <= 0) return sink_refuse(sink, "the canvas has no pixels, and only a BMP can hold that");
    if (!whole_rows) return sink_refuse(sink, "the canvas is smaller than its size");
    return true;
}

}  // namespace

bool format_named(std::string_view name, Format& format) {
    for (const FormatEntry& e : FORMATS)
        if (same_ignoring_case(name, e.name)) {
            format = e.format;
            return true;
        }
    return false;
}

bool format_of_file(std::string_view path, Format& format) {
    std::size_t stop = path.rfind('.');
    // The last dot must come after the last slash: "out.d/page" has no extension, while "a.b.TIF"
    // gives ".TIF".
    if (stop == std::string_view::npos || path.find('/', stop) != std::string_view::npos) return false;
    for (const FormatEntry& e : FORMATS)
        for (const char* extension : e.extensions)
            if (extension && same_ignoring_case(path.substr(stop), extension)) {
                format = e.format;
                return true;
            }
    return false;
}

const char* format_extension(Format format) { return entry(format).extensions[0]; }

bool image_emit(Format format, const Bitmap& b, ByteSink& sink) {
    if (!fits_format(format, b, sink)) return false;
    try {
        // A sink that has failed overrides an encoder that returned true.
        return entry(format).emit(b, sink) && !sink_failed(sink);
    } catch (const std::bad_alloc&) {
        return sink_fail(sink, ENOMEM);  // the encoders' working memory
    }
}

// A canvas that fits_format refuses gives an empty vector.
std::vector<std::uint8_t> image_bytes(Format format, const Bitmap& b) {
    std::vector<std::uint8_t> out;
    ByteSink sink;
    sink.memory = &out;
    image_emit(format, b, sink);
    return out;
}

Commit image_write_file(Format format, const Bitmap& b, const std::string& path, std::string& why) {
    DurableFile file;
    if (!durable_open(path, file)) {
        why = std::strerror(errno);
        if (file.target != path) why += " (at " + file.target + ", where the link leads)";
        return Commit::failed;
    }
    ByteSink sink;
    sink.fd = file.fd;
    if (!image_emit(format, b, sink)) {
        why = sink_failure(sink);
        durable_abandon(file);
        return Commit::failed;
    }
    Commit placed = durable_commit(file);
    // errno is read straight after the commit, before another call can change it; it explains both
    // failed and unsynced.
    if (placed != Commit::done) why = std::strerror(errno);
    return placed;
}

bool image_write_fd(Format format, const Bitmap& b, int fd, std::string& why) {
    ByteSink sink;
    sink.fd = fd;
    if (image_emit(format, b, sink)) return true;
    why = sink_failure(sink);
    return false;
}

}  // namespace plix
