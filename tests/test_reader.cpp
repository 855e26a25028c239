// How the reader cuts the drawing into lines and which lines are records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "driver/lines.hpp"
#include "driver/reader.hpp"
#include "harness.hpp"

namespace plix {
namespace {

using test::rec;
using test::run_text;

// A point record, 61 characters and its newline, and what it prints.
const std::string A = rec("PX", 1, -1, 0, 0, 1, 2);
const std::string A_OUT =
    " PX   i1=1 i2=-1 i3=0 i4=0 r1=  1.000 r2=  2.000 r3=  0.000 r4=  0.000 col=  \n"
    "  PX=1.000000, PY=2.000000 \n";
const std::string B = rec("PX", 2, -1, 0, 0, 3, 4);
const std::string B_OUT =
    " PX   i1=2 i2=-1 i3=0 i4=0 r1=  3.000 r2=  4.000 r3=  0.000 r4=  0.000 col=  \n"
    "  PX=3.000000, PY=4.000000 \n";

std::string without_newline(const std::string& line) { return line.substr(0, line.size() - 1); }

struct ReaderCase {
    const char* what;
    std::string text;
    std::string out;
};

TEST(Reader, JudgesEachLineByItsOwnLength) {
    const std::string a60 = A.substr(0, 60) + "\n";
    const std::string short40(40, 'x');
    const ReaderCase cases[] = {
        {"empty drawing", "", ""},
        {"61 characters are a record", A, A_OUT},
        {"60 characters are skipped", a60, ""},
        {"CR LF counts as a newline", without_newline(A) + "\r\n", A_OUT},
        {"a CR inside a line does not count", a60.substr(0, 30) + "\r" + a60.substr(30), ""},
        {"a CR inside a line shifts the columns", "P\rX" + A.substr(2), A_OUT},
        {"runs of short lines", short40 + "\n" + short40 + "\n\n" + short40 + "\n" + A, A_OUT},
        {"a long line is a record", without_newline(A) + std::string(250, '7') + "\n" + B,
         A_OUT + B_OUT},
        {"a last line without newline is dropped", A + without_newline(B), A_OUT},
        {"Ctrl-Z ends the input and drops its line",
         A + B.substr(0, 30) + "\x1A" + B.substr(30) + B, A_OUT},
        {"a lone full stop stops", A + ".\n" + B, A_OUT},
        {"a record across the end of a 64 KiB read", std::string(65536 - 30, '\n') + A, A_OUT},
        {"a CR across the end of a 64 KiB read",
         std::string(65536 - 30, '\n') + A.substr(0, 30) + "\r" + A.substr(30), A_OUT},
        {"a stop line without newline stops", A + ".", A_OUT},
        {"a long stop line is not decoded", "." + A.substr(1) + B, ""},
    };
    for (const ReaderCase& c : cases) {
        auto r = run_text(c.text);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_TRUE(r.read_ok) << c.what;
    }
}

TEST(Reader, KeepsNulCharacters) {
    std::string line = A;
    line[2] = '\0';       // in the code: echoed as it stands
    line[23] = '\0';      // in r1 ("    1.000"): ends the field's text
    auto r = run_text(line);
    std::string echo = std::string(" PX") + '\0' +
                       "  i1=1 i2=-1 i3=0 i4=0 r1=  0.000 r2=  2.000 r3=  0.000 r4=  0.000 "
                       "col=  \n"
                       "  PX=0.000000, PY=2.000000 \n";
    EXPECT_EQ(r.out, echo);
}

// The reader keeps the first 200 characters of a line: a T record's text
// ends at column 200; the fields, which end at column 59, read as before.
TEST(Reader, KeepsATextUpToColumn200) {
    std::string tx = test::rate10() + rec("TX", 0, 0, 0, 3, 2);
    tx.pop_back();
    std::string text;
    for (int col = 62; col <= 250; ++col) text += static_cast<char>('A' + col % 26);
    auto r = run_text(tx + text + "\n");
    std::string shown = test::printed(r.out);
    EXPECT_EQ(shown.substr(shown.find("  text=")), "  text=" + text.substr(0, 200 - 61) + " \n");
    std::string px = A;
    px.insert(60, std::string(200, '7'));  // from column 61 on: the point is the same
    EXPECT_EQ(run_text(px).out, A_OUT);
}

TEST(Reader, WarningsNameTheRecordsLine) {
    auto r = run_text("short\r\n\n" + rec("XY", 0, 0, 0, 0) + A + rec("ZZ", 0, 0, 0, 0),
                      "drawing.txt");
    EXPECT_EQ(r.err,
              "drawing.txt:3: warning: record ignored: no command has the code \"XY  \"\n"
              "drawing.txt:5: warning: record ignored: no command has the code \"ZZ  \"\n");
}

// What a reading printed, on both channels, and drew.
struct Reading {
    std::string out, err;
    CanvasBytes canvas;
    bool whole;
};

// The drawing read from `in` on `threads`, its lines prepared in blocks of
// `block_lines`, the console as given.
Reading read_with(TextInput in, int threads, std::size_t block_lines, Diagnostics diagnostics = Diagnostics::in_blocks,
                  bool to_terminal = false) {
    std::ostringstream out, err;
    Console con{out, err, "d.txt", 0, {}};
    con.diagnostics = diagnostics;
    con.to_terminal = to_terminal;
    DrawState st = new_draw_state();
    st.engine.options.threads = threads;
    bool whole = read_drawing(in, st, con, block_lines);
    con_flush(con);
    return {out.str(), err.str(), st.engine.canvas.bytes, whole};
}

Reading read_text(const std::string& text, int threads, std::size_t block_lines,
                  Diagnostics diagnostics = Diagnostics::in_blocks, bool to_terminal = false) {
    TextInput in;
    in.text = text;
    return read_with(in, threads, block_lines, diagnostics, to_terminal);
}

void expect_same_reading(const Reading& a, const Reading& b, const std::string& what) {
    EXPECT_EQ(a.out, b.out) << what;
    EXPECT_EQ(a.err, b.err) << what;
    EXPECT_TRUE(a.canvas == b.canvas) << what;
    EXPECT_EQ(a.whole, b.whole) << what;
}

// A drawing of many lines, each kind of line and warning among them: points
// relative to the one before (the state a line's run takes from the lines
// before it), lines between them, misread fields, short and loose lines,
// unknown codes, control characters, a CR LF, a line longer than what is
// kept, comments.
std::string busy_drawing(int lines) {
    std::string text = test::rate10();
    for (int i = 0; i < lines; ++i) {
        int p = 1 + i % 900;
        switch (i % 12) {
            case 0: text += rec("PX", p, -1, 0, 0, 10 + i % 80, 5 + i % 40); break;
            case 1: text += rec("PR", p, p - 1, 0, 0, 3, i * 7 % 360); break;
            case 2: text += rec("LI", 0, p - 2, p - 1, i % 5); break;
            case 3: text += "a comment\n"; break;
            case 4: text += rec("PX", p, -1, 0, 0, 1, 2).replace(25, 1, ","); break;  // misread r1
            case 5: text += rec("XY", 0, 0, 0, 0); break;                              // no command
            case 6: text += rec("LI", 0, 1, 2, 3).substr(0, 40) + "\n"; break;          // too short
            case 7: text += "LI 0 1 2 3\n"; break;                                    // loose
            case 8: text += "LI\t0 1 2 3\n"; break;                                  // loose, a tab
            case 9: text += std::string("P\x01") + rec("PX", p, -1, 0, 0, 4, 4).substr(2); break;
            case 10: text += rec("PX", p, -1, 0, 0, 5, 6).insert(61, std::string(300, 'x')); break;
            default: text += rec("PR", p, p - 1, 0, 0, 2, 45).insert(60, "\r"); break;
        }
    }
    return text;
}

// Lines prepared ahead on threads, in blocks of any size, give every byte
// of both channels and every pixel that preparing each line as it runs
// gives, however the input ends, and under every way the console goes out.
TEST(Reader, ReadingInParallelChangesNoByte) {
    const std::string busy = busy_drawing(3000);
    const std::string line = rec("PX", 1, -1, 0, 0, 1, 2);
    struct Ending {
        const char* what;
        std::string text;
    };
    const Ending endings[] = {
        {"the end of the input", busy},
        {"a stop line", busy.substr(0, busy.size() / 2) + ".\n" + busy},
        {"a Ctrl-Z", busy.substr(0, busy.size() / 3) + "LI  \x1A" + busy},
        {"a line without its newline", busy + line.substr(0, 50)},
    };
    for (const Ending& e : endings) {
        Reading alone = read_text(e.text, 1, BLOCK_LINES);
        for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{7}, BLOCK_LINES})
            expect_same_reading(read_text(e.text, 4, block), alone,
                                std::string(e.what) + ", blocks of " + std::to_string(block));
    }
    for (Diagnostics d : {Diagnostics::with_lines, Diagnostics::at_once})
        for (bool terminal : {false, true})
            expect_same_reading(read_text(busy, 3, 5, d, terminal), read_text(busy, 1, BLOCK_LINES, d, terminal),
                                "diagnostics " + std::to_string(static_cast<int>(d)) +
                                    (terminal ? ", a terminal" : ""));
}

// From a pipe, whose reads return what has been written, the lines read
// run before more are waited for, and the run is the same as from memory.
TEST(Reader, ReadsAPipeAsItsTextInMemory) {
    const std::string busy = busy_drawing(2000);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
        for (std::size_t at = 0; at < busy.size(); at += 1000) {  // in pieces, as a program writes
            std::size_t n = std::min<std::size_t>(1000, busy.size() - at);
            if (::write(ends[1], busy.data() + at, n) != static_cast<ssize_t>(n)) break;
        }
        ::close(ends[1]);
    });
    TextInput in;
    in.fd = ends[0];
    Reading piped = read_with(in, 4, 16);
    writer.join();
    ::close(ends[0]);
    expect_same_reading(piped, read_text(busy, 1, BLOCK_LINES), "from a pipe");
}

// From a regular file the lines are read again where they lie, by the
// thread that prepares them: the run is the same as from memory, and it
// starts where the file stood when it was handed over, not at its start.
TEST(Reader, ReadsAFileFromWhereItStands) {
    const std::string busy = busy_drawing(2000);
    const std::string skipped = "lines read before plix was started\n";
    std::string path = test::fresh_dir("reader-file") + "/d.txt";
    test::write_file(path, skipped + busy);
    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, static_cast<off_t>(skipped.size()), SEEK_SET), static_cast<off_t>(skipped.size()));
    TextInput in;
    in.fd = fd;
    Reading from_file = read_with(in, 4, 16);
    ::close(fd);
    expect_same_reading(from_file, read_text(busy, 1, BLOCK_LINES), "from a file");
}

// A block's span read again gives its lines, or says that it could not:
// the characters there changed, or the read failed.
TEST(Reader, ASpanReadAgainGivesTheLinesFirstCutThere) {
    const std::string text = A + "a comment\n" + B + A;
    TextInput first;
    first.text = text;
    Splitter sp(first, CHUNK);
    LineBlock found;
    fill_block(sp, found, 3);
    ASSERT_EQ(found.lines.size(), 3u);
    LineBlock b;
    b.to_cut = true;
    b.first_line = 1;
    b.span = {0, cut_to(sp), 3, false};
    struct Again {
        const char* what;
        std::string text;
        int fd;
        bool same;
        int error;
    };
    std::string longer = text;
    longer.insert(A.size(), "x");  // the second line a character longer
    const Again cases[] = {
        {"the same characters", text, -1, true, 0},
        {"a line longer", longer, -1, false, 0},
        {"a stop line before the span's end", A + ".\n" + text, -1, false, 0},
        {"a file that cannot be read", "", 1 << 20, false, EBADF},
    };
    for (const Again& c : cases) {
        TextInput again;
        again.fd = c.fd;
        again.text = c.text;
        EXPECT_EQ(cut_again(again, b), c.same) << c.what;
        EXPECT_EQ(b.lost_error, c.error) << c.what;
        if (c.same) {
            EXPECT_EQ(b.text, found.text) << c.what;
        }
    }
}

// Characters written to it, counted as they come, for another thread.
struct CountingBuffer : std::streambuf {
    std::atomic<std::size_t> written{0};
    int overflow(int c) override {
        ++written;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        written += static_cast<std::size_t>(n);
        return n;
    }
};

// A warning about a line that came through a pipe is told before the
// reader waits for more, on a terminal at once, even while the pipe holds
// only the beginning of the line after it.
TEST(Reader, RunsTheLinesOfAPipeAsTheyCome) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string first = busy_drawing(40) + rec("XY", 0, 0, 0, 0) + "PX  ";  // a warning, a line begun
    const std::string rest = rec("PX", 1, -1, 0, 0, 1, 2).substr(4) + busy_drawing(40);
    CountingBuffer told;
    std::ostream err(&told);
    bool told_first = false;
    std::thread writer([&] {
        if (::write(ends[1], first.data(), first.size()) != static_cast<ssize_t>(first.size())) return;
        for (int waited = 0; waited < 1000 && !(told_first = told.written > 0); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::write(ends[1], rest.data(), rest.size()) != static_cast<ssize_t>(rest.size())) return;
        ::close(ends[1]);
    });
    std::ostringstream out;
    Console con{out, err, "d.txt", 0, {}};
    con.diagnostics = Diagnostics::at_once;
    DrawState st = new_draw_state();
    st.engine.options.threads = 4;
    TextInput in;
    in.fd = ends[0];
    read_drawing(in, st, con, 16);
    con_flush(con);
    writer.join();
    ::close(ends[0]);
    EXPECT_TRUE(told_first);
    EXPECT_EQ(out.str(), read_text(first + rest, 1, BLOCK_LINES).out);
}

}  // namespace
}  // namespace plix
