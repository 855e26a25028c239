#include "writers/sink.hpp"

#include <unistd.h>

#include <cerrno>
#include <new>

namespace plix {

bool sink_write(ByteSink& sink, const void* data, std::size_t size) {
    if (sink.error) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (sink.memory) {
        try {
            sink.memory->insert(sink.memory->end(), bytes, bytes + size);
        } catch (const std::bad_alloc&) {
            sink.error = ENOMEM;
            return false;
        }
        return true;
    }
    while (size > 0) {
        ssize_t n = ::write(sink.fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            sink.error = errno;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace plix
