/*
 * Collects encoder output in a vector or a descriptor and keeps the first failure, which later
 * ones cannot replace. Once failed, a sink takes no more bytes.
 */
#include "writers/sink.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace plix {

bool sink_write(ByteSink& sink, const void* data, std::size_t size) {
    if (sink_failed(sink)) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (sink.memory) {
        try {
            sink.memory->insert(sink.memory->end(), bytes, bytes + size);
        } catch (const std::bad_alloc&) {
            return sink_fail(sink, ENOMEM);
        }
        return true;
    }
    while (size > 0) {
        // A write may take only part: if 60 of 100 bytes go out, the next pass starts at byte 60.
        // An interrupted call is simply repeated.
        ssize_t n = ::write(sink.fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return sink_fail(sink, errno);
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool sink_refuse(ByteSink& sink, const char* reason) {
    if (!sink_failed(sink)) sink.reason = reason;
    return false;
}

bool sink_fail(ByteSink& sink, int error) {
    if (!sink_failed(sink)) sink.error = error;
    return false;
}

bool sink_failed(const ByteSink& sink) { return sink.error != 0 || !sink.reason.empty(); }

// Meant for a failed sink; a refusal's own words come before the errno text.
std::string sink_failure(const ByteSink& sink) {
    return sink.reason.empty() ? std::strerror(sink.error) : sink.reason;
}

}  // namespace plix
