// libFuzzer target: each input is the whole text of a drawing file.
//
//   cmake -S . -B build-fuzz -DPLIX_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
//   cmake --build build-fuzz -j --target plix_fuzz_drawing
//   ./build-fuzz/fuzz/plix_fuzz_drawing -timeout=20 CORPUS_COPY fuzz/corpus
//
// Run it on a scratch copy of fuzz/corpus: the fuzzer writes new inputs into
// the first folder it is given. Given files instead of folders, it runs each
// once: `plix_fuzz_drawing crash-1234` replays a finding.
#include <cstddef>
#include <cstdint>

#include "run_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plix::run_fuzz_input(data, size);
    return 0;
}
