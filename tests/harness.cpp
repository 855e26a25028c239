/*
 * Helpers the tests share: they run drawing text through the reader and capture its console
 * output, build fixed-column records and expected pixels, and handle scratch files and commands. A
 * run begins with run_text and may go on with run_more, which draws into the same state. The pixel
 * lists made here run by y and then by x, so two of them can be compared element by element.
 */
#include "harness.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/reader.hpp"
#include "driver/run.hpp"

namespace plix::test {

RunOutput run_text(std::string_view text, const std::string& path, bool plain, int threads) {
    RunOutput r;
    r.path = path;
    r.st = new_draw_state();
    r.st.engine.options.plain_loops = plain;
    r.st.engine.options.threads = threads;
    run_more(r, text);
    return r;
}

// The text carries on from the state r already holds. Output is appended to that of earlier calls,
// while read_ok tells of the latest text only.
void run_more(RunOutput& r, std::string_view text) {
    std::ostringstream out, err;
    Console con{out, err, r.path, 0, {}};
    TextInput in;
    in.text = text;
    r.read_ok = read_drawing(in, r.st, con);
    // Flushed before the streams are read, so that whatever this writes is in the captured output.
    con_flush(con);
    r.out += out.str();
    r.err += err.str();
}

// Drops the lines that have i1= from their seventh character on, and keeps the others with their
// line ends.
std::string printed(const std::string& out) {
    std::string kept;
    for (std::size_t at = 0; at < out.size();) {
        // A last line without a newline ends at the end of the text: for "ab\ncd" from 3, find
        // gives npos, and min(npos, 4) + 1 is 5.
        std::size_t end = std::min(out.find('\n', at), out.size() - 1) + 1;
        if (out.compare(at + 6, 3, "i1=") != 0) kept.append(out, at, end - at);
        at = end;
    }
    return kept;
}

namespace {

// A real in its nine columns: three decimals, or as many as still fit, so
// that a large value does not spill into the next field.
std::string real_field(double v) {
    char text[64];
    // 123456.789 takes ten characters with three decimals, so it becomes 123456.79. With no
    // decimals left to drop, the text is returned even if it is wider than nine.
    for (int decimals = 3;; --decimals) {
        int n = std::snprintf(text, sizeof text, "%9.*f", decimals, v);
        if (n <= 9 || decimals == 0) return text;
    }
}

}  // namespace

std::string misread_warnings(const std::string& err) {
    std::string kept;
    for (std::size_t at = 0; at < err.size();) {
        std::size_t end = err.find('\n', at);
        end = end == std::string::npos ? err.size() : end + 1;
        std::string line = err.substr(at, end - at);
        std::size_t colon = line.find(": warning:");
        std::string where = line.substr(0, colon);
        // Two colons ahead of ": warning:" mean a line and a column: "f:3:7" is kept, "f:3" is
        // not. Without the npos test, where would be the whole line.
        bool has_column = colon != std::string::npos && std::count(where.begin(), where.end(), ':') >= 2;
        if (has_column || line.find("not in their columns") != std::string::npos) kept += line;
        at = end;
    }
    return kept;
}

std::string rec(const char* code, int i1, int i2, int i3, int i4, double r1, double r2,
                double r3, char col, double r4) {
    char line[256];
    // The code is padded or cut to four characters, and col lands in column 50, between the third
    // and fourth reals. The integer widths are minimums: a wider number pushes the later fields to
    // the right.
    std::snprintf(line, sizeof line, "%-4.4s%4d %3d %3d %2d %s %s %s%c%s  \n", code, i1, i2, i3, i4,
                  real_field(r1).c_str(), real_field(r2).c_str(), real_field(r3).c_str(), col,
                  real_field(r4).c_str());
    return line;
}

std::string rate10() { return rec("B", 254, 0, 0, 0) + rec("F", 0, 0, 0, 0, 100, 50); }

std::vector<std::uint8_t> white(int DX, int DY) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(DX) * DY, 0xFF);
}

bool is_black(const std::uint8_t* canvas, int DX, int x, int y) {
    // The high bit is the leftmost pixel and a 0 bit is black: x = 10 tests byte 1 with 0x80 >> 2
    // = 0x20.
    return !(canvas[static_cast<std::size_t>(y) * DX + x / 8] & (0x80 >> (x % 8)));
}

Pixels black_pixels(const std::uint8_t* canvas, int DX, int DY) {
    Pixels found;
    for (int y = 0; y < DY; ++y)
        for (int x = 0; x < 8 * DX; ++x)
            if (is_black(canvas, DX, x, y)) found.emplace_back(x, y);
    return found;
}

Pixels black_pixels(const RunOutput& r) {
    return black_pixels(r.st.engine.canvas.bytes.data(), r.st.engine.canvas.DX, r.st.engine.canvas.DY);
}

// Both ends are included: rect(2, 3, 5, 5) is the two pixels (2, 5) and (3, 5).
Pixels rect(int x0, int x1, int y0, int y1) {
    Pixels p;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) p.emplace_back(x, y);
    return p;
}

bool row_order(std::pair<int, int> p, std::pair<int, int> q) {
    return std::make_pair(p.second, p.first) < std::make_pair(q.second, q.first);
}

Pixels united(Pixels a, const Pixels& b) {
    a.insert(a.end(), b.begin(), b.end());
    // unique drops only equal neighbours, so the sort has to come first.
    std::sort(a.begin(), a.end(), row_order);
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

std::string temp_dir() {
    // A plain array outlives every static string, so the exit hook may read it.
    static char dir[] = "/tmp/plix-test-XXXXXX";
    // Runs once, on the first call: mkdtemp writes the final name into dir, and later calls return
    // that same directory.
    static const bool made = [] {
        if (!::mkdtemp(dir)) return false;
        std::atexit([] { std::filesystem::remove_all(dir); });
        return true;
    }();
    return made ? dir : "";
}

// Asking again for a name empties the directory handed out under it before.
std::string fresh_dir(const std::string& name) {
    std::string dir = temp_dir() + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void write_file(const std::string& path, std::string_view content) {
    // The stream is a temporary, so the file is flushed and closed by the end of this statement.
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, just as an empty file does.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<std::filesystem::path> input_files(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    // With an error code, a directory that cannot be opened yields no entries instead of throwing.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().filename().string().rfind("README", 0) != 0) found.push_back(e.path());
    // A directory is listed in no particular order; sorting makes the sequence repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

// Only standard output is collected. The exit status is dropped, and a failed popen gives an empty
// string.
std::string command_output(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char block[4096];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, p)) > 0;) out.append(block, n);
        ::pclose(p);
    }
    return out;
}

bool file_exists(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a dangling link counts as absent; a directory counts as
    // present.
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace plix::test
