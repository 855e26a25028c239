// plix's command line, run as a process: options, formats by option and by
// name, standard input and output, several drawings, and usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "decode.hpp"
#include "harness.hpp"
#include "spawn.hpp"

namespace plix {
namespace {

using test::Ended;
using test::fresh_dir;
using test::plix_in;
using test::entries;
using test::rate10;
using test::read_file;
using test::rec;
using test::Spawn;
using test::spawn_plix;
using test::write_file;

using Names = std::vector<std::string>;

// Kept apart from console_of() because a process prints it once, however many drawings it is
// given: the two images of the several-files test share one banner.
const std::string BANNER = "  ------  plix   Ver 0.6  -----\n";
// Follows the line that names the problem, so a usage error leaves exactly two lines on standard
// error.
const std::string USAGE = "usage: plix [OPTION]... FILE... (plix --help for more)\n";
const std::string END = "  -----  END  ------- \n";
// The frame is (100 + 4) x 10 = 1040 pixels across, or 130 bytes, brought up to 132 bytes; XPIX is
// therefore 132 x 8 = 1056. Upwards it is (50 + 4) x 10 = 540 rows, which need no rounding.
const std::string SIZES = "  szx=132       \n  szy=540       \n  XPIX=1056      \n  YPIX=540      \n";

// rate10() with a mark, so that no two formats' files could pass for one
// another's: 1056 x 540 pixels.
std::string drawing() { return rate10() + rec("PX", 1, -1, 0, 0, 20, 10) + rec("J", 0, 1, 0, 5, 8); }

// The console lines expected for drawing() when its image goes to name1: the echo of each record
// in turn, what F and PX print after theirs, then the image's name and sizes. J adds nothing to
// its echo. The banner is left to the caller, so that the results for two drawings can be joined.
// name1 is the path as the command line gives or implies it, or "-" for standard output.
std::string console_of(const std::string& name1) {
    return " B    i1=254 i2=0 i3=0 i4=0 r1=  0.000 r2=  0.000 r3=  0.000 r4=  0.000 col=  \n"
           " F    i1=0 i2=0 i3=0 i4=0 r1=100.000 r2= 50.000 r3=  0.000 r4=  0.000 col=  \n"
           " ppx=100.000000 ppy=50.000000 rate=10.000000  XPIX=1056 YPIX=540 DX=132 DY=540 \n"
           " PX   i1=1 i2=-1 i3=0 i4=0 r1= 20.000 r2= 10.000 r3=  0.000 r4=  0.000 col=  \n"
           "  PX=20.000000, PY=10.000000 \n"
           " J    i1=0 i2=1 i3=0 i4=5 r1=  8.000 r2=  0.000 r3=  0.000 r4=  0.000 col=  \n"
           "  name1=" + name1 + " \n" + SIZES + END;
}

// The decoders take bytes, while files and captured output come as strings. The copy goes by the
// string's length, so zero bytes in an image survive it.
std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// A usage error exits with 2, where a drawing that fails exits with 1. The arguments are judged
// first: the case with two drawings complains of their number although e.txt does not exist.
TEST(CommandLine, UsageErrorsSayWhatIsWrongThenTheUsage) {
    // Letters behind one dash are taken one by one: in "-qf" the q stands alone and f then wants
    // an argument that is not there, and "-qx" is blamed on x. A size for --memory must be whole,
    // above 0 and below 2^63 bytes: 8589934592G is 2^33 x 2^30 = 2^63, just too large.
    const struct {
        std::vector<std::string> args;
        const char* problem;
    } cases[] = {
        {{"--bogus", "d.txt"}, "unknown option '--bogus'"},
        {{"--bogus=3", "d.txt"}, "unknown option '--bogus'"},
        {{"-x", "d.txt"}, "unknown option '-x'"},
        {{"-qx", "d.txt"}, "unknown option '-x'"},
        {{"--quiet=yes", "d.txt"}, "option '--quiet' takes no argument"},
        {{"d.txt", "-o"}, "option '-o' needs an argument"},
        {{"d.txt", "--output"}, "option '--output' needs an argument"},
        {{"d.txt", "-qf"}, "option '-f' needs an argument"},
        {{"-f", "gif", "d.txt"}, "unknown format 'gif': bmp, png, tiff or pbm"},
        {{"-o", "d.gif", "d.txt"},
         "the format of 'd.gif' is not known from its extension: give -f, or end it in .bmp, .png, .tif, .tiff "
         "or .pbm"},
        {{"-o", "out", "d.txt"},
         "the format of 'out' is not known from its extension: give -f, or end it in .bmp, .png, .tif, .tiff or "
         ".pbm"},
        {{"-o", "", "d.txt"}, "-o needs a path"},
        {{"-o", "x.png", "d.txt", "e.txt"}, "-o names one image, but 2 drawings are given"},
        {{"-"}, "a drawing read from standard input (-) needs -o"},
        {{"d.txt", "-"}, "a drawing read from standard input (-) needs -o"},
        {{"-n", "-o", "x.png", "d.txt"}, "--check writes no image: -o and -f have no place with it"},
        {{"--check", "-f", "png", "d.txt"}, "--check writes no image: -o and -f have no place with it"},
        {{"--tidy", "-o", "x.txt", "d.txt"}, "--tidy writes no image: -o and -f have no place with it"},
        {{"--tidy", "d.txt", "d.txt"}, "--tidy prints one drawing, but 2 are given"},
        {{"--tidy", "-n", "d.txt"}, "--check and --tidy exclude each other"},
        {{"--check=yes", "d.txt"}, "option '--check' takes no argument"},
        {{"--tidy=yes", "d.txt"}, "option '--tidy' takes no argument"},
        {{"--invert=yes", "d.txt"}, "option '--invert' takes no argument"},
        {{"d.txt", "--mirror"}, "option '--mirror' needs an argument"},
        {{"--mirror=z", "d.txt"}, "unknown mirror 'z': x, y or xy"},
        {{"--mirror=", "d.txt"}, "unknown mirror '': x, y or xy"},
        {{"d.txt", "--memory"}, "option '--memory' needs an argument"},
        {{"--memory=", "d.txt"}, "invalid size '' for --memory: bytes, or a number with K, M or G"},
        {{"--memory=0", "d.txt"}, "invalid size '0' for --memory: bytes, or a number with K, M or G"},
        {{"--memory=0G", "d.txt"}, "invalid size '0G' for --memory: bytes, or a number with K, M or G"},
        {{"--memory=-5", "d.txt"}, "invalid size '-5' for --memory: bytes, or a number with K, M or G"},
        {{"--memory=1KB", "d.txt"}, "invalid size '1KB' for --memory: bytes, or a number with K, M or G"},
        {{"--memory=1.5G", "d.txt"}, "invalid size '1.5G' for --memory: bytes, or a number with K, M or G"},
        {{"--memory=8589934592G", "d.txt"},
         "invalid size '8589934592G' for --memory: bytes, or a number with K, M or G"},  // 2^63 bytes
        {{"--memory=99999999999999999999", "d.txt"},
         "invalid size '99999999999999999999' for --memory: bytes, or a number with K, M or G"},
    };
    for (const auto& c : cases) {
        // The listing below must show d.txt alone, so the directory is asked for anew in each case
        // and a file left by one is not charged to the next.
        std::string dir = fresh_dir("usage");
        write_file(dir + "/d.txt", drawing());
        Ended e = plix_in(dir, c.args);
        // The brackets keep an empty argument visible in a failure message: -o with "" shows as "
        // [-o] [] [d.txt]".
        std::string shown;
        for (const std::string& a : c.args) shown += " [" + a + "]";
        EXPECT_EQ(e.status, 2) << shown;
        EXPECT_EQ(e.out, "") << shown;
        EXPECT_EQ(e.err, "plix: " + std::string(c.problem) + "\n" + USAGE) << shown;
        EXPECT_EQ(entries(dir), Names({"d.txt"})) << shown << ": nothing is written";
    }
}

TEST(CommandLine, HelpAndVersionInShortAndLongForm) {
    for (const char* help : {"-h", "--help"}) {
        Ended e = plix_in(".", {"d.txt", help});  // options may stand after a FILE
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.err, "");
        // rfind() from position 0 can match at the very start only, so this asks that the help
        // begins with the usage line, not merely that it contains it.
        EXPECT_EQ(e.out.rfind("usage: plix [OPTION]... FILE...\n", 0), 0u) << e.out;
        // The two spaces in "--  " belong to the entry for the bare "--"; without them the start
        // of any long option would satisfy the search.
        for (const char* option : {"-o, --output=PATH", "-f, --format=FMT", "-q, --quiet", "--memory=SIZE",
                                   "-h, --help", "-V, --version", "-n, --check", "--tidy", "--  ",
                                   "plix -o dial.tif dial.txt",
                                   "python3 gen.py | plix -q -f png -o - - > dial.png"})
            EXPECT_NE(e.out.find(option), std::string::npos) << option;
    }
    for (const char* version : {"-V", "--version"}) {
        Ended e = plix_in(".", {version});
        EXPECT_EQ(e.status, 0);
        // PLIX_VERSION has to be a string literal, since it is joined to its neighbours at compile
        // time.
        EXPECT_EQ(e.out, "plix " PLIX_VERSION "\n");
    }
}

TEST(CommandLine, OneFileWithoutOptionsIsAsItWas) {
    std::string dir = fresh_dir("plain");
    write_file(dir + "/d.txt", drawing());
    Ended e = plix_in(dir, {"d.txt"});
    EXPECT_EQ(e.status, 0);
    // With neither -f nor -o the format is BMP and the name comes from the drawing, d.txt giving
    // d.bmp.
    EXPECT_EQ(e.out, BANNER + console_of("d.bmp"));
    EXPECT_EQ(e.err, "");
    test::Decoded bmp = test::decode_bmp(bytes_of(read_file(dir + "/d.bmp")));
    EXPECT_TRUE(bmp.ok);
    // 62 bytes stand before the pixels, followed by 540 rows of 132 bytes, which make 71280.
    EXPECT_EQ(read_file(dir + "/d.bmp").size(), 62u + 71280u);
}

TEST(CommandLine, TheFormatComesFromTheOptionOrTheOutputsExtension) {
    // Without -o the image takes the drawing's name and the format's own extension, which for tiff
    // is .tif. With -o the extension tells the format only where no -f is given.
    const struct {
        std::vector<std::string> args;
        const char* name;     // the image written
        const char* format;   // as `file`-like decoders tell it
    } cases[] = {
        {{"-f", "png", "d.txt"}, "d.png", "png"},
        {{"--format=tiff", "d.txt"}, "d.tif", "tiff"},
        {{"-f", "pbm", "d.txt"}, "d.pbm", "pbm"},
        {{"-f", "bmp", "d.txt"}, "d.bmp", "bmp"},
        {{"--format=PNG", "d.txt"}, "d.png", "png"},  // as .PNG is: in either case
        {{"-f", "Tiff", "d.txt"}, "d.tif", "tiff"},
        {{"-o", "out.png", "d.txt"}, "out.png", "png"},
        {{"-o", "out.tif", "d.txt"}, "out.tif", "tiff"},
        {{"-o", "out.TIFF", "d.txt"}, "out.TIFF", "tiff"},
        {{"-o", "out.pbm", "d.txt"}, "out.pbm", "pbm"},
        {{"--output=out.bmp", "d.txt"}, "out.bmp", "bmp"},
        {{"-f", "png", "-o", "out.img", "d.txt"}, "out.img", "png"},
        {{"-f", "pbm", "-o", "out.png", "d.txt"}, "out.png", "pbm"},  // -f decides; the name is as given
        {{"-o", "sub/out.png", "d.txt"}, "sub/out.png", "png"},
    };
    for (const auto& c : cases) {
        std::string dir = fresh_dir("format");
        // One case writes to sub/out.png. The directory is made here, so the test does not depend
        // on what plix does when it is absent.
        std::filesystem::create_directory(dir + "/sub");
        write_file(dir + "/d.txt", drawing());
        Ended e = plix_in(dir, c.args);
        // Asserted rather than expected, because after a failure there may be no image to read and
        // decode.
        ASSERT_EQ(e.status, 0) << c.name << e.err;
        EXPECT_EQ(e.out, BANNER + console_of(c.name));
        auto file = bytes_of(read_file(dir + "/" + c.name));
        // A std::string, because == between two const char pointers would compare addresses and
        // not letters.
        std::string f = c.format;
        test::Decoded d = f == "png" ? test::decode_png(file) : f == "tiff" ? test::decode_tiff(file)
                        : f == "pbm" ? test::decode_pbm(file) : test::decode_bmp(file);
        EXPECT_TRUE(d.ok) << c.name << " as " << f << ": " << d.problem;
        EXPECT_EQ(d.width, 1056u);
    }
}

TEST(CommandLine, InvertAndMirrorTurnTheImageAndNothingElse) {
    // The cross of drawing() is symmetric about its centre, pixel (200, 100)
    // from the bottom-left; the frame is 1040 pixels across (100 + 4 mm at
    // 10 a mm), rounded up to 1056. Mirrored in x the centre lies at
    // 1039 - 200, in y at 539 - 100 from the bottom; the 16 columns of the
    // rounding stay at the right, white, or black in a negative.
    std::string dir = fresh_dir("mirror");
    write_file(dir + "/d.txt", drawing());
    ASSERT_EQ(plix_in(dir, {"-o", "plain.pbm", "d.txt"}).status, 0);
    test::Decoded plain = test::decode_pbm(bytes_of(read_file(dir + "/plain.pbm")));
    // Decoded rows run from the top, so y = 100 from the bottom is row 540 - 1 - 100 = 439. Pixel
    // x = 200 is the highest bit of byte 25, and a clear bit means black.
    auto black = [](const test::Decoded& d, int x, int y_from_bottom) {
        const auto& row = d.rows[d.height - 1 - static_cast<std::uint32_t>(y_from_bottom)];
        return (row[static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8))) == 0;
    };
    // (839, 439) is the centre mirrored both ways. It has to be white in the plain image, or
    // finding it black later would not show that the cross had moved.
    ASSERT_TRUE(plain.ok && black(plain, 200, 100) && !black(plain, 839, 439));
    const struct {
        std::vector<std::string> options;
        // Where the centre of the cross must lie once the options are applied.
        int x, y;
        bool inverted;
    } cases[] = {{{"--mirror=x"}, 839, 100, false},
                 {{"--mirror=y"}, 200, 439, false},
                 {{"--mirror=xy"}, 839, 439, false},
                 {{"--invert"}, 200, 100, true},
                 {{"--invert", "--mirror=xy"}, 839, 439, true}};
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-o", "turned.pbm", "d.txt"});
        Ended e = plix_in(dir, args);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.out, BANNER + console_of("turned.pbm")) << "the console lines are the drawing's";
        test::Decoded d = test::decode_pbm(bytes_of(read_file(dir + "/turned.pbm")));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(black(d, c.x, c.y), !c.inverted) << c.options[0];
        // 200 + 839 and 100 + 439 turn a coordinate into its mirror image, so this is the point
        // opposite the new centre in both axes: (200, 100) for --mirror=xy, (200, 439) for
        // --mirror=x. It must have the background's colour, which is black in a negative.
        EXPECT_EQ(black(d, 200 + 839 - c.x, 100 + 439 - c.y), c.inverted) << "nothing where it was";
        // Column 1050 lies in the rounding, columns 1040 to 1055. Were those columns mirrored with
        // the frame, the centre would land at 1055 - 200 = 855 instead of 839.
        bool padding_black = black(d, 1050, 300);
        EXPECT_EQ(padding_black, c.inverted) << c.options[0];
    }
}

TEST(CommandLine, QuietLeavesOutTheConsoleLinesButNotTheWarnings) {
    std::string dir = fresh_dir("quiet");
    write_file(dir + "/d.txt", drawing() + rec("XY", 0, 0, 0, 0));
    for (const char* quiet : {"-q", "--quiet"}) {
        Ended e = plix_in(dir, {quiet, "d.txt"});
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.out, "");
        EXPECT_EQ(e.err, "d.txt:5: warning: record ignored: no command has the code \"XY  \"\n");
        // The ignored record costs a warning, but neither the image nor the exit status of 0.
        EXPECT_EQ(read_file(dir + "/d.bmp").size(), 62u + 71280u);
    }
    // Quiet also drops what the console would say of a file that cannot be opened; the message on
    // standard error and the status of 1 remain.
    Ended missing = plix_in(dir, {"-q", "none.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "plix: cannot open 'none.txt': No such file or directory\n");
}

TEST(CommandLine, StandardInputAndStandardOutput) {
    std::string dir = fresh_dir("streams");
    write_file(dir + "/d.txt", drawing());
    // These two images, made from the file, are what the piped runs below must match byte for
    // byte.
    ASSERT_EQ(plix_in(dir, {"-q", "d.txt"}).status, 0);
    ASSERT_EQ(plix_in(dir, {"-q", "-f", "png", "d.txt"}).status, 0);
    std::string bmp = read_file(dir + "/d.bmp"), png = read_file(dir + "/d.png");

    Ended in = plix_in(dir, {"-o", "in.png", "-"}, drawing());  // a drawing from a pipe
    EXPECT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(in.out, BANNER + console_of("in.png"));
    // Comparing inside EXPECT_TRUE keeps a failure from printing two binary images.
    EXPECT_TRUE(read_file(dir + "/in.png") == png);

    // "-" has no extension and no -f is given, so the format falls back to BMP. A console line on
    // standard output would spoil the image, hence the move to standard error.
    Ended out = plix_in(dir, {"-o", "-", "d.txt"});  // the image alone on stdout, the console on stderr
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(out.out == bmp);
    EXPECT_EQ(out.err, BANNER + console_of("-"));

    // The first "-" is the argument of -o, the second is the drawing.
    Ended both = plix_in(dir, {"-q", "-f", "png", "-o", "-", "-"}, drawing());  // as a script pipes it
    EXPECT_EQ(both.status, 0);
    EXPECT_TRUE(both.out == png);
    EXPECT_EQ(both.err, "");

    Ended warned = plix_in(dir, {"-q", "-o", "-", "-"}, drawing() + rec("XY", 0, 0, 0, 0));
    EXPECT_EQ(warned.err, "(standard input):5: warning: record ignored: no command has the code \"XY  \"\n");
    // The name "-" must not turn up as a file: the listing holds the drawing and the three images
    // written by name.
    EXPECT_EQ(entries(dir), Names({"d.bmp", "d.png", "d.txt", "in.png"}));
}

TEST(CommandLine, TheImageNeverGoesIntoTheDrawing) {
    std::string dir = fresh_dir("into");
    write_file(dir + "/d.txt", drawing());
    // -f is needed here: from "d.txt" no format can be told, and the run would end as a usage
    // error with status 2 before the paths are compared.
    Ended named = plix_in(dir, {"-f", "png", "-o", "d.txt", "d.txt"});
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find("bitmap not written: d.txt is the drawing file itself"), std::string::npos) << named.err;
    Spawn s;
    // The redirection needs a shell. With -c the argument after the script becomes $0, so the path
    // of plix needs no quoting within the script, and exec puts plix in the shell's place, so the
    // status is its own. ">>" matters too: ">" would empty d.txt before plix could read it.
    s.program = "/bin/sh";
    s.dir = dir;
    s.args = {"-c", "exec \"$0\" -q -o - d.txt >> d.txt", PLIX_BINARY};
    Ended appended = spawn_plix(s);
    EXPECT_EQ(appended.status, 1);
    EXPECT_EQ(appended.err, "d.txt: error: bitmap not written: standard output is the drawing file itself\n");
    EXPECT_EQ(read_file(dir + "/d.txt"), drawing());
}

TEST(CommandLine, SeveralFilesEachToItsOwnImage) {
    std::string dir = fresh_dir("several");
    write_file(dir + "/a.txt", drawing());
    write_file(dir + "/b.txt", drawing());
    // -f stands between the files but holds for all of them, so a.txt, named before it, becomes
    // a.png. The missing drawing sets the status and does not keep b.txt from being drawn.
    Ended e = plix_in(dir, {"a.txt", "none.txt", "-f", "png", "b.txt"});
    EXPECT_EQ(e.status, 1) << "one drawing failed";
    // One banner; the open failure ends its line when a drawing follows.
    EXPECT_EQ(e.out, BANNER + console_of("a.png") + "--- filename:none.txt OPEN ERR ---\n" + console_of("b.png"));
    EXPECT_EQ(e.err, "plix: cannot open 'none.txt': No such file or directory\n");
    EXPECT_EQ(entries(dir), Names({"a.png", "a.txt", "b.png", "b.txt"}));
    Ended all = plix_in(dir, {"-q", "a.txt", "b.txt"});
    EXPECT_EQ(all.status, 0);
    // The second run adds the BMP files and leaves the PNG files of the first in place.
    EXPECT_EQ(entries(dir), Names({"a.bmp", "a.png", "a.txt", "b.bmp", "b.png", "b.txt"}));
}

// Full stops in directory names do not count: each drawing's image lies
// beside it, named after it, and no other file is touched.
TEST(CommandLine, TheImageIsNamedAfterTheFileNameAlone) {
    std::string dir = fresh_dir("dirs");
    std::filesystem::create_directories(dir + "/v1.2/.hidden.d");
    // Cutting "v1.2/dial.txt" at the first full stop of the whole path would give v1.bmp, so a
    // file of that name is put there and must keep its text.
    write_file(dir + "/v1.bmp", "unrelated");
    write_file(dir + "/v1.2/dial.txt", drawing());
    write_file(dir + "/v1.2/.hidden.d/dial.v3.txt", drawing());
    write_file(dir + "/dial.txt", drawing());
    // Within the file name the first full stop counts: dial.v3.txt gives dial.bmp. The leading
    // "./" has to be passed over as well.
    for (const char* path : {"v1.2/dial.txt", "./v1.2/.hidden.d/dial.v3.txt", "./dial.txt"}) {
        Ended e = plix_in(dir, {"-q", path});
        EXPECT_EQ(e.status, 0) << path << e.err;
    }
    EXPECT_EQ(read_file(dir + "/v1.bmp"), "unrelated");
    EXPECT_EQ(entries(dir), Names({"dial.bmp", "dial.txt", "v1.2", "v1.bmp"}));
    EXPECT_EQ(entries(dir + "/v1.2"), Names({".hidden.d", "dial.bmp", "dial.txt"}));
    EXPECT_EQ(entries(dir + "/v1.2/.hidden.d"), Names({"dial.bmp", "dial.v3.txt"}));
}

}  // namespace
}  // namespace plix
