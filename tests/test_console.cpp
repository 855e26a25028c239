// How the console lines and the diagnostics go out: every write holds whole
// lines, so that processes sharing a channel never mix mid-line, and a
// drawing that warns on every record writes in blocks, not once a line,
// except to a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "driver/run.hpp"
#include "harness.hpp"

namespace plix {
namespace {

using test::rate10;
using test::rec;

// A channel that keeps each write it is given, as a descriptor would see
// them: one sputn is one write.
struct Writes : std::streambuf {
    std::vector<std::string> chunks;
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        chunks.emplace_back(s, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) chunks.emplace_back(1, static_cast<char>(c));
        return c;
    }
    std::string all() const {
        std::string s;
        for (const std::string& c : chunks) s += c;
        return s;
    }
};

bool whole_lines(const std::vector<std::string>& chunks) {
    return std::all_of(chunks.begin(), chunks.end(), [](const std::string& c) { return !c.empty() && c.back() == '\n'; });
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// 3000 records that each warn: some 400 KB of echo lines and warnings.
constexpr int RECORDS = 3000;

std::string warning_drawing() {
    std::string text = rate10();
    for (int i = 0; i < RECORDS; ++i) text += rec("XY", i, 0, 0, 0);
    return text;
}

TEST(Console, EveryWriteHoldsWholeLinesAndWarningsGoInBlocks) {
    std::string path = test::temp_dir() + "/warns.txt";
    test::write_file(path, warning_drawing());
    const std::string WARNING = path + ":3: warning: record ignored: no command has the code \"XY  \"\n";
    const struct {
        const char* what;
        Diagnostics diagnostics;
        std::size_t most_err_writes;  // for the diagnostics
        bool among_lines;             // the warnings stand among the console lines
    } cases[] = {
        {"standard error elsewhere", Diagnostics::in_blocks, 20, false},
        {"both to one place", Diagnostics::with_lines, 0, true},
        {"standard error a terminal", Diagnostics::at_once, RECORDS, false},
    };
    for (const auto& c : cases) {
        Writes out_writes, err_writes;
        std::ostream out(&out_writes), err(&err_writes);
        RunOptions options;
        options.diagnostics = c.diagnostics;
        options.output = test::temp_dir() + "/warns.bmp";
        EXPECT_EQ(run_file(path.c_str(), out, err, options), 0) << c.what;
        EXPECT_TRUE(whole_lines(out_writes.chunks)) << c.what;
        EXPECT_TRUE(whole_lines(err_writes.chunks)) << c.what;
        EXPECT_LE(err_writes.chunks.size(), c.most_err_writes) << c.what;
        const std::string& warnings = c.among_lines ? out_writes.all() : err_writes.all();
        EXPECT_EQ(count(warnings, ": warning: record ignored"), std::size_t{RECORDS}) << c.what;
        std::string echo = " XY   i1=0 i2=0";
        if (c.among_lines) {  // each warning right after its record's echo line
            std::string all = out_writes.all();
            std::size_t at = all.find(echo);
            ASSERT_NE(at, std::string::npos) << c.what;
            EXPECT_EQ(all.compare(all.find('\n', at) + 1, WARNING.size(), WARNING), 0) << c.what;
        } else {
            EXPECT_EQ(err_writes.all().rfind(WARNING, 0), 0u) << c.what;
        }
    }
}

}  // namespace
}  // namespace plix
