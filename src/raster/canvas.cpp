#include "raster/canvas.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace plix {

namespace {

// Address space for `bytes` bytes, mapped without memory reserved for it:
// a page is given memory when it is first touched. Null when there is no
// room.
void* map_unreserved(std::size_t bytes) {
    if (bytes == 0) bytes = 1;  // a mapping needs a page
    void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return at == MAP_FAILED ? nullptr : at;
}

// Asks for huge pages under the whole ones of them that `bytes` bytes from
// `block` span. A band of a canvas is written a row apart, and with small
// pages nearly every row is a page of its own, whose address the processor
// must look up. A kernel without them refuses, which changes nothing.
void prefer_huge_pages(void* block, std::size_t bytes) {
    constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{2} << 20;
    auto start = reinterpret_cast<std::uintptr_t>(block);
    std::uintptr_t first = (start + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE, last = (start + bytes) / HUGE_PAGE * HUGE_PAGE;
    if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

CanvasBytes::CanvasBytes(std::size_t size, bool unreserved_) : unreserved(unreserved_) {
    void* block = unreserved ? map_unreserved(size) : std::malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    // An unreserved canvas gives its rows back band by band, by small pages.
    if (!unreserved) prefer_huge_pages(block, size);
    at = static_cast<std::uint8_t*>(block);
    count = size;
}

CanvasBytes::CanvasBytes(const CanvasBytes& other) : CanvasBytes(other.count, false) {
    if (count > 0) std::memcpy(at, other.at, count);
}

CanvasBytes::~CanvasBytes() {
    if (!at) return;
    if (unreserved)
        ::munmap(at, count == 0 ? 1 : count);
    else
        std::free(at);
}

void CanvasBytes::assign(std::size_t size, std::uint8_t value) {
    CanvasBytes made(size, false);
    if (size > 0) std::memset(made.at, value, size);
    swap(made);
}

bool operator==(const CanvasBytes& a, const CanvasBytes& b) {
    return a.count == b.count && (a.count == 0 || std::memcmp(a.at, b.at, a.count) == 0);
}

void release_rows(Canvas& c, std::int32_t y_lo, std::int32_t y_hi) {
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto start = reinterpret_cast<std::uintptr_t>(c.bytes.data() + std::int64_t{y_lo} * c.DX);
    auto end = reinterpret_cast<std::uintptr_t>(c.bytes.data() + std::int64_t{y_hi} * c.DX);
    std::uintptr_t first = (start + page - 1) / page * page, last = end / page * page;
    if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace plix
