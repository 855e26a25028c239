// plix --check: every line judged as a run judges it, the warnings and
// errors told, nothing drawn or written; exit status 0 when there is
// nothing to say, 1 when there is.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "driver/run.hpp"
#include "harness.hpp"
#include "spawn.hpp"

namespace plix {
namespace {

using test::Ended;
using test::fresh_dir;
using test::plix_in;
using test::rate10;
using test::rec;
using test::write_file;

// The J record refers to point 1, which the PX record before it defines; the case with point 7
// below lacks such a definition.
const std::string GOOD = rate10() + rec("PX", 1, -1, 0, 0, 20, 10) + rec("J", 0, 1, 0, 5, 8);
// A radius 95 across columns 29 and 30, which reads as 9.
const std::string SPILL = rate10() + rec("CL", 0, 0, 0, 3).replace(20, 10, "        95");
const std::string SPILL_WARNING =
    ":3:30: warning: \"5\" in column 30 is not read: it most likely belongs to r1 (columns 21-29), read as 9\n";

// A warning alone is enough for status 1, as the misread field and the undefined point show. The
// older d.bmp reveals an image that was overwritten or removed, and the list of entries reveals
// any file that was added.
TEST(Check, TellsOnlyWhatItFindsAndWritesNothing) {
    const struct {
        const char* what;
        std::string drawing;
        int status;
        std::string err;  // each line after "d.txt"
    } cases[] = {
        {"a good drawing", GOOD, 0, ""},
        {"a misread field", SPILL, 1, "d.txt" + SPILL_WARNING},
        {"a point not defined", rate10() + rec("J", 0, 7, 0, 5, 8), 1,
         "d.txt:3: warning: point 7 is not defined; (0, 0) used\n"},
        {"no canvas", rec("B", 300, 0, 0, 0), 1,
         "d.txt: error: no bitmap would be written: no F made a canvas after the last B\n"},
        {"loose lines", "B 254\nF 0 0 0 0 100 50\n", 1,
         "d.txt:1: warning: this line is not read: its fields are not in their columns (plix --tidy puts them there)\n"
         "d.txt:2: warning: this line is not read: its fields are not in their columns (plix --tidy puts them there)\n"
         "d.txt: error: no bitmap would be written: the drawing has no B record, so no canvas; line 1 would be "
         "one, but it has 5 characters, and a record needs 61\n"},
    };
    for (const auto& c : cases) {
        std::string dir = fresh_dir("check");
        write_file(dir + "/d.txt", c.drawing);
        write_file(dir + "/d.bmp", "an older image");
        // Both spellings run in the same directory, so the second also finds it as the first left
        // it.
        for (const char* option : {"-n", "--check"}) {
            Ended e = plix_in(dir, {option, "d.txt"});
            EXPECT_EQ(e.status, c.status) << c.what;
            EXPECT_EQ(e.out, "") << c.what;
            EXPECT_EQ(e.err, c.err) << c.what;
            EXPECT_EQ(test::entries(dir), std::vector<std::string>({"d.bmp", "d.txt"})) << c.what;
            EXPECT_EQ(test::read_file(dir + "/d.bmp"), "an older image") << c.what;
        }
    }
}

TEST(Check, ReadsStandardInputAndSeveralFiles) {
    std::string dir = fresh_dir("check_input");
    // Without a file name, and with "-" as the name, the drawing comes from standard input, and
    // its diagnostics then carry "(standard input)" where the file name would stand.
    for (const auto& args : {std::vector<std::string>{"-n"}, std::vector<std::string>{"-n", "-"}}) {
        Ended e = plix_in(dir, args, SPILL);
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.err, "(standard input)" + SPILL_WARNING);
        EXPECT_EQ(plix_in(dir, args, GOOD).status, 0);
    }
    write_file(dir + "/good.txt", GOOD);
    write_file(dir + "/spill.txt", SPILL);
    // The clean file comes first and adds no line. The file that cannot be opened is told after
    // the warning of the one before it, so the expected text also fixes the order. One status
    // covers all the files: 1 here, and 0 below where both names are clean.
    Ended both = plix_in(dir, {"--check", "good.txt", "spill.txt", "gone.txt"});
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.out, "");
    EXPECT_EQ(both.err, "spill.txt" + SPILL_WARNING + "plix: cannot open 'gone.txt': No such file or directory\n");
    EXPECT_EQ(plix_in(dir, {"-n", "good.txt", "good.txt"}).status, 0);
    EXPECT_EQ(test::entries(dir), std::vector<std::string>({"good.txt", "spill.txt"}));
}

// A check tells what the run would, the refused and broken figures
// included, though it draws none of them: on every drawing that plix is
// shipped or tested with.
TEST(Check, JudgesEveryDrawingAsARunDoes) {
    // The runs all write to this one path, outside the folders walked below, so no image turns up
    // among the drawings.
    const std::string image = fresh_dir("check_runs") + "/image.bmp";
    int drawings = 0;
    for (const char* dir : {"/examples", "/docs/examples", "/tests/fixtures", "/fuzz/corpus", "/fuzz/crashers"})
        for (const auto& e : std::filesystem::directory_iterator(PLIX_SOURCE_DIR + std::string(dir))) {
            if (e.path().filename().string().rfind("README", 0) == 0) continue;
            std::string path = e.path();
            // Both passes go through run_file inside the test process, each with its own streams.
            // What the real run prints on standard output is not compared, as a check must print
            // nothing there.
            std::ostringstream run_out, run_err, check_out, check_err;
            RunOptions draw;
            draw.output = image;
            run_file(path.c_str(), run_out, run_err, draw);
            RunOptions check;
            check.check = true;
            int status = run_file(path.c_str(), check_out, check_err, check);
            std::string expected = run_err.str();
            // The one difference allowed between the two is this wording, since a check speaks of
            // what would happen. It is changed in the run's text before the comparison; everything
            // else must match exactly.
            const std::string NOT_WRITTEN = "error: no bitmap written: ";
            if (std::size_t at = expected.find(NOT_WRITTEN); at != std::string::npos)
                expected.replace(at, NOT_WRITTEN.size(), "error: no bitmap would be written: ");
            EXPECT_EQ(check_err.str(), expected) << path;
            EXPECT_EQ(check_out.str(), "") << path;
            // The expected status comes from the run's diagnostics and not from its own exit
            // status: any text at all, even a lone warning, makes it 1.
            EXPECT_EQ(status, expected.empty() ? 0 : 1) << path;
            ++drawings;
        }
    // Keeps the test from passing on folders that have become nearly empty, where the loop would
    // compare little or nothing.
    EXPECT_GE(drawings, 60);
}

}  // namespace
}  // namespace plix
