// A finished canvas as an image file: BMP, PNG, TIFF or PBM, every format
// with exactly the canvas's pixels and size, black and white as in the BMP.
// Each goes through one emitter into a sink, so the bytes in a file, on
// standard output and in memory (tests, the fuzzer) are the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "writers/bitmap.hpp"
#include "writers/durable.hpp"
#include "writers/sink.hpp"

namespace plix {

enum class Format { bmp, png, tiff, pbm };

// The format with this name ("bmp", "png", "tiff", "pbm"), and the one a
// file name's extension names (.bmp, .png, .tif, .tiff, .pbm), in either
// case. False when there is none.
bool format_named(std::string_view name, Format& format);
bool format_of_file(std::string_view path, Format& format);

// The extension a derived name takes: ".bmp", ".png", ".tif", ".pbm".
const char* format_extension(Format format);

// The image into the sink; false when it fails (sink_failure says why).
bool image_emit(Format format, const Bitmap& b, ByteSink& sink);

// The image as bytes in memory.
std::vector<std::uint8_t> image_bytes(Format format, const Bitmap& b);

// Writes the image to `path`, whole or not at all (durable.hpp), or to the
// open descriptor `fd` (standard output). False, with `why` set, on failure.
// A file in place whose name may not survive a crash is Commit::unsynced,
// with `why` set too.
Commit image_write_file(Format format, const Bitmap& b, const std::string& path, std::string& why);
bool image_write_fd(Format format, const Bitmap& b, int fd, std::string& why);

}  // namespace plix
