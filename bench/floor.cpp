// The floor of the big workload: what any program must spend to hand over
// a bitmap of this size as plix does, with no drawing at all. It fills a
// canvas-sized buffer once, then writes the 62 header bytes and the buffer
// to a temporary file beside the target in one large write, fsyncs it,
// closes it and renames it over the target, as plix's BMP writer does. If
// plix changes how durably it writes, this program must change with it.
//
//     floor OUT.bmp XPIX YPIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int HEADER_SIZE = 62;

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void put(std::uint8_t* at, int size, std::uint32_t value) {
    for (int b = 0; b < size; ++b) at[b] = static_cast<std::uint8_t>(value >> (8 * b));
}

// A valid header, so that the file can be looked at; its contents cost nothing.
void fill_header(std::uint8_t* h, std::uint32_t XPIX, std::uint32_t YPIX, std::uint32_t size) {
    std::memset(h, 0, HEADER_SIZE);
    put(h, 2, 0x4D42);
    put(h + 2, 4, size + HEADER_SIZE);
    put(h + 10, 4, HEADER_SIZE);
    put(h + 14, 4, 40);
    put(h + 18, 4, XPIX);
    put(h + 22, 4, YPIX);
    put(h + 26, 2, 1);
    put(h + 28, 2, 1);
    put(h + 34, 4, size);
    put(h + 58, 4, 0x00FFFFFF);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: floor OUT.bmp XPIX YPIX\n");
        return 2;
    }
    std::string target = argv[1];
    long long XPIX = std::atoll(argv[2]), YPIX = std::atoll(argv[3]);
    std::size_t size = static_cast<std::size_t>(XPIX / 8 * YPIX);

    std::vector<std::uint8_t> canvas(size, 0xFF);  // the one fill of the canvas
    std::uint8_t header[HEADER_SIZE];
    fill_header(header, static_cast<std::uint32_t>(XPIX), static_cast<std::uint32_t>(YPIX),
                static_cast<std::uint32_t>(size));

    std::string temp = target + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        std::perror(temp.c_str());
        return 1;
    }
    mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = write_all(fd, header, HEADER_SIZE) && write_all(fd, canvas.data(), size) &&
              ::fchmod(fd, 0666 & ~mask) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        std::perror(target.c_str());
        ::unlink(temp.c_str());
        return 1;
    }
    return 0;
}
