// Every seed of the fuzz corpus (its own files, the examples and the test
// fixtures) and every input that ever crashed or hung plix runs through the
// fuzz harness to its end. In the sanitizer build a buffer overflow or
// undefined behaviour on any of them fails its test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "harness.hpp"
#include "run_input.hpp"

namespace plix {
namespace {

namespace fs = std::filesystem;

const fs::path FUZZ_DIR = PLIX_FUZZ_DIR;

struct Input {
    std::string name;  // test name: folder and file, letters, digits and '_' only
    fs::path path;
};

// How a failing test names its input.
void PrintTo(const Input& input, std::ostream* os) { *os << input.path; }

std::string test_name(const std::string& folder, const fs::path& file,
                      std::set<std::string>& taken) {
    std::string name = folder + "_" + file.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    std::string unique = name;
    for (int n = 2; !taken.insert(unique).second; ++n) unique = name + "_" + std::to_string(n);
    return unique;
}

// The folders the fuzzer seeds from, by the names their tests carry.
const struct {
    const char* name;
    fs::path dir;
} SEED_FOLDERS[] = {{"corpus", FUZZ_DIR / "corpus"},
                    {"crashers", FUZZ_DIR / "crashers"},
                    {"examples", FUZZ_DIR / ".." / "examples"},
                    {"fixtures", FUZZ_DIR / ".." / "tests" / "fixtures"}};

std::vector<Input> every_input() {
    std::vector<Input> all;
    std::set<std::string> taken;
    for (const auto& folder : SEED_FOLDERS)
        for (const fs::path& file : test::input_files(folder.dir))
            if (folder.dir.filename() != "examples" || file.extension() == ".txt")
                all.push_back({test_name(folder.name, file, taken), file});
    return all;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzCorpus, IsFound) {
    EXPECT_GE(test::input_files(FUZZ_DIR / "corpus").size(), 10u) << "no corpus in " << FUZZ_DIR;
    EXPECT_TRUE(fs::is_directory(FUZZ_DIR / "crashers"));
    EXPECT_FALSE(test::input_files(FUZZ_DIR / ".." / "examples").empty());
}

class FuzzInput : public testing::TestWithParam<Input> {};

TEST_P(FuzzInput, RunsToItsEnd) {
    // An empty file gives a null pointer with size 0, which libFuzzer never
    // passes but any other caller may.
    std::vector<std::uint8_t> text = read_bytes(GetParam().path);
    ASSERT_EQ(text.size(), fs::file_size(GetParam().path)) << GetParam().path;
    run_fuzz_input(text.data(), text.size());
}

INSTANTIATE_TEST_SUITE_P(Replay, FuzzInput, testing::ValuesIn(every_input()),
                         [](const testing::TestParamInfo<Input>& info) { return info.param.name; });

}  // namespace
}  // namespace plix
