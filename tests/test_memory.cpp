// Running out of memory ends a run cleanly wherever it happens: a message,
// the console lines that were due, exit status 1, and no bitmap. This
// program replaces operator new (faults/failing_new.cpp), so that any
// allocation of a run can fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/run.hpp"
#include "engine/engine.hpp"
#include "engine/pool.hpp"
#include "faults/failing_new.hpp"
#include "harness.hpp"

namespace plix {
namespace {

using test::rec;
using test::temp_dir;
using test::write_file;

// Many wide strokes over a canvas of 2000 x 2000 pixels: enough work that
// every thread takes stripes of it.
std::string busy_drawing() {
    std::string text = rec("B", 254, 0, 0, 0) + rec("F", 0, 0, 0, 0, 196, 196);
    for (int i = 0; i < 40; ++i) {
        text += rec("PX", 1, -1, 0, 0, 2, 2 + 5 * i) + rec("PX", 2, -1, 0, 0, 198, 198 - 5 * i);
        text += rec("LI", 0, 1, 2, 31) + rec("CL", 0, 1, 0, 9, 20 + i);
    }
    return text;
}

TEST(Memory, AThreadThatRunsOutOfMemoryEndsTheRunCleanly) {
    std::string dir = temp_dir() + "/threads";
    std::filesystem::create_directories(dir);
    write_file(dir + "/d.txt", busy_drawing());
    std::ostringstream out, err;
    test::fail_other_threads(true);
    int status = run_file((dir + "/d.txt").c_str(), out, err);
    bool failed = test::allocation_failed();
    test::fail_other_threads(false);
    if (usable_cpus() > 1 && !PLAIN_LOOPS) {  // the plain loops draw on the caller's thread alone
        EXPECT_TRUE(failed) << "no thread but the caller's drew";
    }
    if (!failed) {
        EXPECT_EQ(status, 0);
        return;
    }
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find(": error: out of memory: the run ends here and no bitmap is written\n"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(out.str().rfind(" B    i1=254", 0), 0u) << "the console lines due are written";
    EXPECT_FALSE(std::filesystem::exists(dir + "/d.bmp"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

// A small drawing with a figure of each kind, on the threads and not.
std::string small_drawing() {
    return rec("B", 254, 0, 0, 0) + rec("F", 0, 0, 0, 0, 30, 20) + rec("PX", 1, -1, 0, 0, 17, 12) +
           rec("PR", 2, 1, 0, 0, 8, 30) + rec("LI", 0, 1, 2, 5) + rec("J", 0, 2, 0, 3, 4) +
           rec("CL", 0, 1, 0, 3, 6) + rec("CZ", 0, 1, 0, 1, 5, 0, 0, ' ', 6) + rec("RA", 0, 1, 12, 3, 9) +
           rec("RS", 0, 1, 5, 1, 9, 0, 10, ' ', 50.99) + rec("XY", 0, 0, 0, 0);
}

// The n-th allocation of the run fails: the run either ends cleanly or
// (where the allocation's failure is part of the rules, as for a canvas)
// goes on, and it never reports success without the whole bitmap. Its
// channels are files, whose buffers are had before the run, as plix's are.
TEST(Memory, EachAllocationOfTheRunMayFail) {
    std::string dir = temp_dir() + "/each";
    std::filesystem::create_directories(dir);
    std::string drawing = dir + "/d.txt", bitmap = dir + "/d.bmp";
    std::string out_path = temp_dir() + "/out", err_path = temp_dir() + "/err";
    write_file(drawing, small_drawing());
    std::ostringstream ignored;
    ASSERT_EQ(run_file(drawing.c_str(), ignored, ignored), 0) << ignored.str();
    std::string whole = test::read_file(bitmap);
    test::fail_allocation(-1);
    run_file(drawing.c_str(), ignored, ignored);
    long count = test::allocations_counted();
    for (long n = 0; n < count + 10; ++n) {
        std::filesystem::remove(bitmap);
        int status;
        {
            std::ofstream out(out_path), err(err_path);
            test::fail_allocation(n);
            status = run_file(drawing.c_str(), out, err);
            test::fail_allocation(-1);
        }
        std::string errors = test::read_file(err_path);
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count) + ":\n" + errors);
        if (status == 0) {
            EXPECT_TRUE(test::read_file(bitmap) == whole);
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_FALSE(std::filesystem::exists(bitmap));
            EXPECT_FALSE(errors.empty()) << "the failure is told";
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), status == 0 ? 2 : 1);
    }
}

}  // namespace
}  // namespace plix
