#include "driver/run.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "figures/figures.hpp"
#include "figures/jobs.hpp"
#include "raster/bmp.hpp"

namespace plix {

namespace {

constexpr char CTRL_Z = 26;       // ends the input, as text mode has always done
constexpr std::size_t KEPT = 78;  // nothing from this position on is ever decoded

std::size_t input_read(TextInput& in, char* block, std::size_t cap) {
    if (!in.file) {
        std::size_t n = std::min(cap, in.text.size() - in.pos);
        if (n > 0) std::memcpy(block, in.text.data() + in.pos, n);  // an empty text may have no data
        in.pos += n;
        return n;
    }
    std::size_t n = std::fread(block, 1, cap, in.file);
    if (n < cap && std::ferror(in.file)) in.error = errno ? errno : EIO;
    return n;
}

std::string printable_code(const DrawingRecord& rec) {
    std::string shown;
    for (char c : rec.code) {
        if (c >= ' ' && c <= '~') {
            shown += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            shown += hex;
        }
    }
    return shown;
}

void run_command(const DrawingRecord& rec, DrawState& st, Console& con) {
    switch (command_of(rec)) {
        case Command::B: return handle_b(rec, st, con);
        case Command::G: return handle_g(rec, st, con);
        case Command::PX: return handle_px(rec, st, con);
        case Command::PR: return handle_pr(rec, st, con);
        case Command::LI: return handle_li(rec, st, con);
        case Command::J: return handle_j(rec, st, con);
        case Command::CL: return handle_cl(rec, st, con);
        case Command::CZ: return handle_cz(rec, st, con);
        case Command::RA: return handle_ra(rec, st, con);
        case Command::RS: return handle_rs(rec, st, con);
        case Command::F: return handle_f(rec, st, con);
        case Command::none:
            con_warn(con, "record ignored: no command has the code \"" + printable_code(rec) + "\"");
            return;
    }
}

// " %c%c%c%c i1=%d i2=%d i3=%d i4=%d r1=%7.3f r2=%7.3f r3=%7.3f r4=%7.3f col=%c \n"
void print_echo(Console& con, const DrawingRecord& rec) {
    using namespace std::string_view_literals;
    con_text(con, " "sv);
    con_text(con, std::string_view(rec.code, sizeof rec.code));
    const std::int32_t ints[] = {rec.i1, rec.i2, rec.i3, rec.i4};
    constexpr std::string_view int_names[] = {" i1="sv, " i2="sv, " i3="sv, " i4="sv};
    for (int i = 0; i < 4; ++i) {
        con_text(con, int_names[i]);
        con_int(con, ints[i]);
    }
    const double reals[] = {rec.r1, rec.r2, rec.r3, rec.r4};
    constexpr std::string_view real_names[] = {" r1="sv, " r2="sv, " r3="sv, " r4="sv};
    for (int i = 0; i < 4; ++i) {
        con_text(con, real_names[i]);
        con_real(con, reals[i], 7, 3);
    }
    con_text(con, " col="sv);
    con_text(con, std::string_view(&rec.col, 1));
    con_text(con, " \n"sv);
}

// A complete line: runs it when it is a record. Returns false at a stop line.
bool end_line(std::string_view line, std::size_t length, DrawState& st, Console& con) {
    if (line[0] == '.') return false;
    if (length > RECORD_MIN_LENGTH) {
        DrawingRecord rec = decode_record(line);
        print_echo(con, rec);
        run_command(rec, st, con);
    }
    return true;
}

// The end of the input: the canvas is complete once the figures still
// waiting are drawn.
bool finish_reading(DrawState& st, bool read_ok) {
    flush_figures(st);
    return read_ok;
}

bool is_same_file(const std::string& name, const struct stat& drawing) {
    struct stat target;
    return ::stat(name.c_str(), &target) == 0 && target.st_dev == drawing.st_dev &&
           target.st_ino == drawing.st_ino;
}

// The four size lines, then the file; WRITE ERR when it cannot be written.
bool write_bitmap(const Canvas& c, const std::string& name1, const struct stat& drawing,
                  Console& con) {
    con_print(con, "  szx=%d       \n", c.DX);
    con_print(con, "  szy=%d       \n", c.DY);
    con_print(con, "  XPIX=%d      \n", c.XPIX);
    con_print(con, "  YPIX=%d      \n", c.YPIX);
    bool ok = false;
    if (is_same_file(name1, drawing)) {
        con_error(con, "bitmap not written: " + name1 + " is the drawing file itself");
    } else if (bmp_write(c.bytes.data(), c.DX, c.DY, c.XPIX, c.YPIX, name1)) {
        ok = true;
    } else {
        con_error(con, "bitmap not written to " + name1 + ": " + std::strerror(errno));
    }
    if (!ok) con_print(con, "--- filename:%s WRITE ERR ---\n", name1.c_str());
    return ok;
}

// A line read so far: its first KEPT characters, and its length.
struct LineSoFar {
    char text[KEPT];
    std::size_t kept = 0, length = 0;
};

// Adds characters that hold no carriage return and no Ctrl-Z.
void add_plain(LineSoFar& line, const char* chars, std::size_t n) {
    std::size_t take = std::min(n, KEPT - line.kept);
    std::memcpy(line.text + line.kept, chars, take);
    line.kept += take;
    line.length += n;
}

// Adds characters one by one, leaving out carriage returns; false at a
// Ctrl-Z, which ends the input.
bool add_each(LineSoFar& line, const char* chars, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (chars[i] == '\r') continue;
        if (chars[i] == CTRL_Z) return false;
        add_plain(line, chars + i, 1);
    }
    return true;
}

}  // namespace

bool read_drawing(TextInput& in, DrawState& st, Console& con) {
    char block[1 << 16];
    LineSoFar line;
    long line_no = 1;
    for (;;) {
        std::size_t n = input_read(in, block, sizeof block);
        if (n == 0) break;
        for (std::size_t i = 0; i < n;) {
            // Up to the next newline, in one piece unless it holds a carriage
            // return or a Ctrl-Z.
            const char* start = block + i;
            const auto* newline = static_cast<const char*>(std::memchr(start, '\n', n - i));
            std::size_t size = newline ? static_cast<std::size_t>(newline - start) + 1 : n - i;
            i += size;
            if (!std::memchr(start, '\r', size) && !std::memchr(start, CTRL_Z, size))
                add_plain(line, start, size);
            else if (!add_each(line, start, size))
                return finish_reading(st, true);
            if (!newline) continue;
            con.line = line_no++;
            if (!end_line(std::string_view(line.text, line.kept), line.length, st, con))
                return finish_reading(st, true);
            line = LineSoFar{};
        }
    }
    if (in.error) con.line = line_no;
    return finish_reading(st, in.error == 0);
}

std::string output_name(const std::string& path) {
    std::string name = path.substr(0, path.find('.')) + ".bmp";
    return name == path ? path + ".bmp" : name;
}

int run_file(const char* path, std::ostream& out, std::ostream& err) {
    Console con{out, err, path ? path : "(null)", 0, {}};
    std::FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file) {
        con_print(con, "--- filename:%s OPEN ERR ---", con.path.c_str());
        con_flush(con);
        return 1;
    }
    struct stat drawing {};
    ::fstat(fileno(file), &drawing);
    DrawState st = new_draw_state();
    TextInput in;
    in.file = file;
    bool read_ok = read_drawing(in, st, con);
    if (!read_ok)
        con_error(con, std::string("read failed: ") + std::strerror(in.error) +
                           "; the rest of the file is ignored");
    std::string name1 = output_name(con.path);
    con_print(con, "  name1=%s \n", name1.c_str());
    std::fclose(file);
    con.line = 0;
    bool write_ok = st.stage != 2 || write_bitmap(st.canvas, name1, drawing, con);
    st.canvas = Canvas{};
    con_print(con, "  -----  END  ------- \n");
    con_flush(con);
    return read_ok && write_ok ? 0 : 1;
}

}  // namespace plix
