// The guide's pictures show what plix draws: every docs/images/NAME.png,
// read back by libpng, holds exactly the canvas of the drawing NAME.txt of
// examples/ or docs/examples/ (ring.png: what docs/examples/ring.sh writes).
// After a drawing or the drawing rules change:
//   cmake --build build --target images, then commit docs/images.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "decode.hpp"
#include "harness.hpp"

namespace plix {
namespace {

namespace fs = std::filesystem;

// Each picture's name and the drawing it shows.
std::map<std::string, std::string> drawings() {
    std::map<std::string, std::string> texts;
    for (const char* dir : {"/examples", "/docs/examples"})
        for (const auto& e : fs::directory_iterator(PLIX_SOURCE_DIR + std::string(dir)))
            if (e.path().extension() == ".txt") {
                std::string name = e.path().stem();
                EXPECT_EQ(texts.count(name), 0u) << "two drawings are named " << name;
                texts[name] = test::read_file(e.path());
            }
    texts["ring"] = test::command_output("sh " PLIX_SOURCE_DIR "/docs/examples/ring.sh");
    return texts;
}

TEST(Guide, PicturesShowWhatPlixDraws) {
    const std::string images = PLIX_SOURCE_DIR "/docs/images/";
    auto texts = drawings();
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name + ".png");
        ASSERT_FALSE(text.empty());
        auto r = test::run_text(text, name + ".txt");
        ASSERT_EQ(r.st.stage, Stage::canvas);
        std::string file = test::read_file(images + name + ".png");
        test::Decoded png = test::decode_png(std::vector<std::uint8_t>(file.begin(), file.end()));
        ASSERT_TRUE(png.ok) << png.problem << "; cmake --build build --target images";
        const Canvas& c = r.st.engine.canvas;
        EXPECT_TRUE(png.width == static_cast<std::uint32_t>(c.XPIX) && png.height == static_cast<std::uint32_t>(c.YPIX) &&
                    png.rows == test::canvas_rows(c.bytes.data(), c.DX, c.XPIX, c.YPIX))
            << "out of date: cmake --build build --target images, then commit docs/images";
    }
    for (const auto& e : fs::directory_iterator(images))
        EXPECT_EQ(texts.count(e.path().stem()), 1u) << e.path() << ": no drawing makes it";
}

// The lines of every block of code in the README and in docs/*.md.
std::vector<std::string> quoted_lines(const std::string& page) {
    std::vector<std::string> lines;
    bool in_block = false;
    std::istringstream in(test::read_file(page));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0)
            in_block = !in_block;
        else if (in_block)
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> pages() {
    std::vector<std::string> found = {PLIX_SOURCE_DIR "/README.md"};
    for (const auto& e : fs::directory_iterator(PLIX_SOURCE_DIR "/docs"))
        if (e.path().extension() == ".md") found.push_back(e.path());
    return found;
}

// A record shown in the guide is read as it is written: copied into a
// drawing, none of its fields is misread.
TEST(Guide, RecordsShownAreReadAsWritten) {
    int records = 0;
    for (const std::string& page : pages())
        for (const std::string& line : quoted_lines(page)) {
            if (line.size() < 61 || !(line[0] >= 'A' && line[0] <= 'Z')) continue;
            EXPECT_EQ(test::misread_warnings(test::run_text(line + "\n", "d.txt").err), "") << page << ": " << line;
            ++records;
        }
    EXPECT_GE(records, 20);
}

// The first drawing the README shows is the one it says it is.
TEST(Guide, ReadmeQuotesTheFirstDrawing) {
    std::string first = test::read_file(PLIX_SOURCE_DIR "/docs/examples/first.txt");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(test::read_file(PLIX_SOURCE_DIR "/README.md").find("```\n" + first + "```\n"), std::string::npos);
}

}  // namespace
}  // namespace plix
