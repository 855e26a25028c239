// What the image lands on: whatever -o names, or a derived name holds,
// stays what it was unless it is the image's own file. Every special file
// is made in a scratch folder; none of the machine's own /dev entries is
// touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "harness.hpp"
#include "spawn.hpp"

namespace plix {
namespace {

using test::Ended;
using test::read_file;
using test::rec;
using test::Spawn;
using test::spawn_plix;
using test::write_file;
namespace fs = std::filesystem;

// Emptied first because the loops below reuse one name for all their cases, and the entry counts
// hold only if nothing remains from an earlier case or run.
std::string fresh_dir(const std::string& name) {
    std::string dir = test::temp_dir() + "/" + name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// 20 x 20 mm at 254 dpi: a canvas of 256 x 240 pixels, a BMP of 62 + 7680
// bytes, which a pipe holds whole.
std::string small_drawing() {
    // 254 dpi is 10 pixels per mm, so 240 rows are 24 mm: the 20 mm of paper and 4 mm of margin.
    // The same 240 pixels across take 30 bytes, which BMP pads to 32, hence a width of 256.
    return rec("B", 254, 0, 0, 0) + rec("F", 0, 0, 0, 0, 20, 20) + rec("PX", 1, -1, 0, 0, 5, 5) +
           rec("PX", 2, -1, 0, 0, 15, 12) + rec("LI", 0, 1, 2, 5);
}
// The 62 bytes are the two BMP headers, 14 and 40, and a palette of two colours at 4 bytes each.
// The pixels are 240 rows of 32 bytes.
constexpr std::size_t SMALL_BMP_SIZE = 62 + 7680;

// Runs plix with dir as its working folder, so relative names in args, and the names in its
// messages, are relative to dir.
Ended plix_in(const std::string& dir, std::vector<std::string> args) {
    Spawn s;
    s.dir = dir;
    s.args = std::move(args);
    return spawn_plix(s);
}

// The image written to a plain new file: what every target must receive.
std::string plain_image(const std::string& dir) {
    // Needs d.txt to be in the folder already. The checks here are EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    Ended e = plix_in(dir, {"-q", "-o", "plain.bmp", "d.txt"});
    EXPECT_EQ(e.status, 0) << e.err;
    std::string bytes = read_file(dir + "/plain.bmp");
    // Pins the size, so that a later comparison cannot pass with two empty strings.
    EXPECT_EQ(bytes.size(), SMALL_BMP_SIZE);
    // Removed again so that the callers' entry counts do not include it.
    fs::remove(dir + "/plain.bmp");
    return bytes;
}

// Looks at the name itself and does not follow a link, so a link is reported as a symlink even
// when it leads nowhere.
fs::file_type kind(const std::string& path) { return fs::symlink_status(path).type(); }

TEST(Targets, ALinkStaysAndTheImageGoesWhereItLeads) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, where it points
        bool target_exists;
        const char* image_at;  // where the image must be, relative to the folder
    } cases[] = {
        {"a link to an existing file", {{"lnk.bmp", "real/target.bmp"}}, true, "real/target.bmp"},
        {"a link to a name not made yet", {{"lnk.bmp", "real/target.bmp"}}, false, "real/target.bmp"},
        {"a chain of relative links", {{"lnk.bmp", "real/hop.bmp"}, {"real/hop.bmp", "target.bmp"}}, true,
         "real/target.bmp"},
        {"a link by an absolute path", {{"lnk.bmp", "@/real/target.bmp"}}, true, "real/target.bmp"},
    };
    for (const auto& c : cases) {
        std::string dir = fresh_dir("links");
        write_file(dir + "/d.txt", small_drawing());
        // Made before the links exist, so the reference comes from an ordinary write.
        std::string image = plain_image(dir);
        fs::create_directory(dir + "/real");
        if (c.target_exists) write_file(dir + "/real/target.bmp", "older");
        // A leading @ stands for the scratch folder, whose path the table cannot know. Any other
        // target is relative to the folder of the link itself: real/hop.bmp pointing to target.bmp
        // leads to real/target.bmp.
        for (const auto& [name, to] : c.links)
            fs::create_symlink(to[0] == '@' ? dir + to.substr(1) : to, dir + "/" + name);
        Ended e = plix_in(dir, {"-q", "-o", "lnk.bmp", "d.txt"});
        EXPECT_EQ(e.status, 0) << c.what << "\n" << e.err;
        for (const auto& [name, to] : c.links) {
            EXPECT_EQ(kind(dir + "/" + name), fs::file_type::symlink) << c.what << ": " << name;
            // The text of the link is compared too, since a link made anew with another target
            // would still be a symlink.
            EXPECT_EQ(fs::read_symlink(dir + "/" + name).string(), to[0] == '@' ? dir + to.substr(1) : to) << c.what;
        }
        EXPECT_TRUE(read_file(dir + "/" + c.image_at) == image) << c.what;
        // The count of links happens to fit: with one link, real holds target.bmp alone; in the
        // chain it holds hop.bmp and target.bmp. A leftover temporary file would make one more.
        EXPECT_EQ(test::entries(dir + "/real").size(), c.links.size()) << c.what << ": nothing else is left";
    }
}

TEST(Targets, ALinkThatLeadsNowhereFailsWithTheReason) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;
        const char* reason;
    } cases[] = {
        {"a loop", {{"a.bmp", "b.bmp"}, {"b.bmp", "a.bmp"}}, "Too many levels of symbolic links"},
        {"a link into a missing folder", {{"a.bmp", "nowhere/x.bmp"}},
         "No such file or directory (at nowhere/x.bmp, where the link leads)"},
    };
    for (const auto& c : cases) {
        std::string dir = fresh_dir("nowhere");
        write_file(dir + "/d.txt", small_drawing());
        for (const auto& [name, to] : c.links) fs::create_symlink(to, dir + "/" + name);
        Ended e = plix_in(dir, {"-q", "-o", "a.bmp", "d.txt"});
        EXPECT_EQ(e.status, 1) << c.what;
        // The message names the output as given with -o; the place where the link leads appears
        // only in the reason.
        EXPECT_EQ(e.err, std::string("d.txt: error: bitmap not written to a.bmp: ") + c.reason + "\n") << c.what;
        for (const auto& [name, to] : c.links) EXPECT_EQ(kind(dir + "/" + name), fs::file_type::symlink) << c.what;
        // The 1 is d.txt: the loop leaves three entries, the missing folder two.
        EXPECT_EQ(test::entries(dir).size(), 1 + c.links.size()) << c.what << ": nothing is left";
    }
}

// A FIFO with its reader open before plix writes: it receives the image,
// and stays a FIFO.
TEST(Targets, AFifoOrALinkToOneReceivesTheImageAsAStream) {
    for (bool through_link : {false, true}) {
        std::string dir = fresh_dir("fifo");
        write_file(dir + "/d.txt", small_drawing());
        std::string image = plain_image(dir);
        ASSERT_EQ(::mkfifo((dir + "/p.bmp").c_str(), 0644), 0);
        if (through_link) fs::create_symlink("p.bmp", dir + "/lnk.bmp");
        // O_NONBLOCK lets the open return with no writer yet; without it the test would wait here
        // for a plix that starts only afterwards. O_CLOEXEC keeps the read end out of the child,
        // so the only reader is this one.
        int reader = ::open((dir + "/p.bmp").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        // plix runs to its end before anything is read, so the whole image has to fit in the
        // pipe's buffer, or its write would block for good.
        Ended e = plix_in(dir, {"-q", "-o", through_link ? "lnk.bmp" : "p.bmp", "d.txt"});
        // One byte more than the image, so that a stream that is too long shows as a different
        // size instead of being cut to fit.
        std::string got(SMALL_BMP_SIZE + 1, '\0');
        ssize_t n = ::read(reader, got.data(), got.size());
        ::close(reader);
        got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        EXPECT_EQ(e.status, 0) << e.err;
        EXPECT_TRUE(got == image) << "the reader got " << got.size() << " bytes";
        EXPECT_EQ(kind(dir + "/p.bmp"), fs::file_type::fifo);
        if (through_link) {
            EXPECT_EQ(kind(dir + "/lnk.bmp"), fs::file_type::symlink);
        }
        // d.txt and p.bmp, and lnk.bmp when there is a link.
        EXPECT_EQ(test::entries(dir).size(), through_link ? 3u : 2u) << "no temporary file is left";
    }
}

// Standard output named as a file, as /dev/stdout names it: a link to the
// descriptor, here in the scratch folder.
TEST(Targets, ALinkToStandardOutputWritesIntoThePipe) {
    std::string dir = fresh_dir("stdout_link");
    write_file(dir + "/d.txt", small_drawing());
    std::string image = plain_image(dir);
    // self is the process that follows the link, so plix reaches its own standard output, the pipe
    // that the test collects in e.out, and not that of the test.
    fs::create_symlink("/proc/self/fd/1", dir + "/out.bmp");
    Ended e = plix_in(dir, {"-q", "-o", "out.bmp", "d.txt"});
    EXPECT_EQ(e.status, 0) << e.err;
    // Standard output has to hold the image and nothing else; a single line of report would break
    // the match.
    EXPECT_TRUE(e.out == image) << "standard output got " << e.out.size() << " bytes";
    EXPECT_EQ(kind(dir + "/out.bmp"), fs::file_type::symlink);
}

// The null device discards what it is given and the run succeeds; the full device fails each write
// with ENOSPC, which has to reach the message and the exit status.
TEST(Targets, ADeviceStaysADeviceAndItsWriteErrorIsTold) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    const struct {
        const char* what;
        unsigned minor;  // of the memory devices, major 1
        int status;
        const char* err;
    } cases[] = {
        {"a null device", 3, 0, ""},
        {"a full device", 7, 1, "d.txt: error: bitmap not written to dev: No space left on device\n"},
    };
    for (const auto& c : cases) {
        std::string dir = fresh_dir("device");
        write_file(dir + "/d.txt", small_drawing());
        std::string node = dir + "/dev";
        ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, c.minor)), 0);
        Ended e = plix_in(dir, {"-q", "-o", "dev", "-f", "bmp", "d.txt"});
        EXPECT_EQ(e.status, c.status) << c.what;
        EXPECT_EQ(e.err, c.err) << c.what;
        struct stat st {};
        // lstat, so that a link put in the node's place would not pass for the device it leads to.
        ASSERT_EQ(::lstat(node.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << c.what;
        // st_rdev is the device that the node stands for, so a node made anew with other numbers
        // fails here.
        EXPECT_EQ(st.st_rdev, makedev(1, c.minor)) << c.what;
        EXPECT_EQ(test::entries(dir).size(), 2u) << c.what;
    }
}

// A target that cannot take an image as a stream: the reason, exit 1, and
// the target as it was.
TEST(Targets, ADirectoryOrASocketIsRefusedAndStays) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        fs::file_type kind;
        const char* reason;
    } cases[] = {
        {"a directory", [](const std::string& p) { fs::create_directory(p); }, fs::file_type::directory,
         "Is a directory"},
        {"a socket",
         [](const std::string& p) {
             // bind creates the socket's name in the file system, and the name stays after the
             // descriptor is closed. Opening such a name fails with ENXIO, whose text is the
             // reason expected below.
             int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             // copy adds no terminating NUL; the zeroed struct supplies it, as the limit leaves
             // the last byte untouched.
             p.copy(a.sun_path, sizeof a.sun_path - 1);
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
             ::close(s);
         },
         fs::file_type::socket, "No such device or address"},
    };
    for (const auto& c : cases) {
        std::string dir = fresh_dir("refused");
        write_file(dir + "/d.txt", small_drawing());
        c.make(dir + "/t");
        // Run without -q, because the WRITE ERR line on standard output is checked as well.
        Ended e = plix_in(dir, {"-o", "t", "-f", "bmp", "d.txt"});
        EXPECT_EQ(e.status, 1) << c.what;
        EXPECT_EQ(e.err, std::string("d.txt: error: bitmap not written to t: ") + c.reason + "\n") << c.what;
        EXPECT_NE(e.out.find("--- filename:t WRITE ERR ---\n"), std::string::npos) << c.what;
        EXPECT_EQ(kind(dir + "/t"), c.kind) << c.what;
        EXPECT_EQ(test::entries(dir).size(), 2u) << c.what;
    }
}

// The image name is the drawing's file name cut at its first dot, plus .bmp: dial.v1.txt and
// dial.v2.txt both give dial.bmp, and .a.txt gives .bmp. The second drawing is refused, the first
// image stays, and the run goes on to other.txt but still ends with 1.
TEST(Targets, TwoDrawingsOfOneRunNeverWriteOneImage) {
    const struct {
        const char* what;
        // The last name has to be other.txt, which the loop writes and checks under that fixed
        // name.
        std::vector<std::string> files;
        const char* image;
        std::string err;
    } cases[] = {
        {"two versions of one name", {"dial.v1.txt", "dial.v2.txt", "other.txt"}, "dial.bmp",
         "dial.v2.txt: error: bitmap not written: dial.bmp is the image of dial.v1.txt, drawn earlier in this "
         "run\n"},
        {"names that are all extension", {".a.txt", ".b.txt", "other.txt"}, ".bmp",
         ".b.txt: error: bitmap not written: .bmp is the image of .a.txt, drawn earlier in this run\n"},
        {"one image by two spellings", {"dial.v1.txt", "./dial.v2.txt", "other.txt"}, "dial.bmp",
         "./dial.v2.txt: error: bitmap not written: ./dial.bmp is the image of dial.v1.txt, drawn earlier in "
         "this run\n"},
    };
    for (const auto& c : cases) {
        std::string dir = fresh_dir("repeated");
        write_file(dir + "/" + c.files[0], small_drawing());
        write_file(dir + "/" + c.files[1], test::rate10());  // another size: its image would differ
        write_file(dir + "/other.txt", small_drawing());
        Ended e = plix_in(dir, c.files);
        EXPECT_EQ(e.status, 1) << c.what;
        EXPECT_EQ(e.err, c.err) << c.what;
        // The size tells the two drawings apart: had the second been written over the first, it
        // would not be SMALL_BMP_SIZE.
        EXPECT_EQ(read_file(dir + "/" + c.image).size(), SMALL_BMP_SIZE) << c.what << ": the first image stays";
        EXPECT_EQ(read_file(dir + "/other.bmp").size(), SMALL_BMP_SIZE) << c.what << ": the others are drawn";
    }
}

// An empty canvas is warned about, not refused: the file is written, yet the exit status is 1.
// Paper of -4 mm plus the 4 mm of margin gives 0, just as a resolution of 0 does.
TEST(Targets, ACanvasWithoutPixelsIsWrittenAndFailsTheRun) {
    const struct {
        const char* what;
        std::string drawing;
        const char* size;
    } cases[] = {
        {"a resolution of 0", rec("B", 0, 0, 0, 0) + rec("F", 0, 0, 0, 0, 20, 20), "0 x 0"},
        {"paper that cancels the margin", rec("B", 254, 0, 0, 0) + rec("F", 0, 0, 0, 0, -4, -4), "0 x 0"},
    };
    for (const auto& c : cases) {
        std::string dir = fresh_dir("empty");
        write_file(dir + "/d.txt", c.drawing);
        Ended e = plix_in(dir, {"-q", "d.txt"});
        EXPECT_EQ(e.status, 1) << c.what;
        EXPECT_EQ(e.err, std::string("d.txt: warning: the image has no pixels: d.bmp holds a canvas of ") + c.size +
                             ", which image readers refuse\n")
            << c.what;
        EXPECT_EQ(read_file(dir + "/d.bmp").size(), 62u) << c.what << ": the header alone";
    }
}

}  // namespace
}  // namespace plix
