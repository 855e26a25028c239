#include "driver/run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "driver/reader.hpp"
#include "writers/image.hpp"

namespace plix {

namespace {

const char STANDARD_STREAM[] = "-";

// Whether the image would go into the drawing itself: through a link, a
// name given to -o, or standard output appended to it.
bool is_drawing(const std::string& name, bool to_stdout, const struct stat& drawing) {
    struct stat target;
    int found = to_stdout ? ::fstat(STDOUT_FILENO, &target) : ::stat(name.c_str(), &target);
    return found == 0 && target.st_dev == drawing.st_dev && target.st_ino == drawing.st_ino;
}

// "  szx=%d       \n" and the other three: the canvas the image holds.
void print_sizes(const Canvas& c, Console& con) {
    con_print(con, "  szx=%d       \n", c.DX);
    con_print(con, "  szy=%d       \n", c.DY);
    con_print(con, "  XPIX=%d      \n", c.XPIX);
    con_print(con, "  YPIX=%d      \n", c.YPIX);
}

// The earlier drawing of the run whose image `name` is, or null.
const ImageWritten* earlier_image(const std::string& name, const RunOptions& options) {
    struct stat target;
    if (!options.written || ::stat(name.c_str(), &target) != 0) return nullptr;
    for (const ImageWritten& w : *options.written)
        if (w.dev == target.st_dev && w.ino == target.st_ino) return &w;
    return nullptr;
}

// Keeps the image file for the drawings that follow; a stream it went into
// (a device, a FIFO) is no image of its own.
void remember_image(const std::string& name, const Console& con, const RunOptions& options) {
    struct stat target;
    if (options.written && ::stat(name.c_str(), &target) == 0 && S_ISREG(target.st_mode))
        options.written->push_back({target.st_dev, target.st_ino, con.path});
}

// Writes the image into its file or onto standard output; `why` says what
// went wrong.
Commit put_image(const Bitmap& b, const std::string& name1, const RunOptions& options, const Console& con,
                 std::string& why) {
    if (name1 == STANDARD_STREAM)
        return image_write_fd(options.format, b, STDOUT_FILENO, why) ? Commit::done : Commit::failed;
    Commit placed = image_write_file(options.format, b, name1, why);
    if (placed != Commit::failed) remember_image(name1, con, options);
    return placed;
}

// Why the image must not go to `name1`: into the drawing, or over the image
// of an earlier drawing of the run. Empty when it may.
std::string refusal(const std::string& name1, const std::string& target, bool to_stdout,
                    const struct stat& drawing, const RunOptions& options) {
    if (is_drawing(name1, to_stdout, drawing)) return target + " is the drawing file itself";
    const ImageWritten* earlier = to_stdout ? nullptr : earlier_image(name1, options);
    return earlier ? target + " is the image of " + earlier->drawing + ", drawn earlier in this run" : "";
}

// The image into its file or onto standard output, or WRITE ERR when it
// cannot be written. A canvas without pixels is written, as a BMP can hold
// it, but no reader takes the file: the run fails.
bool write_image(DrawState& st, const std::string& name1, const RunOptions& options,
                 const struct stat& drawing, Console& con) {
    const Canvas& c = st.engine.canvas;
    Bitmap b = canvas_bitmap(st.engine, st.dpi);
    b.invert = options.invert;
    b.mirror = options.mirror;
    b.XFRAME = c.XFRAME;
    bool to_stdout = name1 == STANDARD_STREAM;
    std::string target = to_stdout ? "standard output" : name1, why;
    std::string refused = refusal(name1, target, to_stdout, drawing, options);
    Commit placed = Commit::failed;
    if (!refused.empty())
        con_error(con, "bitmap not written: " + refused);
    else if ((placed = put_image(b, name1, options, con, why)) == Commit::failed)
        con_error(con, "bitmap not written to " + target + ": " + why);
    else if (placed == Commit::unsynced)
        con_error(con, "the bitmap is in place as " + name1 + ", but its name may not survive a crash: " + why);
    if (placed == Commit::failed) con_print(con, "--- filename:%s WRITE ERR ---\n", name1.c_str());
    bool has_pixels = c.XPIX > 0 && c.YPIX > 0;
    if (placed != Commit::failed && !has_pixels)
        con_warn(con, "the image has no pixels: " + target + " holds a canvas of " + std::to_string(c.XPIX) +
                          " x " + std::to_string(c.YPIX) + ", which image readers refuse");
    return placed == Commit::done && has_pixels;
}

// The end of the run, after the reading; whether the image is written. A
// run without one fails: an older file of that name, left as it is, must
// not pass for this run's. A drawing not read whole is not drawn whole: its
// image would replace a good one with a part.
bool finish_run(DrawState& st, bool read_whole, const std::string& path, const RunOptions& options,
                const struct stat& drawing, Console& con) {
    std::string name1 = options.output.empty() ? output_name(path, options.format) : options.output;
    con_print(con, "  name1=%s \n", name1.c_str());
    con.line = 0;
    if (st.stage != Stage::canvas) {
        if (read_whole)
            con_error(con, std::string(options.check ? "no bitmap would be written: " : "no bitmap written: ") +
                               (st.stage == Stage::nothing ? "the drawing has no B record, so no canvas" +
                                                    (st.lost_b.empty() ? "" : "; " + st.lost_b)
                                              : "no F made a canvas after the last B"));
        return false;
    }
    if (options.check) return read_whole;
    print_sizes(st.engine.canvas, con);
    return read_whole && write_image(st, name1, options, drawing, con);
}

// Reading, the name line, the image and the END line.
int read_and_write(int fd, const std::string& path, const RunOptions& options, const struct stat& drawing,
                   DrawState& st, Console& con) {
    TextInput in;
    in.fd = fd;
    bool read_whole = read_drawing(in, st, con);
    if (!read_whole)
        con_error(con, std::string("read failed: ") +
                           (in.changed ? "the drawing changed while it was read" : std::strerror(in.error)) +
                           "; the drawing is not read whole, so no bitmap is written");
    bool written = finish_run(st, read_whole, path, options, drawing, con);
    st.engine.canvas = Canvas{};
    con_print(con, "  -----  END  ------- \n");
    con_flush(con);
    return written ? 0 : 1;
}

int open_drawing(const char* path) {
    if (!path) return -1;
    return std::string(path) == STANDARD_STREAM ? STDIN_FILENO : ::open(path, O_RDONLY | O_CLOEXEC);
}

int run_console(const char* path, const RunOptions& options, Console& con) {
    int fd = open_drawing(path);
    if (fd < 0) {
        int error = errno;
        con_print(con, "--- filename:%s OPEN ERR ---%s", con.path.c_str(), options.more_follow ? "\n" : "");
        con_flush(con);
        if (path) tool_error(con.err, "cannot open '" + con.path + "': " + std::strerror(error));
        return 1;
    }
    struct stat drawing {};
    ::fstat(fd, &drawing);
    DrawState st = new_draw_state();
    st.engine.options.memory = options.memory;
    if (options.progress) st.engine.options.progress = &con.err;
    st.engine.options.draw = !options.check;
    int status;
    try {
        status = read_and_write(fd, path, options, drawing, st, con);
    } catch (const std::bad_alloc&) {
        // Wherever memory ran out, the run ends there, without an image.
        drop_figures(st.engine);
        con_error(con, "out of memory: the run ends here and no bitmap is written");
        status = 1;
    }
    if (fd != STDIN_FILENO) ::close(fd);
    return options.check && con.told > 0 ? 1 : status;
}

// As diagnostics name the drawing.
std::string drawing_name(const char* path) {
    if (!path) return "(null)";
    return std::string(path) == STANDARD_STREAM ? "(standard input)" : path;
}

}  // namespace

std::string output_name(const std::string& path, Format format) {
    std::size_t slash = path.rfind('/');
    std::size_t stop = path.find('.', slash == std::string::npos ? 0 : slash + 1);
    std::string name = path.substr(0, stop) + format_extension(format);
    return name == path ? path + format_extension(format) : name;
}

int run_file(const char* path, std::ostream& out, std::ostream& err, const RunOptions& options) {
    try {
        Console con{out, err, drawing_name(path), 0, {}};
        con.quiet = options.quiet || options.check;
        con.out_failed = !out.good();  // told already, by an earlier run
        con.diagnostics = options.diagnostics;
        con.to_terminal = options.console_on_terminal;
        int status = run_console(path, options, con);
        con_flush(con);  // the diagnostics still waiting
        return con.out_failed ? 1 : status;
    } catch (const std::bad_alloc&) {
        tool_error(err, "out of memory");  // before the drawing was opened
        return 1;
    }
}

}  // namespace plix
