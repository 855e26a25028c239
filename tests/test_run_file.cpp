// Whole runs on files: names, the bitmap beside the drawing, exit status,
// and what is never lost.
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "driver/run.hpp"
#include "harness.hpp"
#include "writers/bmp.hpp"

namespace plix {
namespace {

using test::file_exists;
using test::rate10;
using test::read_file;
using test::rec;
using test::temp_dir;
using test::write_file;

// What a caller of the program would see of one run: its exit status and the text on both
// channels.
struct FileRun {
    int status;
    std::string out, err;
};

// Runs with the default options and with string streams for the console, so the output can be
// compared byte for byte.
FileRun run(const std::string& path) {
    std::ostringstream out, err;
    int status = run_file(path.c_str(), out, err);
    return {status, out.str(), err.str()};
}

// The closing line, expected after a failed bitmap as well as after a written one. A drawing that
// cannot be opened ends the run before it.
const std::string END = "  -----  END  ------- \n";
// At 254 dpi a millimetre is 10 pixels, and the canvas is 4 mm larger than the frame each way: 50
// mm give 500 + 40 = 540 rows. 100 mm give 1040 pixels or 130 bytes, rounded up to a multiple of
// 4: 132 bytes, which is 1056 pixels.
const std::string SIZES_100x50 =
    "  szx=132       \n  szy=540       \n  XPIX=1056      \n  YPIX=540      \n";

// An existing directory is taken as it is and not emptied, so each test needs a name of its own:
// entries() would also list what another test had left there.
std::string fresh_dir(const char* name) {
    std::string dir = temp_dir() + "/" + name;
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Works on the name alone; no file has to exist. If the result would be the drawing's own name,
// the extension is added to the whole name instead: x.png becomes x.png.png for PNG, but x.bmp for
// BMP.
TEST(OutputName, TheFileNameUpToItsFirstFullStopThenTheExtension) {
    const struct {
        const char* path;
        Format format;
        const char* name;
    } cases[] = {
        {"dial.txt", Format::bmp, "dial.bmp"},
        {"a.b.txt", Format::bmp, "a.bmp"},
        {"dir.v2/dial.txt", Format::bmp, "dir.v2/dial.bmp"},  // a directory's full stops do not count
        {"v1.2/dial.txt", Format::bmp, "v1.2/dial.bmp"},
        {"./dial.txt", Format::bmp, "./dial.bmp"},
        {"../x.y/a.b.c", Format::bmp, "../x.y/a.bmp"},
        {"dir.v2/drawing", Format::bmp, "dir.v2/drawing.bmp"},
        {"drawing", Format::bmp, "drawing.bmp"},  // the drawing itself must not be replaced
        {"x.bmp", Format::bmp, "x.bmp.bmp"},
        {"a/very/long/path/to/a/drawing/file.txt", Format::bmp, "a/very/long/path/to/a/drawing/file.bmp"},
        {"dial.txt", Format::png, "dial.png"},
        {"dial.txt", Format::tiff, "dial.tif"},
        {"dial.txt", Format::pbm, "dial.pbm"},
        {"x.png", Format::png, "x.png.png"},
        {"x.tif", Format::tiff, "x.tif.tif"},
        {"x.png", Format::bmp, "x.bmp"},
    };
    for (auto c : cases) EXPECT_EQ(output_name(c.path, c.format), c.name) << c.path;
}

TEST(WholeRun, WhiteBitmapBesideTheDrawing) {
    std::string dir = fresh_dir("white");
    write_file(dir + "/dial.txt", rate10());
    FileRun r = run(dir + "/dial.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, " B    i1=254 i2=0 i3=0 i4=0 r1=  0.000 r2=  0.000 r3=  0.000 r4=  0.000 col=  \n"
                     " F    i1=0 i2=0 i3=0 i4=0 r1=100.000 r2= 50.000 r3=  0.000 r4=  0.000 col=  \n"
                     " ppx=100.000000 ppy=50.000000 rate=10.000000  XPIX=1056 YPIX=540 DX=132 DY=540 \n"
                     "  name1=" + dir + "/dial.bmp \n" + SIZES_100x50 + END);
    std::string bmp = read_file(dir + "/dial.bmp");
    // 62 bytes of header, with its two colours, then 540 rows of 132 bytes, which make 71280.
    // ASSERT, because the checks below index into these bytes.
    ASSERT_EQ(bmp.size(), 62u + 71280u);
    auto header = bmp_header(1056, 540);
    EXPECT_EQ(bmp.compare(0, 62, std::string(header.begin(), header.end())), 0);
    // A set bit is a white pixel, so any byte other than 0xFF after the header would mean that
    // something was drawn.
    EXPECT_EQ(bmp.find_first_not_of('\xFF', 62), std::string::npos);
    // Also shows that no temporary file stays behind.
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"dial.bmp", "dial.txt"}));
}

// The reason given depends on whether a B record was seen at all. The "prose" case begins with a B
// but gets no hint about a lost record, and in "b_f_b" the second B gives up the canvas that the F
// had made.
TEST(WholeRun, WithoutACanvasNoBitmapIsWrittenAndTheRunFails) {
    const std::string NO_B = "no bitmap written: the drawing has no B record, so no canvas";
    const std::string NO_F = "no bitmap written: no F made a canvas after the last B";
    const struct {
        const char* name;
        std::string text;
        std::string why;
    } cases[] = {
        {"empty", "", NO_B},
        {"f_only", rec("F", 0, 0, 0, 0, 100, 50), NO_B},
        // A B lost on its way into the file: the first such line is named.
        {"bom", "\xEF\xBB\xBF" + rate10(), NO_B + "; line 1 would be one, but it begins with a byte-order mark"},
        {"indented", "A comment.\n " + rate10(), NO_B + "; line 2 would be one, but its code does not begin in column 1"},
        {"tabs", "B\t254\t0\t0\t0\t0.000\t0.000\t0.000\t0.000\n" + rec("F", 0, 0, 0, 0, 100, 50),
         NO_B + "; line 1 would be one, but it holds tabs, and a record's fields stand in columns of blanks"},
        {"stripped", "B    254   0   0  0     0.000     0.000     0.000     0.000\n" + rec("F", 0, 0, 0, 0, 100, 50),
         NO_B + "; line 1 would be one, but it has 59 characters, and a record needs 61"},
        {"prose", "Before the frame, a comment.\n" + rec("F", 0, 0, 0, 0, 100, 50), NO_B},
        {"b_only", rec("B", 254, 0, 0, 0), NO_F},
        {"b_f_b", rate10() + rec("B", 300, 0, 0, 0), NO_F},
        {"refused", rec("B", 254, 0, 0, 0) + rec("F", 0, 0, 0, 0, -100, 50), NO_F},  // a negative width
        {"too_wide", rec("B", 551, 0, 0, 0) + "F      0   0   0  0 9.89947e7    10.000     0.000     0.000  \n",
         NO_F},  // 2^31 pixels wide
    };
    std::string dir = fresh_dir("noframe");
    for (const auto& c : cases) {
        std::string path = dir + "/" + c.name + ".txt";
        write_file(path, c.text);
        // Put there first, so that a run which opened or emptied the bitmap before finding that it
        // had no canvas would be noticed.
        write_file(dir + "/" + c.name + ".bmp", "older");
        FileRun r = run(path);
        EXPECT_EQ(r.status, 1) << c.name;
        // The closing line follows the name directly: without a canvas there are no sizes to
        // print.
        EXPECT_EQ(r.out.substr(r.out.find("  name1=")), "  name1=" + dir + "/" + c.name + ".bmp \n" + END);
        std::string error = path + ": error: " + c.why + "\n";
        // Compares the end of the error text, as warnings may come before it. The min keeps the
        // start from going below zero when the text is shorter than expected; the whole of it is
        // then compared and shown.
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), error.size())), error) << c.name;
        EXPECT_EQ(read_file(dir + "/" + c.name + ".bmp"), "older") << "an older bitmap stays";
    }
}

// 2540 dpi on 2 x 2 m: 200416 x 200400 pixels, 5 GB, which a BMP's 32-bit
// sizes cannot count; the refusal comes before any band is drawn.
TEST(WholeRun, ABmpItsHeaderCannotCountIsRefusedNamingTheFormatsThatCan) {
    std::string dir = fresh_dir("huge");
    // 200416 pixels are 25052 bytes a row, and 200400 such rows make 5020420800 bytes, above the
    // 4294967295 that 32 bits can hold.
    write_file(dir + "/d.txt", rec("B", 2540, 0, 0, 0) + rec("F", 0, 0, 0, 0, 2000, 2000));
    write_file(dir + "/d.bmp", "older");
    FileRun r = run(dir + "/d.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, dir + "/d.txt: error: bitmap not written to " + dir +
                         "/d.bmp: the image has more bytes than a BMP's header can count (4 GiB); PNG, TIFF and PBM "
                         "can hold it\n");
    // Unlike a drawing without a canvas, this one fails as a write error, which standard output
    // names too.
    EXPECT_NE(r.out.find("--- filename:" + dir + "/d.bmp WRITE ERR ---"), std::string::npos);
    EXPECT_EQ(read_file(dir + "/d.bmp"), "older");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"d.bmp", "d.txt"}));
}

TEST(WholeRun, MissingFileFailsWithTheOpenMessage) {
    FileRun r = run(temp_dir() + "/none.txt");
    EXPECT_EQ(r.status, 1);
    // The whole output: no newline, no bitmap name and no closing line, because the run ends at
    // the failed open.
    EXPECT_EQ(r.out, "--- filename:" + temp_dir() + "/none.txt OPEN ERR ---");
    EXPECT_EQ(r.err, "plix: cannot open '" + temp_dir() + "/none.txt': No such file or directory\n");
    std::ostringstream out, err;
    EXPECT_EQ(run_file(nullptr, out, err), 1);
    EXPECT_EQ(out.str(), "--- filename:(null) OPEN ERR ---");
    EXPECT_EQ(err.str(), "") << "without a path, main gives the usage hint";
}

TEST(WholeRun, DrawingWithoutFullStopGetsBmpAppended) {
    std::string dir = fresh_dir("nostop");
    for (const char* name : {"drawing", "x.bmp"}) {
        std::string path = dir + "/" + name;
        write_file(path, rate10());
        FileRun r = run(path);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("  name1=" + path + ".bmp \n"), std::string::npos) << r.out;
        // The drawing must be untouched. For x.bmp, a bitmap name made by changing the extension
        // would have been the drawing itself.
        EXPECT_EQ(read_file(path), rate10());
        EXPECT_EQ(read_file(path + ".bmp").size(), 62u + 71280u);
    }
}

TEST(WholeRun, UnwritableBitmapReportsAndLeavesNoPartialFile) {
    std::string dir = fresh_dir("unwritable");
    write_file(dir + "/d.txt", rate10());
    std::filesystem::create_directory(dir + "/d.bmp");  // in the way of the bitmap
    // A file cannot take the place of a directory, and this one inside shows that the directory
    // was not cleared away to make room.
    write_file(dir + "/d.bmp/kept", "old");
    FileRun r = run(dir + "/d.txt");
    EXPECT_EQ(r.status, 1);
    // The sizes are printed, so the canvas was there and the run failed at the writing; the
    // closing line still follows.
    std::string tail = "  name1=" + dir + "/d.bmp \n" + SIZES_100x50 + "--- filename:" + dir +
                       "/d.bmp WRITE ERR ---\n" + END;
    EXPECT_EQ(r.out.substr(r.out.find("  name1=")), tail);
    EXPECT_NE(r.err.find("bitmap not written"), std::string::npos) << r.err;
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"d.bmp", "d.txt"}));
    EXPECT_EQ(read_file(dir + "/d.bmp/kept"), "old");
}

TEST(WholeRun, BitmapNameThatIsTheDrawingItselfIsRefused) {
    std::string dir = fresh_dir("alias");
    write_file(dir + "/real.bmp", rate10());
    // The bitmap's name for real.txt is real.bmp, which the link makes the same file as the
    // drawing. The two names differ as text, so comparing them would not find this out.
    std::filesystem::create_symlink("real.bmp", dir + "/real.txt");
    FileRun r = run(dir + "/real.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("WRITE ERR"), std::string::npos);
    EXPECT_EQ(read_file(dir + "/real.bmp"), rate10());
}

TEST(WholeRun, OlderBitmapIsReplacedWhole) {
    std::string dir = fresh_dir("older");
    // Longer than the new bitmap's 71342 bytes, so writing over it in place would leave old bytes
    // at the end and the size below would be wrong.
    write_file(dir + "/d.bmp", std::string(100000, 'x'));
    write_file(dir + "/d.txt", rate10());
    EXPECT_EQ(run(dir + "/d.txt").status, 0);
    EXPECT_EQ(read_file(dir + "/d.bmp").size(), 62u + 71280u);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"d.bmp", "d.txt"}));
}

// The bitmap's name is as long as the drawing's: whatever name the drawing
// has, the bitmap's fits too, up to NAME_MAX and PATH_MAX.
TEST(WholeRun, TheLongestNamesAreWritten) {
    std::string dir = fresh_dir("longest");
    // Leaves no room for a longer name on the way: a temporary file called after the bitmap with
    // something added would go over the limit.
    std::string stem(NAME_MAX - 4, 'n');  // with ".txt" and ".bmp", NAME_MAX characters
    write_file(dir + "/" + stem + ".txt", rate10());
    FileRun r = run(dir + "/" + stem + ".txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/" + stem + ".bmp").size(), 62u + 71280u);

    std::string deep = fresh_dir("deepest");
    // PATH_MAX counts the closing NUL, hence the - 1. Directories are added until what is left
    // holds a slash and one last name. With a NAME_MAX of 255 and 300 characters left, the step
    // adds a slash and 45 letters, which leaves 254.
    for (std::size_t left = PATH_MAX - 1 - deep.size(); left > NAME_MAX + 1; left = PATH_MAX - 1 - deep.size()) {
        deep += "/" + std::string(std::min<std::size_t>(200, left - NAME_MAX), 'd');
        // One level at a time, since this call does not make missing parents.
        std::filesystem::create_directory(deep);
    }
    // Takes off one for the slash and four for the extension, so that the full path has exactly
    // PATH_MAX - 1 characters.
    std::string path = deep + "/" + std::string(PATH_MAX - 1 - deep.size() - 1 - 4, 'p');
    ASSERT_EQ(path.size() + 4, static_cast<std::size_t>(PATH_MAX - 1));
    write_file(path + ".txt", rate10());
    r = run(path + ".txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(path + ".bmp").size(), 62u + 71280u);
    EXPECT_EQ(entries(deep).size(), 2u);
}

// Opening a directory for reading succeeds and the first read fails, so this reaches the error
// after the open. No record was read, hence no echo and no sizes, and the name without a full stop
// gets .bmp added.
TEST(WholeRun, ReadErrorEndsTheInputAndFails) {
    std::string dir = fresh_dir("adir");  // opens, but cannot be read as text
    FileRun r = run(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("read failed"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "  name1=" + dir + ".bmp \n" + END);
}

}  // namespace
}  // namespace plix

namespace plix {
namespace {

// Control characters of a drawing that is no text (a program, say) reach a
// terminal as escapes, and anything else exactly as they are.
TEST(WholeRun, OnATerminalTheEchoShowsControlCharactersAsEscapes) {
    std::string dir = fresh_dir("controls");
    std::string path = dir + "/d.txt";
    // The escape sequence that clears a terminal's screen is four characters long, just as the
    // code field is, so the rest of the record keeps its columns.
    std::string bell_code = std::string("\x1B[2J") + rec("B", 0, 0, 0, 0).substr(4);
    std::string tx = rec("TX", 0, 0, 0, 3, 4);
    // Inserted before the newline, at column 62, where a record's text begins. The last two bytes
    // are one UTF-8 character, which has to come through unchanged on a terminal too.
    tx.insert(tx.size() - 1, std::string("bell\a\x7F\xC2\xB0"));
    write_file(path, rate10() + bell_code + tx);
    for (bool terminal : {false, true}) {
        RunOptions options;
        // The streams here are strings, so the option has to say that the console is a terminal.
        options.console_on_terminal = terminal;
        std::ostringstream out, err;
        run_file(path.c_str(), out, err, options);
        // Just the escape character is rewritten; the printable [2J after it stays as it is.
        std::string echo = terminal ? " \\x1B[2J i1=0" : " \x1B[2J i1=0";
        std::string text = terminal ? "  text=bell\\x07\\x7F\xC2\xB0 \n" : "  text=bell\a\x7F\xC2\xB0 \n";
        EXPECT_NE(out.str().find(echo), std::string::npos) << terminal << "\n" << out.str();
        EXPECT_NE(out.str().find(text), std::string::npos) << terminal << "\n" << out.str();
    }
}

}  // namespace
}  // namespace plix
