#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include "driver/run.hpp"

#ifndef PLIX_VERSION
#error "PLIX_VERSION is the CMake project version, set by CMakeLists.txt"
#endif

namespace {

const char USAGE[] =
    "usage: plix DRAWING\n"
    "       plix --help | --version\n"
    "\n"
    "Reads DRAWING, a text file of fixed-column records, one command a line,\n"
    "and writes its canvas as a 1-bit BMP named like it: the path up to its\n"
    "first full stop, then .bmp (examples/dial.txt gives examples/dial.bmp).\n"
    "Every record is echoed on standard output; warnings go to standard error.\n"
    "\n"
    "Exit status: 0 when the run finishes; 1 when DRAWING cannot be opened or\n"
    "read to its end, or the bitmap cannot be written.\n"
    "\n"
    "The record layout and the commands: man plix, or README.md.\n";

const char HINT[] = "usage: plix DRAWING (plix --help for more)\n";

// A standard descriptor that is closed would be taken by the next file
// opened: the console lines would go into the drawing or the bitmap. It is
// held by /dev/null opened the wrong way round, so every use of it fails,
// and is told.
void hold_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
}

bool only_argument(int argc, char** argv, const char* option) {
    return argc == 2 && std::strcmp(argv[1], option) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    hold_closed_standard_descriptors();
    // Over a file-size limit a write then fails with EFBIG and is reported
    // like any failed write, instead of ending plix without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    if (only_argument(argc, argv, "--help")) {
        std::cout << USAGE;
        return 0;
    }
    if (only_argument(argc, argv, "--version")) {
        std::cout << "plix " PLIX_VERSION "\n";
        return 0;
    }
    std::cout << "  ------  plix   Ver 0.6  -----\n";
    if (argc < 2) {
        std::cout.flush();  // the banner stands above the hint on a terminal
        std::cerr << HINT;
    }
    return plix::run_file(argc > 1 ? argv[1] : nullptr, std::cout, std::cerr);
}
