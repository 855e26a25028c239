// How a run ends when the world gets in its way: signals, limits, failing
// reads and writes. plix runs as a process of its own here, some runs with
// a fault-injecting shim (tests/faults/shim.cpp) between it and the system.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.hpp"
#include "spawn.hpp"

namespace plix {
namespace {

using test::Ended;
using test::entries;
using test::rate10;
using test::read_file;
using test::Spawn;
using test::spawn_plix;
using test::temp_dir;
using test::write_file;

using Names = std::vector<std::string>;

// g++ and clang++ tell a sanitizer build each in their own way.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
constexpr bool SANITIZED = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool SANITIZED = false;
#endif

std::string fresh_dir(const std::string& name) {
    std::string dir = temp_dir() + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A directory holding d.txt, the 1056 x 540 canvas of rate10(), and, when
// `older` is set, a d.bmp from an earlier run.
std::string drawing_dir(const std::string& name, bool older) {
    std::string dir = fresh_dir(name);
    write_file(dir + "/d.txt", rate10());
    if (older) write_file(dir + "/d.bmp", "older");
    return dir;
}

Spawn in_dir(const std::string& dir, std::vector<std::string> args) {
    Spawn s;
    s.dir = dir;
    s.args = std::move(args);
    return s;
}

// Under ulimit -v a run either has the memory it needs or says it has not,
// and more address space never makes it fail: glibc's arenas and stacks of
// each thread must not take what the drawing needs, and a thread starting
// out of memory must not abort plix. The limits start where the loader can
// map plix's libraries.
TEST(Limits, UnderAnAddressSpaceLimitARunFitsOrSaysItDoesNot) {
    if (SANITIZED) GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
    constexpr long MIB = 1 << 20;
    std::string dial = read_file(PLIX_SOURCE_DIR "/examples/dial.txt");
    for (const char* image : {"d.bmp", "d.png", "d.tif"}) {
        bool passed = false;
        for (long limit = 4 * MIB; limit <= 160 * MIB; limit += 4 * MIB) {
            std::string dir = fresh_dir("address_space");
            write_file(dir + "/d.txt", dial);
            Spawn s = in_dir(dir, {"-q", "-o", image, "d.txt"});
            s.address_space_limit = limit;
            Ended e = spawn_plix(s);
            std::string at = std::string(image) + " under " + std::to_string(limit / MIB) + " MiB";
            if (e.status == 127 && !passed) continue;  // the libraries could not be mapped
            EXPECT_EQ(e.signal, 0) << at << "\n" << e.err;
            if (e.status == 0) {
                passed = true;
                EXPECT_EQ(entries(dir), Names({image, "d.txt"})) << at;
                continue;
            }
            EXPECT_FALSE(passed) << at << ": a smaller limit sufficed\n" << e.err;
            EXPECT_EQ(e.status, 1) << at;
            bool told = e.err.find("out of memory") != std::string::npos ||
                        e.err.find("Cannot allocate memory") != std::string::npos;
            EXPECT_TRUE(told) << at << "\n" << e.err;
            EXPECT_EQ(entries(dir), Names({"d.txt"})) << at;
        }
        EXPECT_TRUE(passed) << image << ": 160 MiB suffice for a canvas of 123 KB";
    }
}

// The canvas and two lines, of 62 bytes each with their newlines.
std::string canvas_and_lines() {
    return rate10() + test::rec("PX", 1, -1, 0, 0, 10, 10) + test::rec("PX", 2, -1, 0, 0, 90, 40) +
           test::rec("LI", 0, 1, 2, 5) + test::rec("LI", 0, 2, 1, 9);
}

TEST(Signals, DuringTheWriteLeaveNothingBehind) {
    // A signal taken as a call returns is sent to the process, which the
    // drawing's threads (alive by then) could take.
    const struct {
        const char* what;
        const char* fault;
        int signal;
        bool after;    // as the call returns, rather than while it is made
        bool unnamed;  // SIGKILL cannot be caught: only an unnamed file leaves nothing then
        bool older;
    } cases[] = {
        {"SIGINT while syncing an unnamed file", "fsync", SIGINT, false, true, false},
        {"SIGTERM while syncing an unnamed file", "fsync", SIGTERM, false, true, true},
        {"SIGHUP while syncing an unnamed file", "fsync", SIGHUP, false, true, false},
        {"SIGKILL while syncing an unnamed file", "fsync", SIGKILL, false, true, true},
        {"SIGINT while syncing a named file", "fsync", SIGINT, false, false, true},
        {"SIGTERM while syncing a named file", "fsync", SIGTERM, false, false, false},
        {"SIGHUP while syncing a named file", "fsync", SIGHUP, false, false, true},
        {"SIGTERM while renaming a named file", "rename", SIGTERM, false, false, true},
        {"SIGINT while renaming a linked file over an older one", "rename", SIGINT, false, true, true},
        {"SIGTERM as the short name is linked", "link", SIGTERM, true, true, true},
        {"SIGINT as the short name is linked", "link", SIGINT, true, true, true},
        {"SIGTERM as the short name is created", "create", SIGTERM, true, false, false},
        {"SIGHUP as the short name is created over an older file", "create", SIGHUP, true, false, true},
        {"SIGQUIT as the short name is created", "create", SIGQUIT, true, false, false},
    };
    for (const auto& c : cases) {
        std::string dir = fresh_dir("signal");
        write_file(dir + "/d.txt", canvas_and_lines());
        if (c.older) write_file(dir + "/d.bmp", "older");
        Spawn s = in_dir(dir, {"d.txt"});
        s.shim = true;
        s.env = {std::string(c.after ? "PLIX_FAULT_SIGNAL_AFTER=" : "PLIX_FAULT_SIGNAL=") + c.fault + ":" +
                 std::to_string(c.signal)};
        if (!c.unnamed) s.env.push_back("PLIX_FAULT_NO_TMPFILE=1");
        Ended e = spawn_plix(s);
        EXPECT_EQ(e.signal, c.signal) << c.what << "\n" << e.err;
        EXPECT_EQ(entries(dir), c.older ? Names({"d.bmp", "d.txt"}) : Names({"d.txt"})) << c.what;
        bool older_kept = !c.older || read_file(dir + "/d.bmp") == "older";
        EXPECT_TRUE(older_kept) << c.what;
    }
}

TEST(Durable, AFailureOnceTheImageIsInPlaceSaysSo) {
    for (const char* fault : {"fsync dir", "close"})
        for (bool older : {false, true}) {
            std::string dir = drawing_dir("unsynced", older);
            Spawn s = in_dir(dir, {"d.txt"});
            s.shim = true;
            s.env = {std::string("PLIX_FAULT_EIO=") + fault};
            Ended e = spawn_plix(s);
            EXPECT_EQ(e.status, 1) << fault;
            EXPECT_EQ(e.err, "d.txt: error: the bitmap is in place as d.bmp, but its name may not survive a crash: "
                             "Input/output error\n")
                << fault;
            EXPECT_EQ(e.out.find("WRITE ERR"), std::string::npos) << fault << ": the image is written";
            EXPECT_EQ(entries(dir), Names({"d.bmp", "d.txt"})) << fault;
            EXPECT_EQ(read_file(dir + "/d.bmp").size(), 62u + 71280u) << fault << ": the new image";
        }
}

TEST(Limits, AFileSizeLimitFailsTheWriteAndLeavesTheOlderBitmap) {
    for (bool older : {false, true}) {
        std::string dir = drawing_dir("fsize", older);
        Spawn s = in_dir(dir, {"d.txt"});
        s.file_size_limit = 10000;  // the bitmap has 71342 bytes
        Ended e = spawn_plix(s);
        EXPECT_EQ(e.signal, 0);
        EXPECT_EQ(e.status, 1);
        EXPECT_NE(e.out.find("--- filename:d.bmp WRITE ERR ---\n"), std::string::npos) << e.out;
        EXPECT_EQ(e.err, "d.txt: error: bitmap not written to d.bmp: File too large\n");
        EXPECT_EQ(entries(dir), older ? Names({"d.bmp", "d.txt"}) : Names({"d.txt"}));
        bool older_kept = !older || read_file(dir + "/d.bmp") == "older";
        EXPECT_TRUE(older_kept);
    }
}

TEST(ReadErrors, AFailedReadWritesNoBitmapAndKeepsTheOlderOne) {
    std::string dir = fresh_dir("eio");
    write_file(dir + "/d.txt", canvas_and_lines());
    write_file(dir + "/d.bmp", "older");
    Spawn s = in_dir(dir, {"d.txt"});
    s.shim = true;
    s.env = {"PLIX_FAULT_READ_EIO_AFTER=" + std::to_string(4 * 62 + 30)};  // within line 5
    Ended e = spawn_plix(s);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.err, "d.txt:5: error: read failed: Input/output error; the drawing is not read whole, so no "
                     "bitmap is written\n");
    std::string tail = "  name1=d.bmp \n  szx=132       \n  szy=540       \n  XPIX=1056      \n"
                       "  YPIX=540      \n  -----  END  ------- \n";
    EXPECT_EQ(e.out.substr(e.out.find("  name1=")), tail) << "the console lines are those of any run";
    EXPECT_EQ(entries(dir), Names({"d.bmp", "d.txt"}));
    EXPECT_TRUE(read_file(dir + "/d.bmp") == "older");
}

TEST(ReadErrors, AnInterruptedReadIsRetried) {
    std::string dir = fresh_dir("eintr");
    write_file(dir + "/d.txt", canvas_and_lines());
    Spawn s = in_dir(dir, {"d.txt"});
    s.shim = true;
    s.env = {"PLIX_FAULT_READ_EINTR=3"};
    Ended e = spawn_plix(s);
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(e.err, "");
    EXPECT_EQ(read_file(dir + "/d.bmp").size(), 62u + 71280u);
}

TEST(StandardOutput, AFailedConsoleIsToldOnceAndFailsTheRun) {
    const struct {
        test::Stdout out;
        const char* error;
    } cases[] = {
        {test::Stdout::dev_full, "No space left on device"},
        {test::Stdout::closed, "Bad file descriptor"},
        {test::Stdout::broken_pipe, "Broken pipe"},
    };
    for (const auto& c : cases) {
        std::string dir = fresh_dir("stdout");
        write_file(dir + "/d.txt", canvas_and_lines());
        Spawn s = in_dir(dir, {"d.txt"});
        s.out = c.out;
        Ended e = spawn_plix(s);
        EXPECT_EQ(e.signal, 0) << c.error;
        EXPECT_EQ(e.status, 1) << c.error;
        EXPECT_EQ(e.err, std::string("plix: cannot write the console lines: ") + c.error + "\n");
        EXPECT_EQ(read_file(dir + "/d.bmp").size(), 62u + 71280u) << "the drawing was read whole";
    }
}

TEST(StandardOutput, AnImageWhoseReaderLeftFailsTheRun) {
    std::string dir = fresh_dir("stdout_image");
    write_file(dir + "/d.txt", canvas_and_lines());
    Spawn s = in_dir(dir, {"-q", "-o", "-", "d.txt"});
    s.out = test::Stdout::broken_pipe;
    Ended e = spawn_plix(s);
    EXPECT_EQ(e.signal, 0);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.err, "d.txt: error: bitmap not written to standard output: Broken pipe\n");
    EXPECT_EQ(entries(dir), Names({"d.txt"}));
}

// The log of the calls that put the bitmap in place, in order.
std::string write_calls(bool older, bool unnamed) {
    std::string dir = drawing_dir("calls", older);
    Spawn s = in_dir(dir, {"d.txt"});
    s.shim = true;
    std::string log = temp_dir() + "/calls.log";
    std::filesystem::remove(log);
    s.env = {"PLIX_FAULT_LOG=" + log};
    if (!unnamed) s.env.push_back("PLIX_FAULT_NO_TMPFILE=1");
    Ended e = spawn_plix(s);
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(entries(dir), Names({"d.bmp", "d.txt"}));
    EXPECT_EQ(read_file(dir + "/d.bmp").size(), 62u + 71280u);
    return read_file(log);
}

TEST(Durable, TheFileIsSyncedThenNamedThenItsDirectorySynced) {
    // An unnamed file is linked in; over an older bitmap the link fails and
    // the file is linked under a short name and renamed over it.
    EXPECT_EQ(write_calls(false, true), "tmpfile\nfsync file\nlink\nfsync dir\n");
    EXPECT_EQ(write_calls(true, true), "tmpfile\nfsync file\nlink\nlink\nrename\nfsync dir\n");
    EXPECT_EQ(write_calls(true, false), "tmpfile\nfsync file\nrename\nfsync dir\n");
}

}  // namespace
}  // namespace plix
