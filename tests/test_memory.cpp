// Running out of memory ends a run cleanly wherever it happens: a message,
// the console lines that were due, exit status 1, and no bitmap. This
// program replaces operator new (faults/failing_new.cpp), so that any
// allocation of a run can fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "driver/run.hpp"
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
    if (usable_cpus() > 1) {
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

}  // namespace
}  // namespace plix
