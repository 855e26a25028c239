/*
 * Starts a program as a child process and collects how it ended and what it wrote. The parent
 * prepares arguments, environment and pipes, then forks; the child applies its limits and streams
 * and turns into the program, while the parent feeds standard input and drains the outputs. Only
 * then does the parent wait, since a child blocked on a full output pipe would never exit. A
 * descriptor of -1 marks a stream that is finished or was never there.
 */
#include "spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

extern char** environ;

namespace plix::test {

namespace {

// The pointers reach into the strings themselves, so the vector passed in must outlive the result
// and stay unchanged. The null at the end is what execve needs to find the end of the list.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Between fork and exec only async-signal-safe calls: everything is
// prepared before.
[[noreturn]] void become_plix(const Spawn& s, int in, int out, int err, char** argv, char** envp) {
    const std::pair<int, long> limits[] = {{RLIMIT_FSIZE, s.file_size_limit}, {RLIMIT_AS, s.address_space_limit}};
    for (auto [resource, bytes] : limits) {
        // A negative limit leaves the inherited one in force. Otherwise the soft and the hard
        // limit are both set, so the program cannot simply raise its soft limit again.
        if (bytes < 0) continue;
        struct rlimit limit {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        ::setrlimit(resource, &limit);
    }
    ::signal(SIGPIPE, SIG_DFL);  // as a shell starts it: a pipe whose reader is gone is plix's to handle
    ::dup2(in, 0);
    ::dup2(err, 2);
    if (s.out == Stdout::closed)
        ::close(1);
    else
        ::dup2(out, 1);
    // These codes reach the test as ordinary exit statuses: 126 for a directory that cannot be
    // entered, 127 for a program that cannot be started. _exit skips the exit handlers and stream
    // buffers copied from the test process.
    if (::chdir(s.dir.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv, envp);
    ::_exit(127);
}

// Feeds standard input and drains both outputs at once, so that no pipe
// fills while plix waits for another.
void exchange(int in, int out, int err, const std::string& input, Ended& e) {
    std::size_t given = 0;
    std::string* sinks[] = {&e.out, &e.err};
    int fds[] = {out, err};
    for (;;) {
        // The list is rebuilt each round, because closed streams drop out of it; the loop ends
        // once all three are closed.
        struct pollfd p[3];
        int n = 0;
        for (int i = 0; i < 2; ++i)
            if (fds[i] >= 0) p[n++] = {fds[i], POLLIN, 0};
        if (in >= 0) p[n++] = {in, POLLOUT, 0};
        if (n == 0) return;
        if (::poll(p, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int k = 0; k < n; ++k) {
            if (!p[k].revents) continue;
            if (p[k].fd == in) {
                // Empty input gives w = 0 and so closes the pipe at once, which the child reads as
                // end of file. A failed write, as when the child has stopped reading, closes it
                // too.
                ssize_t w = given < input.size() ? ::write(in, input.data() + given, input.size() - given) : 0;
                if (w > 0) given += static_cast<std::size_t>(w);
                if (w <= 0 || given == input.size()) {
                    ::close(in);
                    in = -1;
                }
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                if (p[k].fd != fds[i]) continue;
                char block[65536];
                ssize_t r = ::read(fds[i], block, sizeof block);
                if (r > 0) {
                    sinks[i]->append(block, static_cast<std::size_t>(r));
                } else {
                    ::close(fds[i]);
                    fds[i] = -1;
                }
            }
        }
    }
}

}  // namespace

Ended spawn_plix(const Spawn& s) {
    std::vector<std::string> args{s.program.empty() ? PLIX_BINARY : s.program};
    args.insert(args.end(), s.args.begin(), s.args.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), s.env.begin(), s.env.end());
    if (s.shim) {
        env.emplace_back("LD_PRELOAD=" PLIX_SHIM);
        env.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");  // the shim comes before ASan's runtime
    }
    std::vector<char*> argv = c_strings(args), envp = c_strings(env);

    int in[2], out[2], err[2];
    // The copies dup2 makes on 0 to 2 lose the close-on-exec flag, while these originals vanish at
    // exec. Without it the program would hold the write end of its own standard input and never
    // see its end.
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) return {};
    int full = s.out == Stdout::dev_full ? ::open("/dev/full", O_WRONLY | O_CLOEXEC) : -1;
    if (s.out == Stdout::broken_pipe) {
        ::close(out[0]);  // the reader is gone before plix writes
        out[0] = -1;
    }
    ::signal(SIGPIPE, SIG_IGN);  // feeding a plix that stopped reading must not end the test
    pid_t pid = ::fork();
    if (pid == 0) become_plix(s, in[0], full >= 0 ? full : out[1], err[1], argv.data(), envp.data());
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (full >= 0) ::close(full);
    Ended e;
    exchange(in[1], out[0], err[0], s.input, e);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Just one of the two holds for a child that has ended, so the other field keeps its default:
    // status -1 or signal 0.
    if (WIFEXITED(status)) e.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
    return e;
}

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // The last entry has no colon after it, so its end is clamped to the length. With "/a:/b" the
    // entries end at 2 and 5, and at = 6 then stops the loop.
    for (std::size_t at = 0; at <= dirs.size();) {
        std::size_t end = std::min(dirs.find(':', at), dirs.size());
        std::string candidate = dirs.substr(at, end - at) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return "";
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    // A directory iterator promises no order, so the names are sorted to let tests compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

Ended plix_in(const std::string& dir, std::vector<std::string> args, const std::string& input) {
    Spawn s;
    s.dir = dir;
    s.args = std::move(args);
    s.input = input;
    return spawn_plix(s);
}

}  // namespace plix::test
