// Shared helpers: run a drawing in memory, build record lines, read pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/state.hpp"
#include "raster/canvas.hpp"

namespace plix::test {

struct RunOutput {
    std::string path;  // as diagnostics name the drawing
    std::string out;  // standard output
    std::string err;  // diagnostics
    DrawState st;
    bool read_ok = true;
};

// Runs a drawing text through the reader and the handlers, without files;
// with `plain`, every figure is drawn by the plain loops; `threads` large
// figures are spread over (0: every usable CPU).
RunOutput run_text(std::string_view text, const std::string& path = "test.txt",
                   bool plain = false, int threads = 0);

// Runs more of the drawing on the same state.
void run_more(RunOutput& r, std::string_view text);

// Standard output without the echo lines: what the commands printed.
std::string printed(const std::string& out);

// The warnings of a run that tell what was misread: those with a column,
// and those about a line whose fields are not in their columns.
std::string misread_warnings(const std::string& err);

// One record line of exactly 61 characters, every field in its columns; a
// real too large for three decimals in nine columns gets fewer.
std::string rec(const char* code, int i1, int i2, int i3, int i4, double r1 = 0, double r2 = 0,
                double r3 = 0, char col = ' ', double r4 = 0);

// "B 254" and "F 100 x 50": rate 10 on a 1056 x 540 canvas.
std::string rate10();

using Pixels = std::vector<std::pair<int, int>>;

// A white canvas of DX bytes by DY rows.
std::vector<std::uint8_t> white(int DX, int DY);

bool is_black(const std::uint8_t* canvas, int DX, int x, int y);

// Calls draw(colour), the colour a test chose (white or black) as a
// std::integral_constant, so that the drawing functions of that colour
// can be named: decltype(colour)::value.
template <class Draw>
void in_colour(bool white, Draw draw) {
    if (white)
        draw(std::integral_constant<Colour, Colour::white>{});
    else
        draw(std::integral_constant<Colour, Colour::black>{});
}

// Every black pixel, ordered by row and then column.
Pixels black_pixels(const std::uint8_t* canvas, int DX, int DY);

// Every black pixel of a run's canvas.
Pixels black_pixels(const RunOutput& r);

// The pixels of the rectangle, ordered as black_pixels orders them.
Pixels rect(int x0, int x1, int y0, int y1);

// The order black_pixels keeps: by row, then by column.
bool row_order(std::pair<int, int> p, std::pair<int, int> q);

// The pixels of both sets, in that order.
Pixels united(Pixels a, const Pixels& b);

// Files for tests that need them, removed with their directory at exit.
std::string temp_dir();
// An empty directory of that name in temp_dir(), made afresh.
std::string fresh_dir(const std::string& name);
void write_file(const std::string& path, std::string_view content);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// The files of a folder that are inputs (every regular file but a README),
// sorted.
std::vector<std::filesystem::path> input_files(const std::filesystem::path& dir);

// What a shell command prints on standard output (a script that writes a drawing).
std::string command_output(const std::string& command);

}  // namespace plix::test
