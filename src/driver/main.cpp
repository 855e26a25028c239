#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "console/console.hpp"
#include "driver/options.hpp"
#include "driver/run.hpp"
#include "driver/tidy.hpp"

#ifndef PLIX_VERSION
#error "PLIX_VERSION is the CMake project version, set by CMakeLists.txt"
#endif

namespace {

const char HELP[] =
    "usage: plix [OPTION]... FILE...\n"
    "\n"
    "Reads each FILE, a drawing: a text file of fixed-column records, one\n"
    "command a line. Draws it at the exact size it gives and writes the\n"
    "image, a 1-bit BMP unless asked otherwise, named after the FILE: its\n"
    "path up to the first full stop of its file name, then the format's\n"
    "extension (examples/dial.txt gives examples/dial.bmp). Every record is\n"
    "echoed on standard output; warnings and errors go to standard error.\n"
    "\n"
    "  -o, --output=PATH   write the image to PATH instead; - writes it to\n"
    "                      standard output, and the console lines then go\n"
    "                      to standard error. With one FILE only.\n"
    "  -f, --format=FMT    bmp, png (1-bit, with its resolution), tiff\n"
    "                      (CCITT Group 4, with its resolution) or pbm (raw).\n"
    "                      Without it, the extension of -o's PATH decides\n"
    "                      (.bmp, .png, .tif, .tiff, .pbm), else bmp.\n"
    "  -q, --quiet         no console lines; warnings and errors still go to\n"
    "                      standard error\n"
    "  -n, --check         read and judge each FILE as a run would, print only\n"
    "                      the warnings and errors, draw and write nothing;\n"
    "                      exit status 1 when there is anything to say\n"
    "      --tidy          print the drawing FILE with every record's fields\n"
    "                      moved into their columns, from their columns or\n"
    "                      apart by blanks (LI 0 1 2 3); a line that cannot be\n"
    "                      placed stands as it is, with a warning (status 1)\n"
    "      --invert        a negative: black and white exchanged\n"
    "      --mirror=AXIS   the image flipped: x left to right, y top to\n"
    "                      bottom, xy both (film exposed through its back)\n"
    "      --memory=SIZE   draw a canvas larger than SIZE bytes (K, M, G:\n"
    "                      powers of 1024; 1G unless given) in bands of rows,\n"
    "                      each written as it is done\n"
    "  -h, --help          print this help and exit\n"
    "  -V, --version       print the version and exit\n"
    "  --                  end the options: a FILE may then begin with -\n"
    "\n"
    "A FILE of - is standard input; it needs -o, but for --check and --tidy,\n"
    "which read it when no FILE is given. Several FILEs are drawn\n"
    "one after another, each to its own image.\n"
    "\n"
    "Examples:\n"
    "  plix examples/dial.txt            writes examples/dial.bmp\n"
    "  plix -o dial.tif dial.txt         a Group 4 TIFF at the drawing's dpi\n"
    "  plix -f png examples/*.txt        a PNG beside every drawing\n"
    "  plix -n examples/*.txt            warnings and errors only\n"
    "  plix --tidy d.txt > tidy.txt      every field in its columns\n"
    "  python3 gen.py | plix -q -f png -o - - > dial.png\n"
    "\n"
    "Exit status: 0 when every image is written; 1 when a drawing cannot be\n"
    "opened or read to its end, makes no canvas, or its image (or the\n"
    "console lines) cannot be written; 2 for a usage error. With --check:\n"
    "0 when there is nothing to say, 1 when there is.\n"
    "\n"
    "The record layout and the commands: man plix, or README.md.\n";

const char USAGE_LINE[] = "usage: plix [OPTION]... FILE... (plix --help for more)\n";
const char BANNER[] = "  ------  plix   Ver 0.6  -----\n";

// A standard descriptor that is closed would be taken by the next file
// opened: the console lines would go into the drawing or the image. It is
// held by /dev/null opened the wrong way round, so every use of it fails,
// and is told.
void hold_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
}

// The address space a run takes in proportion to the memory it uses, so
// that under a limit (ulimit -v) a run fits or fails whatever its threads
// do: glibc would reserve an arena of 64 MiB for each thread that
// allocates, and a stack of the main thread's limit (ulimit -s, 8 MiB as a
// rule) for each thread started, and the threads could take all the limit
// allows before the canvas. One heap serves every thread, and plix's
// threads, which neither recurse nor keep large arrays (20 KiB at most a
// frame), get stacks of THREAD_STACK.
constexpr std::size_t THREAD_STACK = std::size_t{512} << 10;

void keep_address_space_to_use() {
    ::mallopt(M_ARENA_MAX, 1);
    pthread_attr_t threads;
    if (::pthread_getattr_default_np(&threads) != 0) return;
    if (::pthread_attr_setstacksize(&threads, THREAD_STACK) == 0) ::pthread_setattr_default_np(&threads);
    ::pthread_attr_destroy(&threads);
}

// How diagnostics go out: each by itself on a terminal, and among the
// console lines where those go to the same place.
plix::Diagnostics diagnostics_beside(int console_fd) {
    struct stat console {}, err {};
    if (::isatty(STDERR_FILENO)) return plix::Diagnostics::at_once;
    bool same = console_fd == STDERR_FILENO ||
                (::fstat(console_fd, &console) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
                 console.st_dev == err.st_dev && console.st_ino == err.st_ino);
    return same ? plix::Diagnostics::with_lines : plix::Diagnostics::in_blocks;
}

// The help or the version on standard output, which may fail too.
int print_on_stdout(const char* text) {
    std::cout << text << std::flush;
    if (std::cout) return 0;
    plix::tool_error(std::cerr, std::string("cannot write to standard output: ") + std::strerror(errno));
    return 1;
}

int run_all(const plix::CommandLine& line) {
    if (line.mode == plix::Mode::tidy) return plix::tidy_file(line.files[0].c_str(), std::cout, std::cerr);
    plix::RunOptions options;
    options.output = line.output;
    options.format = line.format;
    options.quiet = line.quiet;
    options.check = line.mode == plix::Mode::check;
    options.invert = line.invert;
    options.mirror = line.mirror;
    options.memory = line.memory;
    options.progress = !line.quiet && ::isatty(STDERR_FILENO);
    // The image alone goes to standard output when it is the image's place.
    bool image_on_stdout = line.output == "-";
    std::ostream& console = image_on_stdout ? std::cerr : std::cout;
    int console_fd = image_on_stdout ? STDERR_FILENO : STDOUT_FILENO;
    options.diagnostics = diagnostics_beside(console_fd);
    options.console_on_terminal = ::isatty(console_fd);
    if (!line.quiet && !options.check) console << BANNER;
    if (line.files.empty()) {
        console.flush();  // the banner stands above the hint on a terminal
        std::cerr << USAGE_LINE;
        return plix::run_file(nullptr, console, std::cerr, options);
    }
    std::vector<plix::ImageWritten> written;
    options.written = &written;
    int status = 0;
    for (std::size_t i = 0; i < line.files.size(); ++i) {
        options.more_follow = i + 1 < line.files.size();
        if (plix::run_file(line.files[i].c_str(), console, std::cerr, options) != 0) status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    hold_closed_standard_descriptors();
    // Over a file-size limit a write then fails with EFBIG, and into a pipe
    // whose reader is gone with EPIPE, and each is reported like any failed
    // write, instead of ending plix without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    keep_address_space_to_use();
    // The console lines come in blocks of whole lines, each flushed: a
    // buffer that holds a block and the banner sends each in one write, not
    // cut where a smaller one ends.
    std::setvbuf(stdout, nullptr, _IOFBF, 2 * plix::PendingOutput::BLOCK);
    plix::CommandLine line = plix::parse_command_line(argc, argv);
    switch (line.asked) {
    case plix::Asked::help:
        return print_on_stdout(HELP);
    case plix::Asked::version:
        return print_on_stdout("plix " PLIX_VERSION "\n");
    case plix::Asked::usage_error:
        plix::tool_error(std::cerr, line.problem);
        std::cerr << USAGE_LINE;
        return 2;
    case plix::Asked::run:
        break;
    }
    return run_all(line);
}
