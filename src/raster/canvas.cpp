#include "raster/canvas.hpp"

#include <sys/mman.h>
#include <unistd.h>

namespace plix {

void* map_unreserved(std::size_t bytes) {
    if (bytes == 0) bytes = 1;  // a mapping needs a page
    void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return at == MAP_FAILED ? nullptr : at;
}

void unmap_unreserved(void* at, std::size_t bytes) { ::munmap(at, bytes == 0 ? 1 : bytes); }

void release_rows(Canvas& c, std::int32_t y_lo, std::int32_t y_hi) {
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto start = reinterpret_cast<std::uintptr_t>(c.bytes.data() + std::int64_t{y_lo} * c.DX);
    auto end = reinterpret_cast<std::uintptr_t>(c.bytes.data() + std::int64_t{y_hi} * c.DX);
    std::uintptr_t first = (start + page - 1) / page * page, last = end / page * page;
    if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace plix
