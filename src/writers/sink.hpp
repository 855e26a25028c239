// Where an image's bytes go: a file descriptor, or a vector in memory. Every
// writer emits through one sink, so the bytes a file receives and the bytes
// the tests and the fuzzer see are made by the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plix {

struct ByteSink {
    int fd = -1;                                  // used when memory is null
    std::vector<std::uint8_t>* memory = nullptr;
    int error = 0;  // errno of the first failure
};

// Appends every byte, retrying short writes and EINTR. False, with
// sink.error set, once a write has failed; every later call fails too.
bool sink_write(ByteSink& sink, const void* data, std::size_t size);

}  // namespace plix
