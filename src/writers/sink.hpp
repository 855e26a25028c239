// Where an image's bytes go: a file descriptor, or a vector in memory. Every
// writer emits through one sink, so the bytes a file receives and the bytes
// the tests and the fuzzer see are made by the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plix {

struct ByteSink {
    int fd = -1;                                  // used when memory is null
    std::vector<std::uint8_t>* memory = nullptr;
    int error = 0;       // errno of the first failure, or
    std::string reason;  // why the image cannot be made at all
};

// Appends every byte, retrying short writes and EINTR. False, with
// sink.error set, once a write has failed; every later call fails too.
bool sink_write(ByteSink& sink, const void* data, std::size_t size);

// Marks the sink failed, for a reason of the format's or an encoder's;
// returns false. The first failure is the one kept.
bool sink_refuse(ByteSink& sink, const char* reason);
bool sink_fail(ByteSink& sink, int error);

bool sink_failed(const ByteSink& sink);

// What went wrong, as a message says it.
std::string sink_failure(const ByteSink& sink);

}  // namespace plix
