#include "driver/run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "driver/reader.hpp"
#include "writers/bmp.hpp"

namespace plix {

namespace {

bool is_same_file(const std::string& name, const struct stat& drawing) {
    struct stat target;
    return ::stat(name.c_str(), &target) == 0 && target.st_dev == drawing.st_dev &&
           target.st_ino == drawing.st_ino;
}

// "  szx=%d       \n" and the other three: the canvas the bitmap holds.
void print_sizes(const Canvas& c, Console& con) {
    con_print(con, "  szx=%d       \n", c.DX);
    con_print(con, "  szy=%d       \n", c.DY);
    con_print(con, "  XPIX=%d      \n", c.XPIX);
    con_print(con, "  YPIX=%d      \n", c.YPIX);
}

// The file, or WRITE ERR when it cannot be written.
bool write_bitmap(const Canvas& c, const std::string& name1, const struct stat& drawing, Console& con) {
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

// The end of the run, after the reading; whether the bitmap is written. A
// run without one fails: an older file of that name, left as it is, must
// not pass for this run's. A drawing not read whole is not drawn whole: its
// bitmap would replace a good one with a part.
bool finish_run(const DrawState& st, bool read_whole, const struct stat& drawing, Console& con) {
    std::string name1 = output_name(con.path);
    con_print(con, "  name1=%s \n", name1.c_str());
    con.line = 0;
    if (st.stage != 2) {
        if (read_whole)
            con_error(con, st.stage == 0 ? "no bitmap written: the drawing has no B record, so no canvas"
                                         : "no bitmap written: no F made a canvas after the last B");
        return false;
    }
    print_sizes(st.engine.canvas, con);
    return read_whole && write_bitmap(st.engine.canvas, name1, drawing, con);
}

// Reading, the name line, the bitmap and the END line.
int read_and_write(int fd, const struct stat& drawing, DrawState& st, Console& con) {
    TextInput in;
    in.fd = fd;
    bool read_whole = read_drawing(in, st, con);
    if (!read_whole)
        con_error(con, std::string("read failed: ") + std::strerror(in.error) +
                           "; the drawing is not read whole, so no bitmap is written");
    bool written = finish_run(st, read_whole, drawing, con);
    st.engine.canvas = Canvas{};
    con_print(con, "  -----  END  ------- \n");
    con_flush(con);
    return written ? 0 : 1;
}

}  // namespace

std::string output_name(const std::string& path) {
    std::string name = path.substr(0, path.find('.')) + ".bmp";
    return name == path ? path + ".bmp" : name;
}

namespace {

int run_console(const char* path, Console& con) {
    int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        int error = errno;
        con_print(con, "--- filename:%s OPEN ERR ---", con.path.c_str());
        con_flush(con);
        if (path) tool_error(con.err, "cannot open '" + con.path + "': " + std::strerror(error));
        return 1;
    }
    struct stat drawing {};
    ::fstat(fd, &drawing);
    DrawState st = new_draw_state();
    int status;
    try {
        status = read_and_write(fd, drawing, st, con);
    } catch (const std::bad_alloc&) {
        // Wherever memory ran out, the run ends there, without a bitmap.
        drop_figures(st.engine);
        con_error(con, "out of memory: the run ends here and no bitmap is written");
        status = 1;
    }
    ::close(fd);
    return status;
}

}  // namespace

int run_file(const char* path, std::ostream& out, std::ostream& err) {
    try {
        Console con{out, err, path ? path : "(null)", 0, {}};
        con.out_failed = !out.good();  // told already, by an earlier run
        int status = run_console(path, con);
        return con.out_failed ? 1 : status;
    } catch (const std::bad_alloc&) {
        tool_error(err, "out of memory");  // before the drawing was opened
        return 1;
    }
}

}  // namespace plix
