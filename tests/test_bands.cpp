// A canvas larger than the run's memory is drawn in bands of rows as its
// image is written, every figure in every band clipped to it. Nothing may
// tell the two apart: the images are the same byte for byte in every
// format, on one thread and on all, and so are the console lines.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/options.hpp"
#include "engine/pool.hpp"
#include "harness.hpp"
#include "spawn.hpp"
#include "writers/image.hpp"

namespace plix {
namespace {

namespace fs = std::filesystem;
using test::rec;

const std::vector<Format> ALL = {Format::bmp, Format::png, Format::tiff, Format::pbm};
const char* const FORMAT_NAMES[] = {"bmp", "png", "tiff", "pbm"};  // by Format

struct Drawn {
    std::string out, err;
    std::int64_t canvas_bytes = 0;  // of the last canvas, if any
    std::int32_t DX = 0;
    bool in_bands = false;
    std::vector<std::vector<std::uint8_t>> images;  // in the order asked for
};

test::RunOutput read_with(std::string_view text, std::int64_t memory, int threads) {
    test::RunOutput r;
    r.path = "bands.txt";
    r.st = new_draw_state();
    r.st.engine.options.memory = memory;
    r.st.engine.options.threads = threads;
    test::run_more(r, text);
    return r;
}

// The drawing and its image in each format, each written from bands
// drawn for it.
Drawn draw(std::string_view text, std::int64_t memory, int threads, const std::vector<Format>& formats = ALL) {
    test::RunOutput r = read_with(text, memory, threads);
    const Canvas& c = r.st.engine.canvas;
    Drawn d{r.out, r.err, std::int64_t{c.DX} * c.DY, c.DX, c.in_bands, {}};
    if (r.st.stage == Stage::canvas)
        for (Format f : formats) d.images.push_back(image_bytes(f, canvas_bitmap(r.st.engine, r.st.dpi)));
    return d;
}

// What a drawing is compared in: the bands of its canvas (about so many, 3
// at least, or ONE_ROW each), its formats and its threads. A band takes half
// of a small budget.
constexpr int ONE_ROW = 0;
struct Trial {
    std::vector<int> bands;
    std::vector<Format> formats = ALL;
    std::vector<int> threads = {1, usable_cpus()};
};

// The drawing under each budget and on each number of threads, against the
// whole canvas a run draws by default.
void expect_same_in_bands(const std::string& text, const Trial& trial, const std::string& what) {
    Drawn whole = draw(text, EngineOptions{}.memory, 0, trial.formats);
    ASSERT_FALSE(whole.in_bands) << what;
    for (int bands : trial.bands)
        for (int threads : trial.threads) {
            std::int64_t memory = bands == ONE_ROW ? std::max(whole.DX, 1) : 2 * (whole.canvas_bytes / bands) + 2;
            std::string where = what + ", " + std::to_string(memory) + " bytes, " + std::to_string(threads) + " threads";
            Drawn banded = draw(text, memory, threads, trial.formats);
            EXPECT_EQ(banded.in_bands, whole.canvas_bytes > memory) << where;
            EXPECT_EQ(banded.out, whole.out) << where;
            EXPECT_EQ(banded.err, whole.err) << where;
            ASSERT_EQ(banded.images.size(), whole.images.size()) << where;
            for (std::size_t i = 0; i < whole.images.size(); ++i)
                EXPECT_TRUE(banded.images[i] == whole.images[i])
                    << where << ": " << FORMAT_NAMES[static_cast<int>(trial.formats[i])] << " differs";
        }
}

// Bands of one row, and about nine bands: neither lines up with the parts
// PNG and TIFF encode. The stress drawings set up hundreds of wide spokes
// again in every band and stripe: they get three bands on all threads, in a
// format written from the bottom and one from the top.
Trial trial_of(const fs::path& file) {
    if (file.filename().string().find("extreme") != std::string::npos)
        return {{3}, {Format::bmp, Format::pbm}, {usable_cpus()}};
    return {{9, ONE_ROW}};
}

struct Seed {
    std::string name;  // for the test: letters, digits and '_'
    fs::path path;
};

void PrintTo(const Seed& seed, std::ostream* os) { *os << seed.path; }

std::vector<Seed> every_seed() {
    const fs::path fuzz = PLIX_FUZZ_DIR;
    std::vector<Seed> all;
    for (const fs::path& dir : {fuzz / ".." / "examples", fs::path(PLIX_FIXTURES_DIR), fuzz / "corpus", fuzz / "crashers"})
        for (const fs::path& file : test::input_files(dir)) {
            if (dir.filename() == "examples" && file.extension() != ".txt") continue;
            std::string name = dir.filename().string() + "_" + file.stem().string();
            for (char& c : name)
                if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
            all.push_back({name, file});
        }
    return all;
}

class BandsOfSeed : public testing::TestWithParam<Seed> {};

TEST_P(BandsOfSeed, ComesOutAsFromTheWholeCanvas) {
    std::string text = test::read_file(GetParam().path.string());
    expect_same_in_bands(text, trial_of(GetParam().path), GetParam().path.string());
}

INSTANTIATE_TEST_SUITE_P(Seeds, BandsOfSeed, testing::ValuesIn(every_seed()),
                         [](const testing::TestParamInfo<Seed>& info) { return info.param.name; });

// 600 dpi on 300 x 300 mm: 7104 x 7181 pixels, 6.4 MB, so that a PNG has
// six parts and a TIFF 25 strips. A third of it holds two parts and a
// piece of a third; every figure crosses several bands.
TEST(Bands, PartsThatBandsShareAndPartsWithinABandComeOutTheSame) {
    std::string text = rec("B", 600, 0, 0, 0) + rec("F", 0, 0, 0, 0, 300, 300) + rec("PX", 1, -1, 0, 0, 152, 152) +
                       rec("PX", 2, -1, 0, 0, 10, 20) + rec("PX", 3, -1, 0, 0, 290, 280) + rec("LI", 0, 2, 3, 21) +
                       rec("CL", 0, 1, 0, 9, 140) + rec("CL", 0, 1, 0, 3, 60, 30, 150, ' ', 1.5) +
                       rec("RA", 0, 1, 360, 3, 130, 0, 0.9, ' ', 1) + rec("J", 0, 1, 0, 31, 200, 0, 0, 'W') +
                       rec("TR", 0, 1, 12, 5, 100, 60, -30, ' ', 12) + "1 1\n";
    expect_same_in_bands(text, {{3, 9}}, "the 300 mm sheet");
}

TEST(Bands, BeginAboveTheBudgetAndNeverForThePlainLoops) {
    std::string text = test::rate10();  // 132 x 540 bytes
    EXPECT_FALSE(read_with(text, 132 * 540, 0).st.engine.canvas.in_bands);
    test::RunOutput above = read_with(text, 132 * 540 - 1, 0);
    EXPECT_TRUE(above.st.engine.canvas.in_bands);
    EXPECT_EQ(above.st.engine.bands.rows, 270) << "half of a small budget is left to the threads";
    EXPECT_EQ(read_with(text, 1, 0).st.engine.bands.rows, 1);

    test::RunOutput plain;
    plain.st = new_draw_state();
    plain.st.engine.options.memory = 1;
    plain.st.engine.options.plain_loops = true;
    test::run_more(plain, text);
    EXPECT_FALSE(plain.st.engine.canvas.in_bands) << "the plain loops are the bands' oracle";
}

TEST(Bands, TheMemoryOptionTakesBytesOrPowersOf1024) {
    const struct {
        const char* arg;
        std::int64_t bytes;
    } cases[] = {
        {"--memory=1", 1},
        {"--memory=65536", 65536},
        {"--memory=4K", 4096},
        {"--memory=4k", 4096},
        {"--memory=3M", 3 << 20},
        {"--memory=256m", 256 << 20},
        {"--memory=2G", std::int64_t{2} << 30},
        {"--memory=8589934591G", std::int64_t{8589934591} << 30},
    };
    for (const auto& c : cases) {
        std::string arg = c.arg, file = "d.txt";
        char* argv[] = {const_cast<char*>("plix"), arg.data(), file.data(), nullptr};
        CommandLine line = parse_command_line(3, argv);
        EXPECT_EQ(line.asked, Asked::run) << c.arg;
        EXPECT_EQ(line.memory, c.bytes) << c.arg;
    }
    std::string file = "d.txt";
    char* argv[] = {const_cast<char*>("plix"), file.data(), nullptr};
    EXPECT_EQ(parse_command_line(2, argv).memory, std::int64_t{1} << 30) << "1 GiB unless given";
}

// Bands that fail when the third of them is asked for.
struct FailingBands {
    int made = 0;
};

bool make_failing(void* owner, std::int32_t, std::int32_t) { return ++static_cast<FailingBands*>(owner)->made < 3; }
void release_nothing(void*, std::int32_t, std::int32_t) {}

TEST(Bands, ABandThatCannotBeMadeLeavesNothingAndTheOlderFileUntouched) {
    std::vector<std::uint8_t> rows(4 * 40, 0xF0);
    std::string dir = test::temp_dir() + "/failing-band";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (std::size_t i = 0; i < ALL.size(); ++i) {
        FailingBands failing;
        RowBands bands{4, &failing, make_failing, release_nothing};
        Bitmap b{rows.data(), 4, 40, 32, 40, 300, 2, &bands};
        std::string path = dir + "/image." + FORMAT_NAMES[i], why;
        test::write_file(path, "older");
        EXPECT_EQ(image_write_file(ALL[i], b, path, why), Commit::failed) << FORMAT_NAMES[i];
        EXPECT_EQ(why, std::strerror(ENOMEM)) << FORMAT_NAMES[i];
        EXPECT_EQ(failing.made, 3) << FORMAT_NAMES[i] << ": the writer stops at the band that failed";
        EXPECT_EQ(test::read_file(path), "older") << FORMAT_NAMES[i];
        EXPECT_EQ(test::entries(dir).size(), i + 1) << FORMAT_NAMES[i] << ": no file of its own is left";
    }
}

// A write that fails in the middle of the bands, past the file-size limit:
// run as a process, as a user meets it.
TEST(Bands, AWriteThatFailsInABandLeavesTheOlderFileUntouched) {
    std::string dir = test::temp_dir() + "/band-write";
    fs::remove_all(dir);
    fs::create_directories(dir);
    test::write_file(dir + "/d.txt", test::rate10() + rec("PX", 1, -1, 0, 0, 50, 25) + rec("CL", 0, 1, 0, 5, 20));
    for (const char* name : {"d.bmp", "d.pbm"}) {
        test::write_file(dir + "/" + name, "older");
        test::Spawn s;
        s.dir = dir;
        s.args = {"--memory=4K", "-q", "-o", name, "d.txt"};
        s.file_size_limit = 132 * 540 / 2;  // the bands of the top or bottom half are written
        test::Ended e = test::spawn_plix(s);
        EXPECT_EQ(e.status, 1) << name;
        EXPECT_EQ(e.err, "d.txt: error: bitmap not written to " + std::string(name) + ": File too large\n") << name;
        EXPECT_EQ(test::read_file(dir + "/" + name), "older") << name;
    }
    EXPECT_EQ(test::entries(dir), (std::vector<std::string>{"d.bmp", "d.pbm", "d.txt"}));
}

TEST(Bands, TheProgressLineTellsTheBandsAndIsWipedAfterTheLast) {
    std::string text = test::rate10() + rec("PX", 1, -1, 0, 0, 50, 25) + rec("CL", 0, 1, 0, 5, 20);
    std::ostringstream progress;
    test::RunOutput r;
    r.path = "bands.txt";
    r.st = new_draw_state();
    r.st.engine.options.memory = 132 * 400;  // half of it, 200 rows, a band: 3 bands
    r.st.engine.options.progress = &progress;
    test::run_more(r, text);
    EXPECT_EQ(progress.str(), "") << "nothing is told while the drawing is read";
    image_bytes(Format::png, canvas_bitmap(r.st.engine, r.st.dpi));
    std::string told = progress.str();
    EXPECT_EQ(told.rfind("\rplix: band 1 of 3, ", 0), 0u) << told;
    EXPECT_NE(told.find(" rows a second \rplix: band 2 of 3, "), std::string::npos) << told;
    EXPECT_EQ(told.find("band 3 of 3"), std::string::npos) << told;
    EXPECT_EQ(told.substr(told.size() - 62), "\r" + std::string(60, ' ') + "\r") << told;
}

TEST(Bands, NoProgressLineGoesToAFileOrAPipe) {
    std::string dir = test::temp_dir() + "/band-progress";
    fs::remove_all(dir);
    fs::create_directories(dir);
    test::write_file(dir + "/d.txt", test::rate10());
    test::Spawn s;
    s.dir = dir;
    s.args = {"--memory=1K", "-o", "d.png", "d.txt"};
    test::Ended e = test::spawn_plix(s);  // standard error is a pipe
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.err, "");
}

}  // namespace
}  // namespace plix
